/*
 * Builds the shared frame of the condition dialogs: a body widget that subclasses fill, followed
 * by OK and Cancel. Closing with OK goes through takeValues, which lets each subclass refuse its
 * entries.
 */
#include "app/ui/condition_dialogs/condition_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorrabine {

CConditionDialog::CConditionDialog(int dialogId, const QString& caption, QWidget* parent)
    : QDialog(parent),
      m_body(new QWidget(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    // Dialog 155, for example, becomes "dialog155".
    setObjectName(QStringLiteral("dialog%1").arg(dialogId));
    setWindowTitle(caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_body);
    layout->addWidget(m_buttons);
    // The dialog takes exactly the size its controls need and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QPushButton* CConditionDialog::okButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

QPushButton* CConditionDialog::cancelButton() const
{
    return m_buttons->button(QDialogButtonBox::Cancel);
}

// A false from takeValues leaves the dialog open for a correction.
void CConditionDialog::accept()
{
    if (takeValues())
        QDialog::accept();
}

} // namespace vorrabine
