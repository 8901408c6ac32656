/*
 * Implements a digit-only field on QAbstractSpinBox that holds limits but never forces the typed
 * text into them. The text is the only stored value: number parses it and inLimits checks it.
 * stepBy and stepEnabled use the limits only for the arrows. sizeHint sizes the box for the widest
 * limit.
 */
#include "app/ui/options/bounded_number_box.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace vorrabine {
namespace {

// Enough digits for every limit the dialog has, few enough never to overflow an int.
constexpr int MaxDigits = 6;
// The field is never drawn narrower than this many digits, even when both limits are short.
constexpr int MinShownDigits = 4;
// Room for the text cursor beside the digits.
constexpr int CursorRoom = 2;

} // namespace

BoundedNumberBox::BoundedNumberBox(int minimum, int maximum, QWidget* parent)
    : QAbstractSpinBox(parent), m_minimum(minimum), m_maximum(maximum)
{
    lineEdit()->setMaxLength(MaxDigits);
    // Every text change is re-emitted as the widget's own signal, without the text.
    connect(lineEdit(), &QLineEdit::textChanged, this, &BoundedNumberBox::textChanged);
}

void BoundedNumberBox::setLimits(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void BoundedNumberBox::setNumber(int number)
{
    lineEdit()->setText(QString::number(number));
}

std::optional<int> BoundedNumberBox::number() const
{
    bool ok = false;
    const int value = text().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool BoundedNumberBox::inLimits() const
{
    const std::optional<int> value = number();
    return value && *value >= m_minimum && *value <= m_maximum;
}

QSize BoundedNumberBox::sizeHint() const
{
    ensurePolished();
    const auto digits =
        std::max<qsizetype>({MinShownDigits, QString::number(m_minimum).size(), QString::number(m_maximum).size()});
    const QSize text(fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + CursorRoom,
                     lineEdit()->sizeHint().height());
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
}

void BoundedNumberBox::stepBy(int steps)
{
    // An empty field steps from the minimum. With limits 1..20 and no text, one step up gives
    // clamp(1+1, 1, 20) = 2.
    const int from = number().value_or(m_minimum);
    setNumber(std::clamp(from + steps, m_minimum, m_maximum));
    selectAll();
}

QValidator::State BoundedNumberBox::validate(QString& input, int&) const
{
    // Only digits pass, so a minus sign is refused and negative numbers cannot be typed. Empty
    // text, and digits beyond the limits, are Acceptable.
    for (QChar c : input) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled BoundedNumberBox::stepEnabled() const
{
    if (!isEnabled() || isReadOnly())
        return StepNone;
    const std::optional<int> value = number();
    StepEnabled enabled = StepNone;
    // An empty field enables both arrows. At the maximum only down is enabled, and at the minimum
    // only up.
    if (!value || *value < m_maximum)
        enabled |= StepUpEnabled;
    if (!value || *value > m_minimum)
        enabled |= StepDownEnabled;
    return enabled;
}

} // namespace vorrabine
