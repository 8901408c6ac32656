/*
 * Drives ApplicationStartup end to end against a local HTTP server whose root page links to
 * a.html. Settings, save folder and single-instance socket are kept in per-test temporary folders.
 * Each test builds StartupOptions with options(), supplies hooks and calls start(). It then feeds
 * crawl-finished notifications through runToEnd until the document reports the crawl over. The
 * checks cover what start() reports, saved files, log text, and what the stored settings hold
 * after shutdown: hand-over between instances, command-line runs beside a window, log file moves,
 * and switches that hold only for one run.
 */
#include "app/application_startup.h"

#include "app/exit_codes.h"
#include "app/profile_file.h"
#include "app/settings_store.h"
#include "crawl/crawl_controller.h"
#include "output/log.h"
#include "output/log_file.h"
#include "platform/data_protection.h"
#include "platform/registry_store.h"
#include "platform/single_instance.h"
#include "platform/site_credential.h"
#include "tests/app/doc_fixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Upper bound for each wait on a crawl-finished notification. When it passes, runToEnd gives up
// and returns a default CrawlEnd.
constexpr std::chrono::seconds CrawlTimeout{60};
constexpr int HandOffWaitMs = 5000;
// Short, because this wait is expected to time out: the test only checks that nothing arrives.
constexpr int NoHandOffWaitMs = 300;

class ApplicationStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stores settings naming saveDir. The tests then look for downloaded sites under saveDir
        // joined with server.siteFolder().
        StoreTestSettings(saveDir.str());
        // Root page with one relative link, so a complete crawl must also fetch a.html, which the
        // tests look for on disk.
        server.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"(<html><body><a href="a.html">a</a></body></html>)", "text/html");
        });
        server.server().Get("/a.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>A</html>", "text/html");
        });
        // Started after the routes are added. Tests that need other routes stop the server, add
        // them and start it again.
        server.start();
    }

    StartupOptions options(std::optional<std::string> fileOrUrl = std::nullopt, bool commandLineMode = false)
    {
        StartupOptions result;
        result.commandLine.fileOrUrl = std::move(fileOrUrl);
        result.commandLine.commandLineMode = commandLineMode;
        // The socket lives in this test's own temporary folder, so two instances within one test
        // find each other while other tests' instances do not.
        result.socketPath = (socketDir.path() / "instance").string();
        result.desktopFolder = saveDir.str();
        return result;
    }

    // Hands crawl-finished notifications to the document until the crawl has ended.
    static CrawlEnd runToEnd(ApplicationStartup& app, CrawlFinishedSignal& finished)
    {
        // A crawl may end in several steps. handleCrawlFinished is called once per notification,
        // and the loop keeps waiting until it reports Kind::Finished. If a notification is missing
        // for CrawlTimeout, it returns a default CrawlEnd instead of waiting forever.
        for (;;) {
            if (!finished.take(CrawlTimeout))
                return {};
            CrawlEnd end = app.document().handleCrawlFinished();
            if (end.kind == CrawlEnd::Kind::Finished)
                return end;
        }
    }

    ScopedConfigHome config;
    TempDir saveDir;
    TempDir socketDir;
    LogCapture log;
    TestServer server;
};

