#include "app/ui/saved_filter_commands.h"

#include "app/ui/filter_wizard_sheet.h"
#include "app/ui/message_box_prompt.h"
#include "app/ui/save_filter_dialog.h"
#include "app/ui/select_filter_dialog.h"
#include "filters/filter_export.h"
#include "filters/filter_tree.h"
#include "filters/filter_wizard.h"
#include "filters/saved_filters.h"
#include "views/file_dialog_folder.h"
#include "views/view_text.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <filesystem>

namespace vorrabine {
namespace {

constexpr const char* NoSavedFiltersText = "There are no saved filters to export!";
const QStringList TextFileFilters = {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")};
const QString TextFileSuffix = QStringLiteral("txt");

// The text file dialog of Export and Import, starting in the proposed folder or at the
// proposed file.
QString chooseTextFile(QWidget* parent, const QString& caption, QFileDialog::AcceptMode mode, const QString& proposed)
{
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptOpen)
        dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(TextFileSuffix);
    dialog.setNameFilters(TextFileFilters);
    if (QFileInfo(proposed).isDir())
        dialog.setDirectory(proposed);
    else
        dialog.selectFile(proposed);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString chooseExportFile(QWidget* parent, const QString& proposed)
{
    return chooseTextFile(parent, QStringLiteral("Export Filters"), QFileDialog::AcceptSave, proposed);
}

QString chooseImportFile(QWidget* parent, const QString& proposed)
{
    return chooseTextFile(parent, QStringLiteral("Import Filters"), QFileDialog::AcceptOpen, proposed);
}

// The file name in the bytes the file system takes, as Qt writes it.
std::filesystem::path fileSystemPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

SavedFilterCommands::SavedFilterCommands(QWidget* parent, SavedFilterStore& store, FilterTree& tree)
    : m_parent(parent), m_store(store), m_tree(tree), m_exportFile(chooseExportFile), m_importFile(chooseImportFile)
{
}

void SavedFilterCommands::setFileChoosers(FileChooser exportFile, FileChooser importFile)
{
    m_exportFile = std::move(exportFile);
    m_importFile = std::move(importFile);
}

bool SavedFilterCommands::save()
{
    CSaveFilterDlg dialog(m_store, m_prompt, m_parent);
    dialog.setName(ViewText(lastFilterName(m_store)));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return saveFilter(m_store, m_tree, dialog.name().toStdString());
}

bool SavedFilterCommands::load()
{
    CSelectFilterDlg dialog(m_store, m_parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedName().isEmpty())
        return false;
    return loadSavedFilter(m_store, m_tree, dialog.selectedName().toStdString()) != LoadFilterOutcome::EmptyText;
}

void SavedFilterCommands::exportFilters()
{
    if (savedFilterNames(m_store).empty()) {
        MessageBoxPrompt boxes;
        boxes.setParent(m_parent);
        MessagePrompt& prompt = m_prompt ? *m_prompt : boxes;
        (void)prompt.showMessage(NoSavedFiltersText, MessagePrompt::Icon::Information, MessagePrompt::Buttons::Ok);
        return;
    }
    const QString path = m_exportFile(m_parent, proposedExportPath());
    if (path.isEmpty())
        return;
    RememberFileDialogFolder(path);
    // A file that cannot be written ends the command without a message.
    (void)exportSavedFilters(m_store, fileSystemPath(path));
}

void SavedFilterCommands::importFilters()
{
    const QString path = m_importFile(m_parent, proposedImportPath());
    if (path.isEmpty())
        return;
    RememberFileDialogFolder(path);
    // The current tree stays as it is; a file that cannot be read ends the command
    // without a message.
    (void)importSavedFilters(m_store, fileSystemPath(path));
}

bool SavedFilterCommands::runWizard(KnownFileTypes& types, const QString& saveFileTypes)
{
    CFilterWizardSheet sheet(types, saveFileTypes, m_prompt, m_parent);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    // A name the store refuses still leaves the built tree as the current filter.
    (void)finishFilterWizard(m_tree, m_store, sheet.answers());
    return true;
}

QString SavedFilterCommands::proposedExportPath() const
{
    return proposedPath(lastFilterExportPath(m_store));
}

QString SavedFilterCommands::proposedImportPath() const
{
    return proposedPath(lastFilterImportPath(m_store));
}

// Without a remembered file the dialog opens in a folder and its text file filter lists
// the "*.txt" files there.
QString SavedFilterCommands::proposedPath(const std::string& remembered) const
{
    return FileDialogStart(ViewText(remembered));
}

} // namespace vorrabine
