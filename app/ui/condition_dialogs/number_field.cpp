/*
 * A spin box whose text is free: entry and setEntry read and write the edit's text directly, and
 * the arrows replace it with a whole number stepped from the one shown.
 */
#include "app/ui/condition_dialogs/number_field.h"

#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vorrabine {

NumberField::NumberField(QWidget* parent) : QAbstractSpinBox(parent)
{
    setAccelerated(true);
    // Room for the longest entry the dialogs take ("99999", "4095.999") beside the arrows.
    setMinimumWidth(QAbstractSpinBox::sizeHint().width()
                    + fontMetrics().horizontalAdvance(QStringLiteral("99999.999")));
}

QString NumberField::entry() const
{
    return lineEdit()->text();
}

void NumberField::setEntry(const QString& text)
{
    lineEdit()->setText(text);
}

void NumberField::stepBy(int steps)
{
    bool ok = false;
    const double shown = QLocale::c().toDouble(entry().trimmed(), &ok);
    // Text that is not a number, or is infinite or NaN, steps from 0. A fraction is floored first,
    // so "7.8" stepped up gives 8, and "-2.5" stepped up gives -2, which is then clamped to 0.
    const double from = ok && std::isfinite(shown) ? std::floor(shown) : 0.0;
    const double to = std::clamp(from + steps, double(SpinMinimum), double(SpinMaximum));
    setEntry(QString::number(static_cast<int>(to)));
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled NumberField::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

} // namespace vorrabine
