/*
 * Builds the dialogs that hold a single number. Each form names the dialog, gives the sentence
 * around the edit and sets the largest value. CNumberFilterDialog lays that sentence out in one
 * row and shows the current value. On OK it takes the entry only when it is a whole number from 0
 * to the form's maximum.
 */
#include "app/ui/condition_dialogs/number_filter_dialog.h"

#include "app/ui/condition_dialogs/entry_check.h"
#include "app/ui/condition_dialogs/number_field.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vorrabine {

NumberDialogForm AgeDialogForm()
{
    return {149,
            QStringLiteral("Age Filter Configuration"),
            QStringLiteral("Download files which have changed in the last"),
            1071,
            QStringLiteral("days"),
            365};
}

NumberDialogForm DownloadTimeDialogForm()
{
    return {157,
            QStringLiteral("Download Time Filter Configuration"),
            QStringLiteral("Download files whose download time is less than"),
            1072,
            QStringLiteral("seconds"),
            200};
}

CNumberFilterDialog::CNumberFilterDialog(const NumberDialogForm& form, int value, QWidget* parent)
    : CConditionDialog(form.dialogId, form.caption, parent),
      m_field(named(new NumberField(body()), "edit", form.editId)),
      m_maximum(form.maximum),
      m_value(value)
{
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(form.lead, body()));
    row->addWidget(m_field);
    row->addWidget(new QLabel(form.trail, body()));
    m_field->setEntry(QString::number(value));
    // The text is selected so that the first keystroke replaces the old value.
    m_field->selectAll();
}

bool CNumberFilterDialog::takeValues()
{
    const std::optional<int> entered = ReadWholeEntry(*m_field, 0, m_maximum);
    // When the entry is refused, m_value keeps the value given to the constructor, or the last one
    // taken.
    if (!entered)
        return false;
    m_value = *entered;
    return true;
}

} // namespace vorrabine
