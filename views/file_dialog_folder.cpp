/*
 * Keeps the folder where file dialogs open, stored in the registry store under "File Dialogs" /
 * "Last Folder". Reading falls back to the home folder, and remembering stores an absolute path.
 * FileDialogStart prefers a field's own path while it, or the folder it would be in, exists.
 */
#include "views/file_dialog_folder.h"

#include "platform/registry_store.h"

#include <QDir>
#include <QFileInfo>

namespace vorrabine {
namespace {

constexpr std::string_view Section = "File Dialogs";
constexpr std::string_view LastFolderValue = "Last Folder";

} // namespace

QString FileDialogFolder()
{
    const QString last = QString::fromStdString(RegistryStore().readText(Section, LastFolderValue));
    // A stored folder that has since been removed, or a value never written, gives the home
    // folder.
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

QString FileDialogStart(const QString& current)
{
    const QString trimmed = current.trimmed();
    if (trimmed.isEmpty())
        return FileDialogFolder();
    const QFileInfo info(trimmed);
    // For example, "/data/new.txt", which does not exist yet, is returned as it is while "/data"
    // exists.
    return info.exists() || info.absoluteDir().exists() ? trimmed : FileDialogFolder();
}

void RememberFileDialogFolder(const QString& chosenFile)
{
    if (!chosenFile.isEmpty())
        RememberChosenFolder(QFileInfo(chosenFile).absolutePath());
}

void RememberChosenFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    // A relative folder is made absolute before it is stored.
    RegistryStore store;
    (void)store.writeText(Section, LastFolderValue, QFileInfo(folder).absoluteFilePath().toStdString());
}

} // namespace vorrabine
