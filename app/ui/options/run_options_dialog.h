#pragma once

#include "app/ui/options/options_apply.h"
#include "app/ui/options/options_dlg.h"

class QWidget;

namespace vorrabine {

// Opens the options dialog filled from the target's settings and, on OK, applies what it
// holds. True on OK; Cancel changes nothing but the page remembered for next time.
bool RunOptionsDialog(QWidget* owner, OptionsTarget& target, OptionsDialogSetup setup);

} // namespace vorrabine
