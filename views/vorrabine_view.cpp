/*
 * Gives both link views their shared drop and context-menu handling. Drag enter, drag move and
 * drop all go through accepts, which needs text or URLs and a true answer from the drop-allowed
 * callback when one is set. An accepted drop becomes text through droppedText and is emitted as
 * urlDropped when that text is not empty. A mouse menu first makes the clicked row current, while
 * a keyboard menu is placed by keyboardMenuPosition.
 */
#include "views/vorrabine_view.h"

#include "output/internet_shortcut.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace vorrabine {
namespace {

// A menu opened from the keyboard appears this far right of the current row's left edge,
// below it, or this far from the view's corner when no row is current.
constexpr int KeyboardMenuOffset = 5;

} // namespace

CVorrabineView::CVorrabineView(QWidget* parent) : QTreeView(parent)
{
    setAcceptDrops(true);
    // Item views get drag events through the viewport, so it must accept drops as well.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setUniformRowHeights(true);
}

QString CVorrabineView::droppedText(const QMimeData& data)
{
    QString text;
    const QList<QUrl> urls = data.urls();
    // A local file wins over any text the drag also carries; the file path stays when
    // ResolveShortcut gives no target.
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
    // With no callback set, drops are always taken.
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
    // The drop is accepted even when no text comes of it; nothing is emitted then.
    if (!text.isEmpty())
        emit urlDropped(text);
}

void CVorrabineView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_contextMenu)
        return;
    if (event->reason() != QContextMenuEvent::Mouse) {
        m_contextMenu->popup(keyboardMenuPosition());
        return;
    }
    // indexAt takes viewport coordinates, so the global position is mapped first.
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (index.isValid())
        setCurrentIndex(index);
    m_contextMenu->popup(event->globalPos());
}

void CVorrabineView::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 is the menu key's other form on every desktop.
    if (event->keyCombination() == QKeyCombination(Qt::ShiftModifier, Qt::Key_F10) && m_contextMenu) {
        m_contextMenu->popup(keyboardMenuPosition());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

QPoint CVorrabineView::keyboardMenuPosition() const
{
    const QRect row = visualRect(currentIndex());
    // With no current row or one scrolled out of sight, the menu falls back to the view's corner;
    // a row whose bottom-left is (0, 40) puts it at (5, 40) in the viewport.
    if (row.isValid() && viewport()->rect().intersects(row))
        return viewport()->mapToGlobal(row.bottomLeft() + QPoint(KeyboardMenuOffset, 0));
    return mapToGlobal(QPoint(KeyboardMenuOffset, KeyboardMenuOffset));
}

} // namespace vorrabine
