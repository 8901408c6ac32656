/*
 * Parses and range-checks numbers typed into dialog fields, and refuses a bad entry with a warning
 * that returns the focus to the field. ReadWholeEntry joins parsing, the range check and the
 * refusal, so a dialog's takeValues can simply return false when nothing comes back.
 */
#include "app/ui/condition_dialogs/entry_check.h"

#include "app/ui/condition_dialogs/number_field.h"

#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>

#include <cmath>

namespace vorrabine {

std::optional<double> ParseDecimalEntry(const QString& text)
{
    bool ok = false;
    // The C locale means "1.5" is read with a dot whatever the user's locale. Infinity and NaN are
    // rejected.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> ParseWholeEntry(const QString& text)
{
    bool ok = false;
    // Base 10 only, and a value beyond long long fails to parse.
    const long long value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString WholeRangeMessage(int minimum, int maximum)
{
    return QStringLiteral("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum);
}

QString DecimalRangeMessage(double minimum, double maximum)
{
    // Fifteen significant digits print 99999 as "99999" rather than in exponent form.
    return QStringLiteral("Please enter a number between %1 and %2.")
        .arg(QString::number(minimum, 'g', 15), QString::number(maximum, 'g', 15));
}

void RefuseEntry(NumberField& field, const QString& message)
{
    // Parenting the box to the field's window places it over the dialog.
    QMessageBox box(QMessageBox::Warning, EntryMessageTitle, message, QMessageBox::Ok, field.window());
    box.exec();
    field.setFocus();
    field.selectAll();
}

std::optional<int> ReadWholeEntry(NumberField& field, int minimum, int maximum)
{
    const std::optional<long long> value = ParseWholeEntry(field.entry());
    if (!value) {
        RefuseEntry(field, QStringLiteral("Please enter an integer."));
        return std::nullopt;
    }
    // The range is checked on the long long before narrowing, so 3000000000 gets the range message
    // instead of a wrapped int.
    if (*value < minimum || *value > maximum) {
        RefuseEntry(field, WholeRangeMessage(minimum, maximum));
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

} // namespace vorrabine
