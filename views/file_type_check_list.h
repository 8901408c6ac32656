#pragma once

#include <QListWidget>

class QAction;
class QMenu;

namespace vorrabine {

class KnownFileTypes;

// The known MIME types as a sorted check-box list that edits a ";"-separated selection
// of them (the types to save, a MIME type filter). Its context menu checks or unchecks
// every item, or every item of the selected item's major type ("image" of "image/gif").
class FileTypeCheckList : public QListWidget {
    Q_OBJECT

public:
    struct Selection {
        QString checked; // lower case
        QString unchecked;
    };

    explicit FileTypeCheckList(QWidget* parent = nullptr);
    explicit FileTypeCheckList(KnownFileTypes& types, QWidget* parent = nullptr);

    // Shows every known type and checks each one whose text occurs anywhere in the
    // selection (case matters).
    void fill(const QString& selection);

    // The checked and the unchecked types in list order, each joined by ";". The known
    // types are saved.
    Selection collect();

    // Readies the context menu for the event: a right click on an item selects it first.
    // Returns where the menu opens: at the pointer, or near the list's top-left corner
    // when it was asked for from the keyboard.
    QPoint prepareContextMenu(const QContextMenuEvent& event);
    QMenu* contextMenu() const { return m_menu; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString selectedMajorType() const;
    void setAllChecked(bool checked);
    void setMajorTypeChecked(const QString& majorType, bool checked);

    KnownFileTypes& m_types;
    QMenu* m_menu;
    QAction* m_checkType;
    QAction* m_uncheckType;
};

} // namespace vorrabine