// The first instance, started without input, owns the single-instance socket. The second, given a
// URL, sends it there and ends with HandedOver and no instance of its own.
TEST_F(ApplicationStartupTest, ASecondStartHandsItsUrlToTheFirstWhichDownloadsIt)
{
    CrawlFinishedSignal finished;
    // Built with Button::No. The test then requires prompt.questions to stay empty, so no question
    // may be asked during the hand-over.
    RecordingPrompt prompt(MessagePrompt::Button::No);
    int activations = 0;
    StartupHooks hooks;
    hooks.views = &finished;
    hooks.prompt = &prompt;
    hooks.activateWindow = [&activations] { ++activations; };
    hooks.startInstance = StartSingleInstance;
    ApplicationStartup first(options(), hooks);
    const StartupResult started = first.start();
    ASSERT_EQ(started.outcome, StartupResult::Outcome::Running);
    EXPECT_FALSE(started.downloadStarted);
    ASSERT_NE(first.instance(), nullptr);

    StartupHooks secondHooks;
    secondHooks.startInstance = StartSingleInstance;
    ApplicationStartup second(options(server.url("/")), secondHooks);
    EXPECT_EQ(second.start().outcome, StartupResult::Outcome::HandedOver);
    EXPECT_EQ(second.instance(), nullptr);

    // The test receives the hand-over itself, with no event loop, by blocking on waitForHandOff
    // for up to HandOffWaitMs.
    const std::optional<std::string> text = first.instance()->waitForHandOff(HandOffWaitMs);
    ASSERT_EQ(text, server.url("/"));
    // The first window has no download: the URL replaces the empty root without a
    // question and is downloaded.
    EXPECT_TRUE(first.handleHandOff(*text));
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(prompt.questions.empty());

    const CrawlEnd end = runToEnd(first, finished);
    EXPECT_EQ(end.outcome, CrawlOutcome::Complete) << log.dump();
    EXPECT_FALSE(end.exitCode);
    EXPECT_TRUE(fs::exists(saveDir.path() / server.siteFolder() / "a.html"));

    // While a download runs a hand-over is refused; an empty one only activates.
    EXPECT_FALSE(first.handleHandOff(""));
    // The refused, empty hand-over still activates the window, raising the count to 2.
    EXPECT_EQ(activations, 2);
    first.shutdown();
}

// The command-line run starts its download at once and never takes the single-instance socket. The
// window instance beside it therefore receives nothing and stays idle.
TEST_F(ApplicationStartupTest, ACommandLineRunRunsOnItsOwnBesideARunningInstance)
{
    CrawlFinishedSignal unused;
    StartupHooks windowHooks;
    windowHooks.views = &unused;
    windowHooks.startInstance = StartSingleInstance;
    ApplicationStartup first(options(), windowHooks);
    ASSERT_EQ(first.start().outcome, StartupResult::Outcome::Running);
    ASSERT_NE(first.instance(), nullptr);

    // As in a fresh process, where information entries pass until the settings are read.
    SetShowInfoEntries(true);
    CrawlFinishedSignal finished;
    StartupHooks hooks;
    hooks.views = &finished;
    hooks.startInstance = StartSingleInstance;
    ApplicationStartup headless(options(server.url("/"), true), hooks);
    const StartupResult started = headless.start();
    EXPECT_EQ(started.outcome, StartupResult::Outcome::Running);
    EXPECT_EQ(started.input, InputKind::Url);
    EXPECT_TRUE(started.downloadStarted);
    EXPECT_EQ(headless.instance(), nullptr);
    EXPECT_TRUE(log.contains("Command-Line mode activated.")) << log.dump();

    const CrawlEnd end = runToEnd(headless, finished);
    ASSERT_TRUE(end.exitCode);
    EXPECT_EQ(*end.exitCode, ExitComplete);
    EXPECT_FALSE(first.instance()->waitForHandOff(NoHandOffWaitMs)) << "nothing was handed over";
    // The window's document must not be downloading, which it would be had the URL reached it.
    EXPECT_FALSE(first.document().downloading());
    headless.shutdown();
}

