/*
 * Edits a size condition. ShownSize turns the stored direction and byte limit into a number and a
 * unit for display. On OK, SizeEntryBytes turns the typed number and the chosen unit back into
 * whole bytes, and it refuses any value that does not fit.
 */
#include "app/ui/condition_dialogs/size_filter_dialog.h"

#include "app/ui/condition_dialogs/entry_check.h"
#include "app/ui/condition_dialogs/number_field.h"
#include "app/ui/condition_dialogs/size_entry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

namespace vorrabine {
namespace {

// The list index of "smaller"; index 0 is "bigger".
constexpr int SmallerEntry = 1;

} // namespace

CSizeFilterDialog::CSizeFilterDialog(bool smaller, std::uint32_t limit, QWidget* parent)
    : CConditionDialog(155, QStringLiteral("Object Size Filter Configuration"), parent),
      m_direction(named(new QComboBox(body()), "list", 1050)),
      m_field(named(new NumberField(body()), "edit", 1041)),
      m_unit(named(new QComboBox(body()), "list", 1113)),
      m_smaller(smaller),
      m_limit(limit)
{
    m_direction->addItems({QStringLiteral("bigger"), QStringLiteral("smaller")});
    m_direction->setCurrentIndex(smaller ? SmallerEntry : 0);
    m_unit->addItems({QStringLiteral("bytes"), QStringLiteral("Kb"), QStringLiteral("Mb")});
    const SizeEntry shown = ShownSize(limit);
    // The shortest text that reads back as the same number, so that OK keeps the bytes.
    m_field->setEntry(QString::number(shown.number, 'g', QLocale::FloatingPointShortest));
    // The unit list holds its units in SizeUnit order, so the enum's value is the list index.
    m_unit->setCurrentIndex(static_cast<int>(shown.unit));
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Download files:"), body()));
    row->addWidget(m_direction);
    row->addWidget(new QLabel(QStringLiteral("than"), body()));
    row->addWidget(m_field);
    row->addWidget(m_unit);
}

bool CSizeFilterDialog::takeValues()
{
    const std::optional<double> number = ParseDecimalEntry(m_field->entry());
    if (!number) {
        RefuseEntry(*m_field, QStringLiteral("Please enter a number."));
        return false;
    }
    const auto unit = static_cast<SizeUnit>(m_unit->currentIndex());
    // The range message names the largest number for the chosen unit. For example, 5000 Mb is
    // refused with a range up to 4095.999, while 5000 Kb is accepted.
    const std::optional<std::uint32_t> bytes = SizeEntryBytes(*number, unit);
    if (!bytes) {
        RefuseEntry(*m_field, DecimalRangeMessage(0, LargestSizeNumber(unit)));
        return false;
    }
    m_limit = *bytes;
    // The direction is stored only after the limit is accepted, so a refused entry changes neither
    // value.
    m_smaller = m_direction->currentIndex() == SmallerEntry;
    return true;
}

} // namespace vorrabine
