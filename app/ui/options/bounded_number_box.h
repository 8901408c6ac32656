#pragma once

#include <QAbstractSpinBox>

#include <optional>

namespace vorrabine {

// A whole-number field with up and down arrows. Unlike a spin box it keeps whatever
// digits are typed, also outside its limits, so that the dialog can refuse the number
// with a message instead of changing it silently; the arrows stay within the limits.
class BoundedNumberBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    BoundedNumberBox(int minimum, int maximum, QWidget* parent = nullptr);

    void setLimits(int minimum, int maximum);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

    void setNumber(int number);
    // Nothing when the field is empty.
    std::optional<int> number() const;
    bool inLimits() const;

    // Wide enough for the widest limit, and never narrower than four digits.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    void textChanged();

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_minimum;
    int m_maximum;
};

} // namespace vorrabine
