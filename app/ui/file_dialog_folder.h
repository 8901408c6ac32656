#pragma once

#include <QString>

namespace vorrabine {

// Where the profile dialogs open: the folder of the file last chosen in one (kept across
// runs) while it exists, else the home folder.
QString FileDialogFolder();
// Remembers the folder of a file chosen in a dialog.
void RememberFileDialogFolder(const QString& chosenFile);

} // namespace vorrabine