// The log file stored in the settings is opened at start. Loading the profile then moves logging
// to the profile's log file. So the stored log ends with a "Log file:" line naming the new file,
// and the completion message goes only to the new one.
TEST_F(ApplicationStartupTest, TheStoredLogFileOpensFirstAndACommandLineProfileMovesIt)
{
    const fs::path storedLog = saveDir.path() / "stored.log";
    const fs::path profileLog = saveDir.path() / "profile.log";
    ASSERT_TRUE(RegistryStore().writeText(settings_value::Section, settings_value::LogFile, storedLog.string()));
    ProfileData profile;
    profile.rootUrl = server.url("/");
    profile.filterTreeText = "{9;0;1}";
    profile.settings.saveFolder = (saveDir.path() / "from-profile").string();
    profile.settings.logFile = profileLog.string();
    const fs::path profilePath = saveDir.path() / "site.vorr";
    // Written through WriteProfileFile so that start() reads it as a profile given on the command
    // line.
    ASSERT_TRUE(WriteProfileFile(profilePath.string(), profile, DataProtection()));

    CrawlFinishedSignal finished;
    StartupHooks hooks;
    hooks.views = &finished;
    {
        ApplicationStartup app(options(profilePath.string(), true), hooks);
        const StartupResult started = app.start();
        EXPECT_EQ(started.input, InputKind::Profile);
        ASSERT_TRUE(started.downloadStarted);
        EXPECT_EQ(*runToEnd(app, finished).exitCode, ExitComplete);
        app.shutdown();
    }
    EXPECT_FALSE(IsLogFileOpen());
    const std::string stored = readFile(storedLog);
    EXPECT_NE(stored.find("Log file: " + profileLog.string()), std::string::npos) << stored;
    const std::string moved = readFile(profileLog);
    EXPECT_NE(moved.find("Download complete"), std::string::npos) << moved;
    EXPECT_EQ(stored.find("Download complete"), std::string::npos);
    // The save folder comes from the profile, not from the settings stored in SetUp.
    EXPECT_TRUE(fs::exists(saveDir.path() / "from-profile" / server.siteFolder() / "a.html"));
    // The profile's settings are written back at the end of the run.
    EXPECT_EQ(RegistryStore().readText(settings_value::Section, settings_value::SaveFolder),
              (saveDir.path() / "from-profile").string());
}

// "--cookies FILE" wins over the cookie file of the settings and of the profile for the
// run, and is not written back as a setting.
TEST_F(ApplicationStartupTest, CookiesSwitchIsUsedForTheRunAndNotStored)
{
    server.stop();
    // a.html is reached only through the links of /members/, which answers 403 unless the request
    // carries the cookie from the switch's file. A saved a.html therefore shows that this file was
    // used.
    server.server().Get("/members/", [](const httplib::Request& req, httplib::Response& res) {
        const bool member = req.get_header_value("Cookie").find("sid=FromSwitch") != std::string::npos;
        res.status = member ? 200 : 403;
        res.set_content(R"(<html><body><a href="/a.html">a</a></body></html>)", "text/html");
    });
    server.start();
    const auto cookieFile = [this](const std::string& name, const std::string& value) {
        const fs::path path = saveDir.path() / name;
        // One line of the Netscape cookie file format, separated by tabs: domain, subdomain flag,
        // path, secure flag, expiry (0), name and value.
        std::ofstream(path) << "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\t" << value << "\n";
        return path.string();
    };
    const std::string stored = cookieFile("stored.txt", "FromSettings");
    const std::string named = cookieFile("profile.txt", "FromProfile");
    const std::string given = cookieFile("switch.txt", "FromSwitch");
    ASSERT_TRUE(RegistryStore().writeText(settings_value::Section, settings_value::CookieFile, stored));
    ProfileData profile;
    profile.rootUrl = server.url("/members/");
    profile.filterTreeText = "{9;0;1}";
    profile.settings.saveFolder = saveDir.str();
    profile.settings.cookieFile = named;
    const fs::path profilePath = saveDir.path() / "members.vorr";
    ASSERT_TRUE(WriteProfileFile(profilePath.string(), profile, DataProtection()));

    CrawlFinishedSignal finished;
    StartupHooks hooks;
    hooks.views = &finished;
    StartupOptions withSwitch = options(profilePath.string(), true);
    withSwitch.commandLine.cookieFile = given;
    {
        ApplicationStartup app(withSwitch, hooks);
        ASSERT_TRUE(app.start().downloadStarted);
        EXPECT_EQ(*runToEnd(app, finished).exitCode, ExitComplete);
        app.shutdown();
    }
    EXPECT_TRUE(fs::exists(saveDir.path() / server.siteFolder() / "a.html")) << log.dump();
    // After the run the settings hold the profile's cookie file, not the switch's.
    EXPECT_EQ(RegistryStore().readText(settings_value::Section, settings_value::CookieFile), named);
}

