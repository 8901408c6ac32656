/*
 * Returns the desktop folder Qt reports as writable, else $HOME/Desktop, with trailing slashes
 * removed but a bare "/" kept.
 */
#include "platform/shell_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace vorrabine {

std::string DesktopFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/Desktop");
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder.toStdString();
}

} // namespace vorrabine
