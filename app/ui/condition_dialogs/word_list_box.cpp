/*
 * A single-selection list that accepts drops but starts no drags. Drags from elsewhere that carry
 * text or URLs are accepted as copies. A drop whose data names a URL is passed on through
 * urlDropped, and the list adds no item itself.
 */
#include "app/ui/condition_dialogs/word_list_box.h"

#include "app/ui/condition_dialogs/dropped_url.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace vorrabine {

WordListBox::WordListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
}

// Accepts or ignores a drag or drop; true when accepted.
bool WordListBox::take(QDropEvent* event) const
{
    const QMimeData* data = event->mimeData();
    // The enter, move and drop events all use this same test. It decides both the cursor shown
    // during the drag and whether the drop is read.
    if (!data || event->source() == this || (!data->hasText() && !data->hasUrls())) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void WordListBox::dragEnterEvent(QDragEnterEvent* event)
{
    take(event);
}

void WordListBox::dragMoveEvent(QDragMoveEvent* event)
{
    take(event);
}

void WordListBox::dropEvent(QDropEvent* event)
{
    if (!take(event))
        return;
    if (std::optional<QString> url = DroppedUrl(*event->mimeData()))
        emit urlDropped(*url);
}

} // namespace vorrabine
