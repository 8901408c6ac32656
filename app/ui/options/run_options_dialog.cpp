/*
 * Shows the options dialog over the target's settings and applies its values only when the dialog
 * is accepted.
 */
#include "app/ui/options/run_options_dialog.h"

#include "app/view_font.h"

namespace vorrabine {

bool RunOptionsDialog(QWidget* owner, OptionsTarget& target, OptionsDialogSetup setup)
{
    std::optional<ViewFont> font;
    // A live view font wins; otherwise the stored font name is used if there is one; otherwise
    // none, and ReadOptionsValues falls back.
    if (target.font)
        font = target.font->viewFont();
    else if (!target.settings.fontName.empty())
        font = ViewFont{target.settings.fontName, target.settings.fontSize};
    COptionsDlg dialog(ReadOptionsValues(target.settings, font), std::move(setup), owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ApplyOptions(dialog.values(), target);
    return true;
}

} // namespace vorrabine
