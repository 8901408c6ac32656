/*
 * Runs the options dialog over the main frame, tied to the running application's settings,
 * document and log file. The settings go to the controller only when the dialog returns true.
 */
#include "app/ui/options_command.h"

#include "app/application_startup.h"
#include "app/ui/main_frame.h"
#include "app/ui/message_box_prompt.h"
#include "app/ui/options/options_choosers.h"
#include "app/ui/options/run_options_dialog.h"
#include "crawl/crawl_controller.h"
#include "output/getright_handoff.h"
#include "output/known_file_types.h"
#include "platform/registry_store.h"

namespace vorrabine {

void RunOptionsCommand(CMainFrame& frame, ApplicationStartup& application)
{
    // The prompt, the choosers and the store are locals that live for the whole dialog run.
    MessageBoxPrompt prompt;
    prompt.setParent(&frame);
    DialogChoosers choosers;
    RegistryStore store;
    CVorrabineDoc& document = application.document();
    // The result of saving the settings is discarded.
    OptionsTarget target{application.controller().settings(), &frame, [&document] { (void)document.saveSettings(); },
                         [&application] { application.reopenLogFile(); }};
    OptionsDialogSetup setup{prompt, choosers, KnownFileTypes::instance(), store,
                             [] { return ProcessGetRightHandOff().isInstalled(); }};
    if (RunOptionsDialog(&frame, target, std::move(setup)))
        application.controller().applySettings();
}

} // namespace vorrabine
