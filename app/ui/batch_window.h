#pragma once

#include "app/document_listener.h"

#include <QWidget>

#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace vorrabine {

// The "Batch" window: one row per entry of the batch list, in list order, with the result
// of each entry run so far (the running one in bold), and the buttons that edit the list
// while nothing is downloaded.
class CBatchWindow : public QWidget {
    Q_OBJECT
public:
    explicit CBatchWindow(QWidget* parent = nullptr);
    // Deletes all rows and inserts one per entry, none of them run.
    void refresh(const std::vector<std::string>& entries);
    // The entry's result column and mark.
    void showState(std::size_t index, BatchEntryState state);
    // The buttons work only while idle.
    void setEditable(bool editable);

    QTreeWidget& list() const { return *m_list; }
    QPushButton& button(int index) const { return *m_buttons[index]; }
    enum Button { Remove, Clear, MoveUp, MoveDown, ButtonCount };

signals:
    void removeRequested(int row);
    void clearRequested();
    void moveRequested(int row, int to);

private:
    void updateButtons();

    QTreeWidget* m_list;
    QPushButton* m_buttons[ButtonCount] = {};
    bool m_editable = true;
};

} // namespace vorrabine
