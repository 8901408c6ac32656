/*
 * A dialog with one masked field of at most MaxPasswordLength characters, whose text password()
 * returns as a std::string.
 */
#include "app/ui/options/password_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vorrabine {

CPasswordDlg::CPasswordDlg(QWidget* parent) : QDialog(parent), m_edit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Set Password"));
    // Named the same way COptionsPage names controls, so the field is found as control1084.
    m_edit->setObjectName(QStringLiteral("control%1").arg(PasswordNumber));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMaxLength(MaxPasswordLength);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Password:"), m_edit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

std::string CPasswordDlg::password() const
{
    // toStdString converts the text to UTF-8.
    return m_edit->text().toStdString();
}

} // namespace vorrabine
