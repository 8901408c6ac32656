/*
 * Runs the program's start-up and owns what it builds for the life of the process. The constructor
 * fills in default options and points the crawl controller at the filter tree. start() then does
 * the following in order: the single-instance hand-off, the URL log, the first-run notices, the
 * stored log file, the document and its hooks, the command-line overrides, and any file parameter.
 * A later start's hand-off comes back through handleHandOff and shares openFileParameter with
 * start(). The command line's switches are laid over the controller's settings as run overrides,
 * applied again after each opened input, and put back by shutdown().
 */
#include "app/application_startup.h"

#include "app/settings_store.h"
#include "crawl/crawl_controller.h"
#include "output/log.h"
#include "output/log_file.h"
#include "output/url_log.h"
#include "output/version_check.h"
#include "platform/explorer_version.h"
#include "platform/network_state.h"
#include "platform/registry_store.h"
#include "platform/shell_folders.h"

namespace vorrabine {

// The filter is handed to the controller by address, so this object keeps a pointer into itself
// and cannot be copied.
ApplicationStartup::ApplicationStartup(StartupOptions options, StartupHooks hooks)
    : m_options(std::move(options)), m_hooks(std::move(hooks)), m_controller(std::make_unique<CrawlController>())
{
    // An empty folder is resolved once here, so the document always gets a real default save
    // folder.
    if (m_options.desktopFolder.empty())
        m_options.desktopFolder = DesktopFolder();
    if (m_options.versionMarker == 0)
        m_options.versionMarker = VersionMarker(OwnVersionNumber());
    m_controller->setFilter(&m_filter);
}

ApplicationStartup::~ApplicationStartup()
{
    // Workers may still post to the views, which their owner is about to take away.
    m_controller->stop(true);
    // Waiting after the stop means no worker is still running when the sink is cleared below.
    m_controller->waitForWorkers();
    m_controller->setViewSink(nullptr);
}

// The hand-off check comes first, so a start that hands over opens no URL log, reads no settings
// and builds no document.
StartupResult ApplicationStartup::start()
{
    const CommandLine& commandLine = m_options.commandLine;
    if (commandLine.commandLineMode)
        Log("Command-Line mode activated.", true);
    // A command-line run does its own crawl, so that its exit status tells what became of
    // its file; it neither hands over nor takes hand-offs.
    if (!commandLine.commandLineMode && m_hooks.startInstance) {
        // The handler can fire before the document exists (it is built further down);
        // handleHandOff then only brings the window forward and returns false.
        SingleInstanceStart guard =
            m_hooks.startInstance(m_options.socketPath, commandLine.fileOrUrl.value_or(std::string()),
                                  [this](const std::string& text) { (void)handleHandOff(text); });
        if (guard.role == SingleInstance::Role::HandedOver)
            return {StartupResult::Outcome::HandedOver};
        // m_instance holds a listener only when this start became the instance.
        m_instance = std::move(guard.instance); // none when it failed: runs unguarded
    }

    if (commandLine.logUrls) {
        m_urlLog = std::make_unique<UrlLog>();
        // The lambda keeps a raw pointer; m_urlLog is declared before m_controller, so it is
        // destroyed after the controller and outlives its workers.
        m_controller->setUrlLog([log = m_urlLog.get()](std::string_view line) { log->writeLine(line); });
    }

    RegistryStore store(Hive::CurrentUser, ApplicationKey);
    const int explorerCode = m_options.explorerCode ? m_options.explorerCode() : InternetExplorerCode();
    (void)ApplyFirstRunNotices(store, m_options.versionMarker, m_hooks.notices, explorerCode);

    // m_openLogFile names the log file that is open now, or is empty; a name that fails to open is
    // dropped so later comparisons do not treat it as open.
    m_openLogFile = store.readText(settings_value::Section, settings_value::LogFile);
    if (!m_openLogFile.empty() && !OpenLogFile(m_openLogFile))
        m_openLogFile.clear();

    DocumentHooks documentHooks;
    documentHooks.desktopFolder = m_options.desktopFolder;
    documentHooks.prompt = m_hooks.prompt;
    documentHooks.listener = m_hooks.listener;
    documentHooks.endActions = m_hooks.endActions;
    documentHooks.font = m_hooks.font;
    documentHooks.workingOffline = m_hooks.workingOffline;
    // When a NetworkState is given, it replaces any plain workingOffline hook, so the title and
    // the workers read the same offline mark.
    if (NetworkState* network = m_hooks.network) {
        documentHooks.workingOffline = [network] { return network->isWorkingOffline(); };
        m_controller->setNetwork([network] { return network->isWorkingOffline(); },
                                 [network] { return network->connectIfNeeded(); });
    }
    documentHooks.commandLineMode = commandLine.commandLineMode;
    documentHooks.restartCrawl = commandLine.restart;
    m_document = std::make_unique<CVorrabineDoc>(*m_controller, m_filter, std::move(documentHooks));
    // The view sink is set before newDocument so the first document's notifications reach the
    // views.
    m_controller->setViewSink(m_hooks.views);
    m_document->newDocument();
    if (!commandLine.commandLineMode)
        m_document->loadUrlHistory();
    // Applied here as well, so a run without a file parameter still uses the switches; a missing
    // password is only logged here and is checked again before any download.
    applyCookieFileSwitch();
    (void)applyNetworkSwitches();

    // Without a file parameter the result stays Running, with input Refused and no download.
    if (!commandLine.fileOrUrl)
        return {};
    return openFileParameter(*commandLine.fileOrUrl);
}

StartupResult ApplicationStartup::openFileParameter(const std::string& text)
{
    StartupResult result;
    const OpenInputResult input = m_document->openInput(text, false);
    result.input = input.kind;
    // A refused input returns before any switch is applied or any download starts.
    if (input.kind == InputKind::Refused)
        return result;
    if (m_document->commandLineMode())
        followLogFileSetting();
    applyCookieFileSwitch();
    // A result with input set but downloadStarted false means the input opened but "--user" has no
    // password.
    if (!applyNetworkSwitches())
        return result;
    result.downloadStarted = m_document->go(input.text);
    return result;
}

void ApplicationStartup::followLogFileSetting()
{
    // The log file is reopened only when the opened input names a different one.
    if (m_controller->settings().logFile != m_openLogFile)
        reopenLogFile();
}

void ApplicationStartup::reopenLogFile()
{
    // Closing first means a failed open leaves no log file open and m_openLogFile empty.
    CloseLogFile();
    m_openLogFile.clear();
    const std::string& wanted = m_controller->settings().logFile;
    if (!wanted.empty() && OpenLogFile(wanted))
        m_openLogFile = wanted;
}

bool ApplicationStartup::handleHandOff(const std::string& text)
{
    // The window comes forward even when the text is empty or refused.
    if (m_hooks.activateWindow)
        m_hooks.activateWindow();
    if (text.empty() || !m_document)
        return false;
    if (m_document->downloading()) {
        Log("A download is running; not opened: " + text, true);
        return false;
    }
    // Asked while the download is still on screen; a new document empties it.
    if (!m_document->confirmClear())
        return false;
    // The new document empties the screen only after the user agreed to clear it.
    m_document->newDocument();
    return openFileParameter(text).downloadStarted;
}

void ApplicationStartup::applyCookieFileSwitch()
{
    if (const std::optional<std::string>& wanted = m_options.commandLine.cookieFile)
        m_cookieFile.apply(m_controller->settings().cookieFile, *wanted);
}

bool ApplicationStartup::applyNetworkSwitches()
{
    const CommandLine& commandLine = m_options.commandLine;
    Settings& settings = m_controller->settings();
    if (commandLine.proxy)
        m_proxyServer.apply(settings.proxyServer, *commandLine.proxy);
    if (commandLine.caCertificateFile)
        m_caCertificateFile.apply(settings.caCertificateFile, *commandLine.caCertificateFile);
    // The certificate check and the archive paths are set directly rather than through a
    // RunOverride, so shutdown() does not put them back.
    if (commandLine.noCheckCertificate)
        settings.checkCertificates = false;
    if (commandLine.warcFile)
        settings.webArchivePath = *commandLine.warcFile;
    if (commandLine.waczFile)
        settings.webArchivePackagePath = *commandLine.waczFile;
    if (commandLine.renderPages)
        m_renderPages.apply(settings.renderPages, *commandLine.renderPages);
    if (!commandLine.userName)
        return true;
    // The credential is resolved at most once; a stored error is reused, so it is logged once and
    // every later call returns false without asking again.
    if (!m_runCredential) {
        m_runCredential = ResolveRunCredential(commandLine, settings, m_hooks.askPassword);
        if (!m_runCredential->error.empty())
            Log(m_runCredential->error);
    }
    if (!m_runCredential->error.empty())
        return false;
    m_userName.apply(settings.userName, m_runCredential->userName);
    m_credential.apply(settings.credential, m_runCredential->credential);
    return true;
}

// The overrides are put back before the document is closed, so the close sees the settings' own
// values.
void ApplicationStartup::shutdown()
{
    // The switches were for this run: the stored settings keep their own values.
    for (RunOverride* value : {&m_cookieFile, &m_proxyServer, &m_caCertificateFile, &m_userName, &m_credential})
        value->restore();
    // Its type is not RunOverride, so it cannot join the loop above.
    m_renderPages.restore();
    if (m_document)
        (void)m_document->close();
    CloseLogFile();
    m_openLogFile.clear();
}

} // namespace vorrabine
