#pragma once

#include <QTreeView>

#include <functional>

class QMenu;

namespace vorrabine {

class LinkRecord;

// What both link views share: the record the link commands act on, the context menu,
// and taking a URL, a file or a shortcut dropped onto the view.
class CVorrabineView : public QTreeView {
    Q_OBJECT
public:
    explicit CVorrabineView(QWidget* parent = nullptr);

    // The record the link commands act on, or none.
    virtual LinkRecord* selectedRecord() const = 0;

    // The menu the view opens on a right click, the menu key or Shift+F10 (the window's
    // own actions); from the keyboard it opens below the current row.
    void setContextMenu(QMenu* menu) { m_contextMenu = menu; }
    // Whether drops are taken now (not while a crawl runs).
    void setDropAllowed(std::function<bool()> allowed) { m_dropAllowed = std::move(allowed); }

    // The text a drop brings: the dragged text, or the first file with a shortcut
    // replaced by its target. Empty when there is none.
    static QString droppedText(const class QMimeData& data);

signals:
    // A URL or file was dropped: the window enters it as a new address.
    void urlDropped(const QString& text);
    // The user opened a record (double click in the details list).
    void recordActivated();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool accepts(const QMimeData* data) const;
    QPoint keyboardMenuPosition() const;

    QMenu* m_contextMenu = nullptr;
    std::function<bool()> m_dropAllowed;
};

} // namespace vorrabine
