#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace vorrabine {

class SavedFilterStore;

// "Select Filter": the saved filters' names, sorted, to load one or to delete some.
// OK and "Delete" work on the selected name only. A deletion happens at once, without a
// question, and turns "Cancel" into "&Close": there is no undoing it.
class CSelectFilterDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSelectFilterDlg(SavedFilterStore& store, QWidget* parent = nullptr);

    // Empty when no name is selected.
    QString selectedName() const;
    void deleteSelected();

    QListWidget& list() { return *m_list; }
    QPushButton& okButton() { return *m_ok; }
    QPushButton& deleteButton() { return *m_delete; }
    QPushButton& cancelButton() { return *m_cancel; }

private:
    void refill();
    void followSelection();

    SavedFilterStore& m_store;
    QListWidget* m_list;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_delete;
};

} // namespace vorrabine
