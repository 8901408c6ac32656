/*
 * Base for options pages that finds controls by an object name built from a dialog number. It
 * keeps two lists: check boxes bound to flag bits, and bounded number fields. fill and collect
 * move the flag bits between the values and the boxes, and every change of a registered box runs
 * the subclass's updateEnabled.
 */
#include "app/ui/options/options_page.h"

#include "app/message_prompt.h"
#include "app/ui/options/bounded_number_box.h"

#include <QCheckBox>

namespace vorrabine {

COptionsPage::COptionsPage(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption) {}

QString COptionsPage::controlName(int number)
{
    // For example, 1078 gives "control1078".
    return QStringLiteral("control%1").arg(number);
}

QString COptionsPage::rangeMessage(int minimum, int maximum)
{
    return QStringLiteral("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum);
}

QWidget* COptionsPage::control(int number) const
{
    // findChild searches all descendants, so a control inside a group box is found as well; null
    // when none carries the name.
    return findChild<QWidget*>(controlName(number));
}

void COptionsPage::enableControl(int number, bool enabled)
{
    if (QWidget* widget = control(number))
        widget->setEnabled(enabled);
}

bool COptionsPage::checked(int number) const
{
    const auto* box = qobject_cast<const QCheckBox*>(control(number));
    // False also when the number names no control, or names a control that is not a check box.
    return box && box->isChecked();
}

QCheckBox* COptionsPage::addFlagBox(int number, const QString& text, std::uint32_t mask)
{
    auto* box = numbered(new QCheckBox(text, this), number);
    m_flagBoxes.push_back({box, mask});
    connect(box, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    return box;
}

BoundedNumberBox* COptionsPage::addNumberBox(int number, int minimum, int maximum)
{
    auto* box = numbered(new BoundedNumberBox(minimum, maximum, this), number);
    m_numberBoxes.push_back(box);
    connect(box, &BoundedNumberBox::textChanged, this, [this] { updateEnabled(); });
    return box;
}

void COptionsPage::fill(const OptionsValues& values)
{
    for (const FlagBox& flag : m_flagBoxes)
        flag.box->setChecked(values.test(flag.mask));
    // A box that kept its state sent no signal: the rules run once more here.
    updateEnabled();
}

void COptionsPage::collect(OptionsValues& values) const
{
    // Only the bits of this page's boxes change; other bits of flags keep their value.
    for (const FlagBox& flag : m_flagBoxes)
        values.set(flag.mask, flag.box->isChecked());
}

bool COptionsPage::inLimits() const
{
    for (const BoundedNumberBox* box : m_numberBoxes) {
        if (!box->inLimits())
            return false;
    }
    return true;
}

bool COptionsPage::validate(MessagePrompt& prompt)
{
    // Stops at the first out-of-limits field in the order the fields were added.
    for (BoundedNumberBox* box : m_numberBoxes) {
        if (box->inLimits())
            continue;
        (void)prompt.showMessage(rangeMessage(box->minimum(), box->maximum()).toStdString(),
                                 MessagePrompt::Icon::Warning, MessagePrompt::Buttons::Ok);
        box->setFocus();
        // Selecting the text lets the next keystrokes replace the wrong number.
        box->selectAll();
        return false;
    }
    return true;
}

} // namespace vorrabine
