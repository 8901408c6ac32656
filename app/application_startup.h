#pragma once

#include "app/command_line.h"
#include "app/document_listener.h"
#include "app/end_of_download_actions.h"
#include "app/first_run_notices.h"
#include "app/message_prompt.h"
#include "app/run_credential.h"
#include "app/run_override.h"
#include "app/vorrabine_doc.h"
#include "filters/filter_tree.h"
#include "platform/single_instance.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorrabine {

class CrawlController;
class FontHook;
class NetworkState;
class UrlLog;
class ViewSink;

struct StartupOptions {
    CommandLine commandLine;
    // The single-instance socket of a run with a window; empty: the per-user default. A
    // command-line run never hands its file over: scripts run crawls side by side.
    std::string socketPath;
    std::string desktopFolder;         // gives the default save folder; empty: the user's desktop
    std::uint32_t versionMarker = 0;   // 100 times the version; 0: this program's own
    std::function<int()> explorerCode; // the browser level; none: this desktop's own
};

// The window side of the program; every member may be left out (a command-line run).
struct StartupHooks {
    MessagePrompt* prompt = nullptr;
    DocumentListener* listener = nullptr;
    EndOfDownloadActions* endActions = nullptr;
    FirstRunNotices* notices = nullptr;
    FontHook* font = nullptr;
    // Receives the view notifications; must outlive the ApplicationStartup.
    ViewSink* views = nullptr;
    std::function<bool()> workingOffline;
    // The work-offline mark and the connection gate of the crawl; when given, the
    // document's title and every worker's session follow its offline mark.
    NetworkState* network = nullptr;
    // Brings the main window to the front when a later start hands over.
    std::function<void()> activateWindow;
    // The single-instance guard of a run with a window (StartSingleInstance); none: the
    // run is unguarded. A program without a window leaves it out, and with it the local
    // socket layer.
    std::function<SingleInstanceStart(const std::string& socketPath, std::string_view text,
                                      SingleInstance::HandOffHandler handler)>
        startInstance;
    // Asks for the password of "--user USER" when neither a file nor the settings hold it;
    // none: the run has nobody to ask.
    PasswordAsker askPassword;
};

struct StartupResult {
    enum class Outcome {
        Running,    // this is the program's instance
        HandedOver, // another instance took the file or URL: end this one
    };
    Outcome outcome = Outcome::Running;
    InputKind input = InputKind::Refused; // how the file parameter was taken, if any
    bool downloadStarted = false;
};

// The application object: the start-up sequence and what it sets up for the life of the
// process (the filter tree, the crawl controller, the document, the single-instance
// guard and the URL log).
class ApplicationStartup {
public:
    ApplicationStartup(StartupOptions options, StartupHooks hooks);
    ~ApplicationStartup();
    ApplicationStartup(const ApplicationStartup&) = delete;
    ApplicationStartup& operator=(const ApplicationStartup&) = delete;

    // Command-line mode logged and the URL log opened, the single-instance check, the
    // first-run notices, the log file, a new document, and with a file parameter its Open
    // input and the download started at once.
    StartupResult start();

    // A file or URL handed over by a later start, taken like this program's own file
    // parameter. Refused (false) while a download runs, or when there is a download on
    // screen and the user does not want it cleared; an empty text only brings the window
    // to the front.
    bool handleHandOff(const std::string& text);

    // Writes the settings and closes the log file.
    void shutdown();

    // The log file the settings name, opened again even when it is the one open now;
    // none named: the open one is closed.
    void reopenLogFile();

    // The document exists once start() has run.
    CVorrabineDoc& document() { return *m_document; }
    CrawlController& controller() { return *m_controller; }
    FilterTree& filter() { return m_filter; }
    // The listening single-instance guard, or null (handed over, failed or not guarded).
    SingleInstance* instance() { return m_instance.get(); }

private:
    // Open input without starting (asking before the root is replaced), then Go.
    StartupResult openFileParameter(const std::string& text);
    // Command-line mode: the log goes where the opened profile says.
    void followLogFileSetting();
    // "--cookies FILE" wins over the settings and the profile for this run only.
    void applyCookieFileSwitch();
    // "--proxy", "--ca-certificate", "--no-check-certificate" and "--user" likewise. False
    // when "--user" has no password: nothing may be downloaded without it.
    [[nodiscard]] bool applyNetworkSwitches();

    StartupOptions m_options;
    StartupHooks m_hooks;
    FilterTree m_filter;
    std::unique_ptr<UrlLog> m_urlLog; // written by the controller's workers
    std::unique_ptr<CrawlController> m_controller;
    std::unique_ptr<CVorrabineDoc> m_document;
    std::shared_ptr<SingleInstance> m_instance;
    std::string m_openLogFile;
    // The settings' own values while the command line's are in force.
    RunOverride m_cookieFile;
    RunOverride m_proxyServer;
    RunOverride m_caCertificateFile;
    RunOverride m_userName;
    RunOverride m_credential;
    RunOverrideOf<std::uint32_t> m_renderPages;
    // "--user" with its password, resolved once (the terminal is asked at most once).
    std::optional<RunCredential> m_runCredential;
};

} // namespace vorrabine
