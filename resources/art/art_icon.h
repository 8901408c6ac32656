#pragma once

#include <QIcon>

namespace vorrabine {

// The icon of a tool-bar action, tray frame, status overlay or the program itself, by the
// name of its file in resources/icons/ without ".svg" ("go", "tray-3", "overlay-failed").
// For actions the desktop theme has a standard icon for, the theme's icon comes first and
// ours stands in when the theme has none. An unknown name gives a null icon.
QIcon ArtIcon(const char* name);

} // namespace vorrabine
