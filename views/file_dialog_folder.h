#pragma once

#include <QString>

namespace vorrabine {

// Where the file and folder dialogs open: the folder of the file last chosen in one (kept
// across runs) while it exists, else the home folder.
QString FileDialogFolder();
// Where a dialog for a field opens: at the field's file or folder while that, or the
// folder it would be in, exists; else where FileDialogFolder says.
QString FileDialogStart(const QString& current);
// Remembers the folder of a file chosen in a dialog.
void RememberFileDialogFolder(const QString& chosenFile);
// Remembers a folder chosen in a dialog.
void RememberChosenFolder(const QString& folder);

} // namespace vorrabine
