#pragma once

#include <QString>

namespace vorrabine {

// Copies every help page (and its style sheet and images) out of the program into
// "<cache folder>/help/", so that the desktop's browser can open them, and returns that
// folder. Pages of another version of the program are replaced; pages of this version are
// left alone. Empty when the folder cannot be made or a page cannot be written.
QString ExtractHelpPages();

} // namespace vorrabine
