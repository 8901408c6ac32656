#include "views/vorrabine_view.h"

#include "output/internet_shortcut.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace vorrabine {
namespace {

// A menu opened from the keyboard appears this far right of and below the view's corner.
constexpr int KeyboardMenuOffset = 5;

} // namespace

CVorrabineView::CVorrabineView(QWidget* parent) : QTreeView(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setUniformRowHeights(true);
}

QString CVorrabineView::droppedText(const QMimeData& data)
{
    QString text;
    const QList<QUrl> urls = data.urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        text = urls.first().toLocalFile();
        if (std::optional<std::string> target = ResolveShortcut(text.toStdString()))
            text = QString::fromStdString(*target);
    } else if (data.hasText()) {
        text = data.text().trimmed();
    } else if (!urls.isEmpty()) {
        text = urls.first().toString();
    }
    return text;
}

bool CVorrabineView::accepts(const QMimeData* data) const
{
    if (!data || (!data->hasText() && !data->hasUrls()))
        return false;
    return !m_dropAllowed || m_dropAllowed();
}

void CVorrabineView::dragEnterEvent(QDragEnterEvent* event)
{
    if (accepts(event->mimeData())) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CVorrabineView::dragMoveEvent(QDragMoveEvent* event)
{
    if (accepts(event->mimeData())) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CVorrabineView::dropEvent(QDropEvent* event)
{
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    const QString text = droppedText(*event->mimeData());
    event->setDropAction(Qt::LinkAction);
    event->accept();
    if (!text.isEmpty())
        emit urlDropped(text);
}

void CVorrabineView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_contextMenu)
        return;
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex index = indexAt(viewport()->mapFromGlobal(at));
        if (index.isValid())
            setCurrentIndex(index);
    } else {
        at = mapToGlobal(QPoint(KeyboardMenuOffset, KeyboardMenuOffset));
    }
    m_contextMenu->popup(at);
}

} // namespace vorrabine
