#pragma once

#include <QAbstractSpinBox>

namespace vorrabine {

// A number edit with a spin button beside it. The spin runs over 0 to 100 (up raises
// the value), but the edit takes any text: what was typed is checked against the
// dialog's own limit when OK is pressed (entry_check.h).
class NumberField : public QAbstractSpinBox {
    Q_OBJECT
public:
    static constexpr int SpinMinimum = 0;
    static constexpr int SpinMaximum = 100;

    explicit NumberField(QWidget* parent = nullptr);

    QString entry() const;
    void setEntry(const QString& text);
    // From the whole number at the front of the entry (0 when there is none), held
    // within the spin's range.
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
};

} // namespace vorrabine
