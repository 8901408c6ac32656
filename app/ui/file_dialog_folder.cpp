/*
 * Keeps the folder of the file last chosen in a profile dialog in the registry store, and returns
 * it while it is still a folder.
 */
#include "app/ui/file_dialog_folder.h"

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
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

void RememberFileDialogFolder(const QString& chosenFile)
{
    // An empty name leaves the stored folder unchanged.
    if (chosenFile.isEmpty())
        return;
    RegistryStore store;
    (void)store.writeText(Section, LastFolderValue, QFileInfo(chosenFile).absolutePath().toStdString());
}

} // namespace vorrabine