// "--user" with "--password-file" logs in for the run; "--proxy", "--ca-certificate" and
// "--no-render" hold for the run too. The settings file keeps what it stored, the credential in its
// protected form, and never sees the password given.
TEST_F(ApplicationStartupTest, CredentialSwitchesHoldForTheRunAndLeaveTheStoredSettings)
{
    server.stop();
    // Demands Digest authentication for user "me" and answers any other request with 401 and a
    // challenge. So a.html is reached only when the client answers with the user name from the
    // switch; this server checks only the name.
    server.server().Get("/members/", [](const httplib::Request& req, httplib::Response& res) {
        const std::string given = req.get_header_value("Authorization");
        if (!given.starts_with("Digest ") || given.find("username=\"me\"") == std::string::npos) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Digest realm=\"members\", nonce=\"00ff\", qop=\"auth\"");
            return;
        }
        res.set_content(R"(<html><body><a href="/a.html">a</a></body></html>)", "text/html");
    });
    server.start();
    // A stored user and sealed credential give the run values to override, and both must come
    // through unchanged.
    const std::optional<std::string> sealed =
        DataProtection().protectCredential(EncodeCredential("stored-user", "stored-pw"));
    ASSERT_TRUE(sealed);
    ASSERT_TRUE(RegistryStore().writeText(settings_value::Section, settings_value::UserName, "stored-user"));
    ASSERT_TRUE(RegistryStore().writeText(settings_value::Section, settings_value::Credential, *sealed));
    ASSERT_TRUE(
        RegistryStore().writeNumber(settings_value::Section, settings_value::RenderPages, Settings::RenderAlways));
    const fs::path passwordFile = saveDir.path() / "password";
    std::ofstream(passwordFile) << "run-pw\n";

    CrawlFinishedSignal finished;
    StartupHooks hooks;
    hooks.views = &finished;
    StartupOptions run = options(server.url("/members/"), true);
    run.commandLine.userName = "me";
    run.commandLine.passwordFile = passwordFile.string();
    // The test does not write ca.pem; only the path is compared with the controller's settings.
    run.commandLine.caCertificateFile = (saveDir.path() / "ca.pem").string();
    run.commandLine.renderPages = Settings::RenderNever;
    {
        ApplicationStartup app(run, hooks);
        ASSERT_TRUE(app.start().downloadStarted);
        EXPECT_EQ(app.controller().settings().caCertificateFile, *run.commandLine.caCertificateFile);
        EXPECT_EQ(app.controller().settings().renderPages, Settings::RenderNever);
        EXPECT_EQ(*runToEnd(app, finished).exitCode, ExitComplete);
        app.shutdown();
    }
    EXPECT_TRUE(fs::exists(saveDir.path() / server.siteFolder() / "a.html")) << log.dump();
    RegistryStore store;
    EXPECT_EQ(store.readText(settings_value::Section, settings_value::UserName), "stored-user");
    EXPECT_EQ(store.readNumber(settings_value::Section, settings_value::RenderPages, 0), Settings::RenderAlways);
    const std::string kept = store.readText(settings_value::Section, settings_value::Credential);
    EXPECT_TRUE(kept.starts_with(ProtectedMarker)) << kept;
    EXPECT_EQ(DataProtection().unprotectCredential(kept), EncodeCredential("stored-user", "stored-pw"));
    // The CA certificate switch leaves no stored value, so an empty text is expected.
    EXPECT_EQ(store.readText(settings_value::Section, settings_value::CaCertificateFile), "");
    // Scans every regular file under the config folder for the run's password, both plain and
    // encoded with the switch's user name.
    for (const auto& entry : fs::recursive_directory_iterator(config.path())) {
        if (!entry.is_regular_file())
            continue;
        const std::string text = readFile(entry.path());
        EXPECT_EQ(text.find("run-pw"), std::string::npos) << entry.path();
        EXPECT_EQ(text.find(EncodeCredential("me", "run-pw")), std::string::npos) << entry.path();
    }
}

// Without a password for "--user" nothing is downloaded, and the log says why.
TEST_F(ApplicationStartupTest, UserSwitchWithoutAPasswordDownloadsNothing)
{
    // No views hook is set: no download is expected, so no crawl-finished notification is needed.
    StartupHooks hooks;
    StartupOptions run = options(server.url("/"), true);
    run.commandLine.userName = "me";
    ApplicationStartup app(run, hooks);
    EXPECT_FALSE(app.start().downloadStarted);
    EXPECT_GT(log.countContaining("No password for me"), 0) << log.dump();
    app.shutdown();
}

} // namespace
} // namespace vorrabine::test
