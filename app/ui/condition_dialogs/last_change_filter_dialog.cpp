/*
 * Builds the last-change dialog around a date picker that starts on the condition's day, or on
 * today for an invalid date. OK moves the stored value to the picked day.
 */
#include "app/ui/condition_dialogs/last_change_filter_dialog.h"

#include "app/ui/condition_dialogs/calendar_date.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

namespace vorrabine {

CLastChangeFilterDialog::CLastChangeFilterDialog(const DateValue& date, QWidget* parent)
    : CConditionDialog(153, QStringLiteral("Last Change Filter Configuration"), parent),
      m_picker(named(new QDateEdit(CalendarDateOf(date), body()), "date", 1062)),
      m_date(date)
{
    m_picker->setCalendarPopup(true);
    // The picker is limited to the years 100 to 9999.
    m_picker->setMinimumDate(QDate(100, 1, 1));
    m_picker->setMaximumDate(QDate(9999, 12, 31));
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Download files which have changed since"), body()));
    row->addWidget(m_picker);
}

bool CLastChangeFilterDialog::takeValues()
{
    // The picked day replaces only the whole days; the old time of day is kept.
    m_date = WithCalendarDate(m_date, m_picker->date());
    return true;
}

} // namespace vorrabine
