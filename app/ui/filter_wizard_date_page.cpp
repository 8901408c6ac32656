/*
 * Builds the last-modification page, which converts between the answers' date value and a calendar
 * date for the date editor. The whole days of the value pick the calendar day, and its fraction is
 * kept as the time of day when a new day is picked. validatePage refuses to leave the page while
 * the days field is not a whole number in range.
 */
#include "app/message_prompt.h"
#include "app/ui/filter_wizard_controls.h"
#include "app/ui/filter_wizard_pages.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace vorrabine {
namespace {

// Day 0 of the filters' date values.
const QDate DateZero(1899, 12, 30);
constexpr int DaysEditWidth = 60;

QDate calendarDate(const DateValue& date)
{
    // Floors so that any time of day stays on its own day. Example: linear 2.75 gives day 2, that
    // is 1 January 1900; linear -0.25 floors to -1, the day before DateZero.
    return DateZero.addDays(static_cast<qint64>(std::floor(linearDays(date.days))));
}

// The picked day at the time of day the value held.
DateValue withCalendarDate(DateValue date, const QDate& day)
{
    const double linear = linearDays(date.days);
    // The fraction, always in [0, 1): 2.75 gives 0.75 and -0.25 gives 0.75.
    const double timeOfDay = linear - std::floor(linear);
    // Example: a day 10 days after DateZero with time 0.75 yields linear 10.75, converted back by
    // dateDaysFromLinear.
    date.days = dateDaysFromLinear(static_cast<double>(DateZero.daysTo(day)) + timeOfDay);
    // A picked day always makes the value valid, even if the answer held an invalid date before.
    date.valid = true;
    return date;
}

QString rangeMessage()
{
    return QStringLiteral("Please enter an integer between %1 and %2.")
        .arg(FilterWizardAnswers::MinDays)
        .arg(FilterWizardAnswers::MaxDays);
}

} // namespace

CFilterWizardPage5::CFilterWizardPage5(FilterWizardAnswers& answers, MessagePrompt& prompt)
    : m_answers(answers), m_prompt(prompt), m_date(new QDateEdit(this)), m_days(new QLineEdit(this))
{
    using Modification = FilterWizardAnswers::Modification;
    setTitle(QStringLiteral("Last Modification"));
    auto* layout = new QVBoxLayout(this);
    m_any =
        addWizardRadio(*layout, "anyDate", QStringLiteral("Download any file, regardless of last modification date"));
    auto* sinceRow = new QHBoxLayout;
    m_since = addWizardRadio(*sinceRow, "sinceDate", QStringLiteral("Download files which have changed since"));
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setCalendarPopup(true);
    m_date->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    m_date->setDate(calendarDate(answers.since));
    sinceRow->addWidget(m_date);
    sinceRow->addStretch(1);
    layout->addLayout(sinceRow);
    auto* daysRow = new QHBoxLayout;
    m_lastDays = addWizardRadio(*daysRow, "lastDays", QStringLiteral("Download files which have changed in the last"));
    m_days->setObjectName(QStringLiteral("days"));
    m_days->setText(QString::number(answers.days));
    m_days->setMaximumWidth(DaysEditWidth);
    daysRow->addWidget(m_days);
    daysRow->addWidget(new QLabel(QStringLiteral("days"), this));
    daysRow->addStretch(1);
    layout->addLayout(daysRow);
    layout->addStretch(1);
    switch (answers.modification) {
    case Modification::Any:
        m_any->setChecked(true);
        break;
    case Modification::Since:
        m_since->setChecked(true);
        break;
    case Modification::LastDays:
        m_lastDays->setChecked(true);
        break;
    }
    // Connected after the initial setChecked, so the call below is needed to set the editors'
    // enabled state for the first time.
    for (QRadioButton* radio : {m_any, m_since, m_lastDays})
        connect(radio, &QRadioButton::toggled, this, &CFilterWizardPage5::followChoice);
    followChoice();
}

void CFilterWizardPage5::followChoice()
{
    m_date->setEnabled(m_since->isChecked());
    m_days->setEnabled(m_lastDays->isChecked());
}

// The days are checked whichever choice is made, as the page keeps them either way.
bool CFilterWizardPage5::validatePage()
{
    using Modification = FilterWizardAnswers::Modification;
    bool whole = false;
    const int days = m_days->text().trimmed().toInt(&whole);
    // toInt fails on empty or non-numeric text, and whole stays false, so text such as "abc" and
    // out-of-range numbers get the same message.
    if (!whole || days < FilterWizardAnswers::MinDays || days > FilterWizardAnswers::MaxDays) {
        (void)m_prompt.showMessage(rangeMessage().toStdString(), MessagePrompt::Icon::Warning,
                                   MessagePrompt::Buttons::Ok);
        // Focus returns to the field with its text selected, ready to be typed over.
        m_days->setFocus();
        m_days->selectAll();
        return false;
    }
    m_answers.days = days;
    // The date is stored even when another choice is made, so going back shows the picked day
    // again.
    m_answers.since = withCalendarDate(m_answers.since, m_date->date());
    if (m_since->isChecked())
        m_answers.modification = Modification::Since;
    else if (m_lastDays->isChecked())
        m_answers.modification = Modification::LastDays;
    else
        m_answers.modification = Modification::Any;
    return true;
}

} // namespace vorrabine
