#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

namespace vorrabine {

// "Set Password": one masked field, empty every time the dialog opens.
class CPasswordDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int PasswordNumber = 1084;
    static constexpr int MaxPasswordLength = 64;

    explicit CPasswordDlg(QWidget* parent = nullptr);

    std::string password() const;

private:
    QLineEdit* m_edit;
};

} // namespace vorrabine
