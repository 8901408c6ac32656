#pragma once

#include "app/ui/message_box_prompt.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vorrabine {

class SavedFilterStore;

// "Save Filter": asks for the name to store the current filter under. OK stays disabled
// while the name is empty, since the store cannot hold a filter without a name. A name
// that already holds a filter is overwritten only after the user agreed (31083); No
// keeps the dialog open for another name.
class CSaveFilterDlg : public QDialog {
    Q_OBJECT
public:
    // Without a prompt the question is a message box over the dialog.
    CSaveFilterDlg(const SavedFilterStore& store, MessagePrompt* prompt = nullptr, QWidget* parent = nullptr);

    QString name() const;
    void setName(const QString& name);
    QLineEdit& nameEdit() { return *m_name; }
    QPushButton& okButton() { return *m_ok; }

    void accept() override;

private:
    const SavedFilterStore& m_store;
    MessageBoxPrompt m_ownPrompt;
    MessagePrompt& m_prompt;
    QLineEdit* m_name;
    QPushButton* m_ok;
};

} // namespace vorrabine
