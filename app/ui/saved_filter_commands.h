#pragma once

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace vorrabine {

class FilterTree;
class KnownFileTypes;
class MessagePrompt;
class SavedFilterStore;

// The Filter menu's commands that work on the saved filters: Save, Load, Export, Import
// and the wizard, each with its dialogs over the parent window. Load and the wizard
// replace the current tree; the caller tells the document.
class SavedFilterCommands {
public:
    // Asks for a file, starting from the proposed path; empty when the user cancelled.
    using FileChooser = std::function<QString(QWidget* parent, const QString& proposed)>;

    SavedFilterCommands(QWidget* parent, SavedFilterStore& store, FilterTree& tree);

    // Messages and questions go to the prompt instead of message boxes.
    void setPrompt(MessagePrompt* prompt) { m_prompt = prompt; }
    void setFileChoosers(FileChooser exportFile, FileChooser importFile);

    // True when the tree's text was stored under the chosen name.
    bool save();
    // True when the current tree was replaced.
    bool load();
    void exportFilters();
    void importFilters();
    // True when the wizard finished and replaced the tree; the page of file types starts
    // from the types to save.
    bool runWizard(KnownFileTypes& types, const QString& saveFileTypes);

    // Where the export and import file dialogs start: the file remembered for the command
    // while its folder exists, else the folder last used in a file dialog, else the home
    // folder.
    QString proposedExportPath() const;
    QString proposedImportPath() const;

private:
    QString proposedPath(const std::string& remembered) const;

    QWidget* m_parent;
    SavedFilterStore& m_store;
    FilterTree& m_tree;
    MessagePrompt* m_prompt = nullptr;
    FileChooser m_exportFile;
    FileChooser m_importFile;
};

} // namespace vorrabine
