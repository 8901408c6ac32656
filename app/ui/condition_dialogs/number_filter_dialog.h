#pragma once

#include "app/ui/condition_dialogs/condition_dialog.h"

namespace vorrabine {

class NumberField;

// A sentence with one whole number in it: "Download files which have changed in the
// last [7] days". The age dialog and the download time dialog are of this form.
struct NumberDialogForm {
    int dialogId;
    QString caption;
    QString lead;
    int editId;
    QString trail;
    int maximum; // the smallest is 0
};

// 149, the age of a "Days since last modified" condition: 0 to 365 days.
NumberDialogForm AgeDialogForm();
// 157, a "Download time" condition: 0 to 200 seconds.
NumberDialogForm DownloadTimeDialogForm();

class CNumberFilterDialog : public CConditionDialog {
    Q_OBJECT
public:
    CNumberFilterDialog(const NumberDialogForm& form, int value, QWidget* parent);
    int value() const { return m_value; }

protected:
    bool takeValues() override;

private:
    NumberField* m_field;
    int m_maximum;
    int m_value;
};

} // namespace vorrabine
