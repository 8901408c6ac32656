#include "resources/art/art_icon.h"

#include "resources/art/art_paths.h"

#include <QFile>

#include <cstring>

namespace vorrabine {
namespace {

struct ThemeName {
    const char* name;
    const char* themeName;
};

// The freedesktop names of the actions that every icon theme draws; the program's own
// mark is installed into the theme under its own name.
constexpr ThemeName ThemeNames[] = {
    {"go", "media-playback-start"},    {"stop", "process-stop"},          {"options", "preferences-system"},
    {"open-profile", "document-open"}, {"save-profile", "document-save"}, {"help", "help-contents"},
    {"vorrabine", "vorrabine"},
};

const char* themeNameOf(const char* name)
{
    for (const ThemeName& entry : ThemeNames) {
        if (std::strcmp(entry.name, name) == 0)
            return entry.themeName;
    }
    return nullptr;
}

} // namespace

QIcon ArtIcon(const char* name)
{
    const QString path = ArtIconPath(name);
    if (!QFile::exists(path))
        return QIcon();
    QIcon own(path);
    const char* themeName = themeNameOf(name);
    return themeName ? QIcon::fromTheme(QString::fromLatin1(themeName), own) : own;
}

} // namespace vorrabine
