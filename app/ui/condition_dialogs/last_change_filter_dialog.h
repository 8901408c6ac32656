#pragma once

#include "app/ui/condition_dialogs/condition_dialog.h"
#include "filters/date_value.h"

class QDateEdit;

namespace vorrabine {

// 153, a "Date last modified" condition: "Download files which have changed since" and
// a date picker.
class CLastChangeFilterDialog : public CConditionDialog {
    Q_OBJECT
public:
    CLastChangeFilterDialog(const DateValue& date, QWidget* parent);
    DateValue date() const { return m_date; }

protected:
    bool takeValues() override;

private:
    QDateEdit* m_picker;
    DateValue m_date;
};

} // namespace vorrabine
