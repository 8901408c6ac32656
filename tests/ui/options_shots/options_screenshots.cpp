// Opens the options dialog on each of its pages, and its two small dialogs, and saves a
// picture of each into the folder named on the command line.
//   options_screenshots FOLDER
#include "app/message_prompt.h"
#include "app/ui/options/options_choosers.h"
#include "app/ui/options/options_dlg.h"
#include "app/ui/options/password_dlg.h"
#include "app/ui/options/user_agent_presets.h"
#include "app/ui/options/user_agent_presets_dlg.h"
#include "output/known_file_types.h"
#include "platform/registry_store.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

using namespace vorrabine;

namespace {

// Shows the widget, waits until the window system has exposed it, then saves a grab of it to path
// and prints "saved" or "FAILED"; returns false if exposure times out or the save fails.
bool shoot(QWidget& widget, const QString& path)
{
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        return false;
    // Let the style finish its first layout and paint.
    QTest::qWait(200);
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // QApplication is built first so Qt can remove its own arguments from argv before the folder
    // argument is checked; without a folder the program exits with 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: options_screenshots FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    // Fixed sample values, so the pages show filled-in fields rather than empty ones.
    Settings settings;
    settings.maxThreads = Settings::DefaultMaxThreads;
    settings.saveFolder = (QDir::homePath() + QStringLiteral("/Desktop/Ziruvu Sites")).toStdString();
    settings.logFile = (QDir::homePath() + QStringLiteral("/vorrabine.log")).toStdString();
    settings.saveFileTypes = "text/html;image/gif";
    settings.userName = "alice";
    settings.proxyServer = "proxy.example:3128";
    settings.setFlag(Settings::useGetRight, true);

    HeadlessMessagePrompt prompt;
    DialogChoosers choosers;
    KnownFileTypes types{RegistryStore()};
    RegistryStore store;
    COptionsDlg dialog(ReadOptionsValues(settings, std::nullopt),
                       OptionsDialogSetup{prompt, choosers, types, store, [] { return true; }});
    bool ok = true;
    // One picture per tab, named from the tab's lowercased title; for example, a title of "Proxy"
    // would give options-proxy.png.
    for (int i = 0; i < dialog.tabs().count(); ++i) {
        dialog.tabs().setCurrentIndex(i);
        // shoot is called before "&& ok", so every tab is still shot after a failure, while ok
        // stays false once any shot fails.
        ok = shoot(dialog, folder.filePath(QStringLiteral("options-%1.png").arg(dialog.tabs().tabText(i).toLower())))
            && ok;
    }
    dialog.hide();

    CUserAgentPresetsDlg presets(UserAgentPresets());
    // Selects the second preset so the picture shows a selected row.
    presets.list().setCurrentRow(1);
    ok = shoot(presets, folder.filePath(QStringLiteral("options-presets.png"))) && ok;
    presets.hide();
    CPasswordDlg password;
    ok = shoot(password, folder.filePath(QStringLiteral("options-password.png"))) && ok;
    // Exits with 0 only if every picture was saved, and with 1 otherwise.
    return ok ? 0 : 1;
}
