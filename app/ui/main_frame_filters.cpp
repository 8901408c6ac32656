/*
 * Runs one saved-filter menu command against the document's filter, building a registry-backed
 * store and a SavedFilterCommands helper on each call. A switch dispatches Save, Load, Export,
 * Import and the wizard. Only Load and the wizard can report that the filter was replaced, and
 * then the document is told before the commands are refreshed.
 */
#include "app/ui/command_ids.h"
#include "app/ui/main_frame.h"
#include "app/ui/saved_filter_commands.h"
#include "app/vorrabine_doc.h"
#include "crawl/crawl_controller.h"
#include "filters/saved_filter_store.h"
#include "output/known_file_types.h"
#include "platform/registry_store.h"
#include "views/view_text.h"

namespace vorrabine {

void CMainFrame::runSavedFilterCommand(int command)
{
    // Export and Import are the exchange commands; every other command also needs the frame to be
    // idle.
    const bool exchange = command == command::FilterExport || command == command::FilterImport;
    // Export and Import leave the current tree alone, so they may run during a download.
    if (!m_document || (!exchange && !idle()))
        return;
    RegistryStore registry;
    RegistrySavedFilterStore store(registry);
    SavedFilterCommands commands(this, store, m_document->filter());
    bool replaced = false;
    switch (command) {
    case command::FilterSave:
        (void)commands.save();
        break;
    case command::FilterLoad:
        replaced = commands.load();
        break;
    case command::FilterExport:
        commands.exportFilters();
        break;
    case command::FilterImport:
        commands.importFilters();
        break;
    case command::FilterWizard:
        replaced = commands.runWizard(KnownFileTypes::instance(), ViewText(m_controller->settings().saveFileTypes));
        break;
    default:
        break;
    }
    // filterReplaced runs only after a Load or wizard that returned true; the result of Save is
    // dropped.
    if (replaced)
        m_document->filterReplaced();
    updateCommands();
}

} // namespace vorrabine
