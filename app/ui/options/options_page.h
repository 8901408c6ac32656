#pragma once

#include "app/ui/options/options_values.h"

#include <QWidget>

#include <vector>

class QAbstractButton;
class QCheckBox;

namespace vorrabine {

class BoundedNumberBox;
class MessagePrompt;

// The base of the options pages. Every control that carries a dialog number is found by
// it ("control1078"), so that rules and tests name controls the way the dialogs do.
class COptionsPage : public QWidget {
    Q_OBJECT
public:
    COptionsPage(const QString& caption, QWidget* parent = nullptr);

    const QString& caption() const { return m_caption; }

    // The page's controls from the values, then the enabled rules.
    virtual void fill(const OptionsValues& values);
    // The page's controls into the values.
    virtual void collect(OptionsValues& values) const;
    // Runs the page's enabled rules, reading the controls.
    virtual void updateEnabled() {}

    // False, after the range message and with the field focused, when a number is
    // outside its limits.
    bool validate(MessagePrompt& prompt);
    // True when every number is within its limits.
    bool inLimits() const;

    QWidget* control(int number) const;
    void enableControl(int number, bool enabled);
    // Whether the check box with that number is ticked.
    bool checked(int number) const;

    // The text of the range message.
    static QString rangeMessage(int minimum, int maximum);

protected:
    // Gives a control its number.
    template <typename Widget>
    Widget* numbered(Widget* widget, int number)
    {
        widget->setObjectName(controlName(number));
        return widget;
    }
    // A check box for a flag bit, filled and collected by the base; a change of it runs
    // the enabled rules.
    QCheckBox* addFlagBox(int number, const QString& text, std::uint32_t mask);
    // A number field checked by validate; a change of it runs the enabled rules.
    BoundedNumberBox* addNumberBox(int number, int minimum, int maximum);

private:
    static QString controlName(int number);

    struct FlagBox {
        QCheckBox* box;
        std::uint32_t mask;
    };
    QString m_caption;
    std::vector<FlagBox> m_flagBoxes;
    std::vector<BoundedNumberBox*> m_numberBoxes;
};

} // namespace vorrabine
