/*
 * Shows a MessagePrompt request as a modal QMessageBox over the parent widget. It maps the
 * engine's icon and button sets to Qt's, then maps the pressed button back.
 */
#include "app/ui/message_box_prompt.h"

#include "views/view_text.h"

#include <QMessageBox>

namespace vorrabine {

MessagePrompt::Button MessageBoxPrompt::showMessage(std::string_view text, Icon icon, Buttons buttons)
{
    // m_parent stays null until setParent is called, and the box then has no parent window.
    QMessageBox box(m_parent);
    box.setWindowTitle(QStringLiteral("Vorrabine"));
    box.setText(ViewText(text));
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Cancel, and any other result Qt returns, maps to Button::Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Button::Ok;
    case QMessageBox::Yes:
        return Button::Yes;
    case QMessageBox::No:
        return Button::No;
    default:
        return Button::Cancel;
    }
}

} // namespace vorrabine
