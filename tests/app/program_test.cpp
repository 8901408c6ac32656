// The built program run as a child process, as a script would run it.

#include "app/exit_codes.h"
#include "app/profile_file.h"
#include "app/settings_store.h"
#include "platform/data_protection.h"
#include "platform/registry_store.h"
#include "platform/single_instance.h"
#include "tests/app/doc_fixture.h"
#include "tests/support/keyring_peer.h"
#include "tests/support/warc_reader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <utility>

#include <mutex>
#include <vector>

#include <locale.h>
#include <string.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// `environ` is the test process's own environment, which `startProgram` copies for the child,
// leaving out the display entries and any names the caller replaces.
extern char** environ;

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// This is the upper bound `waitForProgram` allows by default before it kills a child; a run that
// hits it comes back with status -1.
constexpr auto ProgramTimeout = 60s;

// Holds the result of one child run: tests compare `status` with the exit codes of
// app/exit_codes.h and search `output` for log lines.
struct ProgramRun {
    int status = -1;    // the exit status, or -1 when it did not exit normally in time
    std::string output; // standard output and standard error
};

// A started program and the file its output goes to.
struct StartedProgram {
    pid_t pid = 0; // 0 when it could not start
    // This is `folder/output.txt`, truncated at each start; both streams of the child go there, so
    // the output can be read even after the child was killed.
    fs::path outputFile;
};

// Starts the program with the test's settings home and without any display, unless the
// extra environment entries ("NAME=value", replacing the inherited ones) give one.
StartedProgram startProgram(const std::vector<std::string>& arguments, const fs::path& folder,
                            const std::vector<std::string>& extraEnvironment = {},
                            const std::string& program = VORRABINE_PROGRAM)
{
    // The pid stays 0 unless `posix_spawn` succeeds, and `waitForProgram` treats 0 as a program
    // that never started.
    StartedProgram started{0, folder / "output.txt"};
    std::vector<std::string> environment;
    // An inherited entry is dropped when it starts with the name and '=' of an extra entry. For
    // example, the extra "DBUS_SESSION_BUS_ADDRESS=" removes the inherited bus address and puts an
    // empty one in its place.
    const auto replaced = [&extraEnvironment](std::string_view entry) {
        for (const std::string& extra : extraEnvironment)
            if (entry.starts_with(extra.substr(0, extra.find('=') + 1)))
                return true;
        return false;
    };
    // `environ` ends with a null pointer; each entry before it is copied as a string so that
    // `envp` can point into owned storage.
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        // Display entries are always dropped, so the child sees no desktop and takes its
        // command-line path. An extra entry such as "DISPLAY=:99" puts one back, because the
        // extras are appended afterwards.
        if (text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=") || replaced(text))
            continue;
        environment.emplace_back(text);
    }
    // The extras come after the filtered inherited entries, and each replaced name was removed
    // above, so each of those names appears once.
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    // `envp` and `argv` point into the strings of `environment` and `words`. These vectors must
    // not change before `posix_spawn`, or the pointers could dangle.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // `argv[0]` is the program path, and `posix_spawn` (not `posix_spawnp`) runs it as given,
    // without a PATH search.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The file actions run in the child in the order they were added: first the change into
    // `folder`, so that relative files the program writes land there; then the output file opened
    // as stdout; then stderr made a copy of stdout, so both streams share one file in the order
    // they were written.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, started.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // A session of its own, as under cron or CI: no terminal to ask a password on, whatever
    // terminal the tests were started from.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // `posix_spawn` returns an error number instead of setting `errno`; any failure becomes pid 0,
    // which `waitForProgram` turns into status -1 with empty output.
    if (posix_spawn(&started.pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
        started.pid = 0;
    // The attributes and file actions are destroyed whether or not the spawn succeeded.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

// Waits for a started program to end; past the time-out it is killed.
ProgramRun waitForProgram(const StartedProgram& started, std::chrono::steady_clock::duration timeout = ProgramTimeout)
{
    // A run starts with status -1 and empty output, which is what a program that never started
    // returns.
    ProgramRun run;
    if (started.pid == 0)
        return run;
    // The deadline comes from the steady clock, so changes to the wall clock during a test neither
    // shorten nor lengthen it.
    const auto until = std::chrono::steady_clock::now() + timeout;
    int waitStatus = 0;
    // With `WNOHANG`, `waitpid` returns 0 while the child is still running, so this loop polls
    // every 10 ms until the child ends or the deadline passes.
    while (::waitpid(started.pid, &waitStatus, WNOHANG) == 0) {
        // Past the deadline the child is killed with `SIGKILL` and reaped with a blocking
        // `waitpid`, so no zombie is left. Status stays -1, but the output written so far is still
        // returned to explain the failure.
        if (std::chrono::steady_clock::now() > until) {
            ::kill(started.pid, SIGKILL);
            ::waitpid(started.pid, &waitStatus, 0);
            run.output = readFile(started.outputFile);
            return run;
        }
        std::this_thread::sleep_for(10ms);
    }
    // Only a normal exit gives a status. A child ended by a signal leaves -1, so a test that
    // expects an exit code after sending a signal needs the program to catch that signal and exit
    // by itself.
    if (WIFEXITED(waitStatus))
        run.status = WEXITSTATUS(waitStatus);
    run.output = readFile(started.outputFile);
    return run;
}

// Starts and waits in one call, for runs the test does not need to act on while they are going.
ProgramRun runProgram(const std::vector<std::string>& arguments, const fs::path& folder,
                      const std::vector<std::string>& extraEnvironment = {},
                      const std::string& program = VORRABINE_PROGRAM)
{
    return waitForProgram(startProgram(arguments, folder, extraEnvironment, program));
}

// Each test gets its own config home, its own save folder, a work folder the child runs in, and a
// local HTTP server with four pages.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stores `saveDir` as the save folder, so a run without a profile saves under
        // `saveDir/siteFolder`, the path that `saved()` builds.
        StoreTestSettings(saveDir.str());
        // The root page links `a.html` and `pic.png`, and its title "Home" names the shortcut the
        // first test looks for.
        server.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"(<html><head><title>Home</title></head><body><a href="a.html">a</a>)"
                            R"(<img src="pic.png"></body></html>)",
                            "text/html");
        });
        server.server().Get("/a.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"(<html><body><a href="/">home</a></body></html>)", "text/html");
        });
        server.server().Get("/pic.png", [](const httplib::Request&, httplib::Response& res) {
            // The image is 2000 bytes of 'P', compared byte for byte after the download.
            res.set_content(std::string(2000, 'P'), "image/png");
        });
        // No page links `other.html`, so only a run whose root is that page fetches it.
        server.server().Get("/other.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>other</html>", "text/html");
        });
        // The four routes are registered before the server is started.
        server.start();
    }

    // Every run has `work.path()` as its current folder, which is where files the program writes
    // to relative paths appear, such as the URL log.
    ProgramRun run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {})
    {
        return runProgram(arguments, work.path(), environment);
    }

    // Builds a path inside the folder that this server's site is saved to under the stored save
    // folder.
    fs::path saved(const std::string& relative) const { return saveDir.path() / server.siteFolder() / relative; }

    // Members are destroyed in reverse order, so the server goes before the folders and the config
    // home.
    ScopedConfigHome config;
    TempDir saveDir;
    TempDir work;
    TestServer server;
};

TEST_F(ProgramTest, DownloadsAUrlIntoTheStoredSaveFolderAndExitsZero)
{
    // "-q" is the command-line mode; without it and without a display, the program refuses with a
    // usage error, as a later test checks.
    const ProgramRun result = run({"-q", server.url("/")});
    ASSERT_EQ(result.status, ExitComplete) << result.output;
    EXPECT_NE(result.output.find("Download complete"), std::string::npos) << result.output;
    EXPECT_EQ(readFile(saved("pic.png")), std::string(2000, 'P'));
    EXPECT_TRUE(fs::exists(saved("a.html")));
    EXPECT_TRUE(fs::exists(saved("index.html")));
    // The shortcut is named after the root page's title and is placed beside the site folder, not
    // inside it.
    EXPECT_TRUE(fs::exists(saveDir.path() / "Home.url")) << "the shortcut next to the saved site";
}

TEST_F(ProgramTest, DownloadsAProfileIntoItsOwnFolder)
{
    // The profile's own save folder must win over the stored one, and the check on
    // `saved("other.html")` confirms that nothing went to the stored folder.
    const fs::path profileFolder = work.path() / "profile-sites";
    ProfileData profile;
    profile.rootUrl = server.url("/other.html");
    profile.filterTreeText = "{9;0;1}";
    profile.settings.saveFolder = profileFolder.string();
    profile.settings.maxThreads = 1;
    const fs::path path = work.path() / "site.vorr";
    // This is written with a default `DataProtection`, the same kind the program uses to read it.
    ASSERT_TRUE(WriteProfileFile(path.string(), profile, DataProtection()));

    const ProgramRun result = run({"-q", path.string()});
    ASSERT_EQ(result.status, ExitComplete) << result.output;
    EXPECT_EQ(readFile(profileFolder / server.siteFolder() / "other.html"), "<html>other</html>");
    EXPECT_NE(result.output.find("Save folder: " + profileFolder.string()), std::string::npos) << result.output;
    EXPECT_FALSE(fs::exists(saved("other.html")));
}

TEST_F(ProgramTest, DownloadsEveryEntryOfABatchFile)
{
    const fs::path batch = work.path() / "list.txt";
    // The leading spaces and the empty line are there so that the batch reader has to trim entries
    // and skip blank ones.
    writeFile(batch, "  " + server.url("/other.html") + "\n\n" + server.url("/") + "\n");
    const ProgramRun result = run({"-q", batch.string()});
    ASSERT_EQ(result.status, ExitComplete) << result.output;
    EXPECT_TRUE(fs::exists(saved("other.html")));
    EXPECT_TRUE(fs::exists(saved("pic.png")));
    // The first and last positions of the message are equal only when it occurs no more than once
    // in the output.
    EXPECT_EQ(result.output.find("Download complete"), result.output.rfind("Download complete"))
        << "one end message for the whole batch\n"
        << result.output;
}

TEST_F(ProgramTest, TheUrlLogSwitchInAnyCaseListsEveryUrlInTheCurrentFolder)
{
    // The switch is given with a slash and in mixed case. The log goes into the child's current
    // folder, the work folder, with each line starting with a URL and a tab.
    const ProgramRun result = run({"/LogURLs", "-q", server.url("/")});
    ASSERT_EQ(result.status, ExitComplete) << result.output;
    const std::string urlLog = readFile(work.path() / "vorrabine_url.log");
    EXPECT_NE(urlLog.find(server.url("/pic.png") + "\t"), std::string::npos) << urlLog;
    EXPECT_NE(urlLog.find(server.url("/a.html") + "\t"), std::string::npos) << urlLog;
}

TEST_F(ProgramTest, ExitStatusTellsAbortsAndUsageErrors)
{
    // Nothing listens on `closedPort()`, so the root cannot be fetched and the run ends with
    // `ExitRootFailed`.
    ProgramRun result = run({"-q", "http://127.0.0.1:" + std::to_string(closedPort()) + "/"});
    EXPECT_EQ(result.status, ExitRootFailed) << result.output;
    EXPECT_NE(result.output.find("Download aborted."), std::string::npos) << result.output;

    result = run({"-q"});
    EXPECT_EQ(result.status, ExitUsage);
    EXPECT_NE(result.output.find("usage: vorrabine"), std::string::npos) << result.output;

    // `startProgram` removed `DISPLAY`, so a run without "-q" has no way to show a window and ends
    // as a usage error.
    result = run({server.url("/")});
    EXPECT_EQ(result.status, ExitUsage) << "no display and no -q";

    // Q in capitals is not the command-line switch.
    result = run({"-Q", server.url("/")});
    EXPECT_EQ(result.status, ExitUsage);

    result = run({"--version"});
    EXPECT_EQ(result.status, ExitComplete);
    EXPECT_NE(result.output.find(std::string("Vorrabine ") + VORRABINE_VERSION), std::string::npos);
}

// A script tells a failed crawl from a good one by the exit status alone, and the log
// names the cause of every failure.
TEST_F(ProgramTest, ExitStatusTellsHowTheCrawlWent)
{
    httplib::Server& http = server.server();
    // `robots.txt` forbids everything under `/secret/`, which `guarded.html` links into.
    http.Get("/robots.txt", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("User-agent: *\nDisallow: /secret/\n", "text/plain");
    });
    // The locked page answers 401 with a Digest challenge, and no run here has credentials for it.
    http.Get("/locked.html", [](const httplib::Request&, httplib::Response& res) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Digest realm=\"locked\", nonce=\"1\"");
    });
    http.Get("/broken.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"(<html><body><a href="/gone.html">gone</a></body></html>)", "text/html");
    });
    http.Get("/guarded.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"(<html><body><a href="/secret/x.html">x</a></body></html>)", "text/html");
    });
    // The provider writes one byte every 200 ms for as long as the write succeeds, so the response
    // never ends and only the time limit stops the crawl.
    http.Get("/trickle.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/html", [](std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(200ms);
            return sink.write("x", 1);
        });
    });
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    // TLS spoken to a server that only speaks plain HTTP: the handshake fails.
    const std::string notTls = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
    const fs::path batch = work.path() / "batch.txt";
    // The first batch entry succeeds and the second is missing, and the whole run still ends as a
    // root failure.
    writeFile(batch, server.url("/") + "\n" + server.url("/missing.html") + "\n");
    const fs::path siteFolder = saveDir.path() / server.siteFolder();
    // Settings written here persist for the rest of the test, which is why the time-limit case,
    // the only one using them, comes last.
    RegistryStore registry;

    // Each case has a name for the trace, the command-line input, the expected exit status, a text
    // that must appear in the output, and an optional step run before the program.
    struct Case {
        const char* name;
        std::string input;
        int status;
        std::string logLine;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases = {
        {"every link saved", server.url("/"), ExitComplete, "Download complete", {}},
        {"a link refused by robots.txt",
         server.url("/guarded.html"),
         ExitComplete,
         "Access denied to /secret/x.html",
         {}},
        {"root not found",
         server.url("/missing.html"),
         ExitRootFailed,
         "Status: HTTP_STATUS_NOT_FOUND - " + server.url("/missing.html"),
         {}},
        {"root refused without credentials",
         server.url("/locked.html"),
         ExitRootFailed,
         "Status: HTTP_STATUS_DENIED - " + server.url("/locked.html"),
         {}},
        {"root server refuses connections", closed, ExitRootFailed, "Error downloading " + closed, {}},
        {"root TLS handshake fails", notTls, ExitRootFailed, "Error downloading " + notTls, {}},
        {"a link not found",
         server.url("/broken.html"),
         ExitLinksFailed,
         "Status: HTTP_STATUS_NOT_FOUND - " + server.url("/gone.html"),
         {}},
        {"a batch with a failed entry",
         batch.string(),
         ExitRootFailed,
         "Status: HTTP_STATUS_NOT_FOUND - " + server.url("/missing.html"),
         {}},
        {"save folder cannot be made", server.url("/"), ExitWriteFailed, "Failed to open output file for /",
         [&] { writeFile(siteFolder, "a file where the site's folder belongs"); }},
        {"disk full", server.url("/"), ExitWriteFailed,
         "Failed to write " + (siteFolder / "pic.png").string() + " (No space left on device).",
         [&] {
             // Writing to `/dev/full` always fails with `ENOSPC`, so the saved image hits "No
             // space left on device" through the symlink while the other files save normally.
             fs::create_directories(siteFolder);
             fs::create_symlink("/dev/full", siteFolder / "pic.png");
         }},
        {"time limit", server.url("/trickle.html"), ExitAborted, "Time limit exceeded.",
         [&] {
             // Turns the time-limit flag on, on top of the defaults, and sets the maximum total
             // time to 1, so that the trickling page is cut off.
             ASSERT_TRUE(registry.writeText(settings_value::Section, settings_value::Flags,
                                            FlagsToText(Settings::DefaultFlags | Settings::timeLimit)));
             ASSERT_TRUE(registry.writeNumber(settings_value::Section, settings_value::MaxTotalTime, 1));
         }},
    };
    // Each case starts without a site folder, so files, the blocking regular file or the symlink
    // from an earlier case never carry over; `prepare` runs after this removal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(siteFolder);
        if (c.prepare)
            c.prepare();
        const ProgramRun result = run({"-q", c.input});
        EXPECT_EQ(result.status, c.status) << result.output;
        EXPECT_NE(result.output.find(c.logLine), std::string::npos) << c.logLine << "\n" << result.output;
        // No failure in these cases may be retried, so "Retrying" must not appear in any output.
        EXPECT_EQ(result.output.find("Retrying"), std::string::npos) << "nothing here is retried\n" << result.output;
    }
}

// A command-line run is the small program alone: the window libraries are loaded only by
// the window program it hands other runs over to, found beside it and nowhere else.
// The system or a script ends a crawl with a signal: SIGTERM aborts it at once and SIGHUP
// stops it as Ctrl-C does. Either way the file being transferred stays a partial copy,
// named in the journal of partial copies, and the next run resumes it where it ended.
TEST_F(ProgramTest, SignalsEndTheCrawlAndTheNextRunResumesTheFile)
{
    // The file is 4 MiB with a repeating a–z pattern, so a resume at a wrong offset shows up as a
    // byte difference in the final comparison.
    constexpr std::size_t Size = std::size_t{4} * 1024 * 1024;
    const auto byteAt = [](std::size_t offset) { return static_cast<char>('a' + offset % 26); };
    // `slowly` is atomic because the server threads read it while the test thread sets it.
    std::atomic<bool> slowly{true};
    std::mutex rangesLock;
    // The handler runs on server threads, so `ranges` is read and written only under `rangesLock`.
    std::vector<std::string> ranges; // the Range header of every request that had one
    TestServer site;
    site.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"(<html><body><a href="big.bin">big</a></body></html>)", "text/html");
    });
    site.server().Get("/big.bin", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(rangesLock);
            if (req.has_header("Range"))
                ranges.push_back(req.get_header_value("Range"));
        }
        res.set_header("ETag", "\"v1\"");
        // About 160 KB a second while slow: the whole file would take 25 s.
        res.set_content_provider(Size, "application/octet-stream",
                                 [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     if (slowly)
                                         std::this_thread::sleep_for(100ms);
                                     // Blocks are at most 16 KiB, and each byte is computed from
                                     // its offset in the file, so a ranged response carries the
                                     // same bytes a full one would.
                                     std::string block(std::min<std::size_t>(length, 16 * 1024), 0);
                                     for (std::size_t i = 0; i < block.size(); ++i)
                                         block[i] = byteAt(offset + i);
                                     return sink.write(block.data(), block.size());
                                 });
    });
    site.start();
    const fs::path file = saveDir.path() / site.siteFolder() / "big.bin";
    // The journal of partial copies lies in the save folder itself, beside the site folder.
    const fs::path journal = saveDir.path() / "vorrabine_partial.txt";
    // Waits until the saved file holds more than `size` bytes.
    const auto grownPast = [&file](std::uintmax_t size) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        std::error_code error;
        while (std::chrono::steady_clock::now() < until) {
            if (fs::file_size(file, error) > size && !error)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };

    // The SIGHUP run resumes the partial file the SIGTERM run left, so `before` is that earlier
    // size and the file must grow past it before the second signal.
    for (const int signal : {SIGTERM, SIGHUP}) {
        const std::uintmax_t before = fs::exists(file) ? fs::file_size(file) : 0;
        const StartedProgram started = startProgram({"-q", site.url("/")}, work.path());
        ASSERT_NE(started.pid, 0);
        // Waiting for 64 KiB of new data makes the signal arrive in the middle of the transfer,
        // with about 25 s of transfer still ahead.
        ASSERT_TRUE(grownPast(before + 64 * 1024)) << readFile(started.outputFile);
        const auto sent = std::chrono::steady_clock::now();
        ::kill(started.pid, signal);
        const ProgramRun result = waitForProgram(started);
        // The rest of the file would take some 20 s more.
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 10s) << strsignal(signal);
        EXPECT_EQ(result.status, ExitAborted) << strsignal(signal) << "\n" << result.output;
        EXPECT_NE(result.output.find("Download aborted."), std::string::npos) << result.output;
        ASSERT_TRUE(fs::exists(file));
        // A smaller file shows the partial copy was kept rather than deleted or completed.
        EXPECT_LT(fs::file_size(file), Size);
        EXPECT_NE(readFile(journal).find("big.bin"), std::string::npos) << strsignal(signal);
    }

    // The final run is fast, and `kept` is the size the SIGHUP run left, which that run must
    // resume from.
    slowly = false;
    const std::uintmax_t kept = fs::file_size(file);
    const ProgramRun result = run({"-q", site.url("/")});
    EXPECT_EQ(result.status, ExitComplete) << result.output;
    std::string expected(Size, 0);
    for (std::size_t i = 0; i < Size; ++i)
        expected[i] = byteAt(i);
    // `EXPECT_TRUE` on `==` is used instead of `EXPECT_EQ`, so that a failure does not print two 4
    // MiB strings.
    EXPECT_TRUE(readFile(file) == expected) << "the resumed file differs from the site's";
    std::lock_guard lock(rangesLock);
    // Each later run asks for the rest of the file.
    ASSERT_EQ(ranges.size(), 2u) << ::testing::PrintToString(ranges);
    // The first run asked without a Range header, so there are exactly two ranged requests: the
    // SIGHUP run's, which must not start at 0, and the final run's, which starts at `kept`.
    EXPECT_TRUE(ranges[0].starts_with("bytes=") && ranges[0] != "bytes=0-") << ranges[0];
    EXPECT_EQ(ranges[1], "bytes=" + std::to_string(kept) + "-");
}

// The schedule is systemd's: a user timer and service for the profile, which systemd's own
// checker accepts, and which "off" removes again. A machine without a systemd user
// instance still gets the files, and the crontab line to use instead.
TEST_F(ProgramTest, ScheduledUpdatesAreSystemdUserTimers)
{
    // The space in the folder name and the space and "%" in the profile name exercise the naming
    // and quoting: the units are named "docs_100_", and `ExecStart` quotes both paths and doubles
    // "%" as systemd requires.
    const fs::path folder = work.path() / "my sites";
    fs::create_directories(folder);
    const fs::path profile = folder / "docs 100%.vorr";
    ProfileData data;
    data.rootUrl = server.url("/");
    ASSERT_TRUE(WriteProfileFile(profile.string(), data, DataProtection()));
    // A config home of its own, passed as `XDG_CONFIG_HOME`, puts the units under
    // `config/systemd/user`, away from the real user's units.
    const TempDir config;
    const std::vector<std::string> environment{"XDG_CONFIG_HOME=" + config.str()};
    const fs::path units = config.path() / "systemd/user";

    const ProgramRun daily = run({"--schedule", "daily", "--at", "04:30", profile.string()}, environment);
    // `ExitAborted` is accepted for a machine without a systemd user instance. The output must
    // then hold the crontab line, with minute 30 and hour 4 taken from "04:30".
    ASSERT_TRUE(daily.status == ExitComplete || daily.status == ExitAborted) << daily.output;
    if (daily.status == ExitAborted) {
        EXPECT_NE(daily.output.find("30 4 * * * '"), std::string::npos) << daily.output;
    }
    const std::string service = readFile(units / "vorrabine-update-docs_100_.service");
    const std::string timer = readFile(units / "vorrabine-update-docs_100_.timer");
    // The service runs the program called "vorrabine" in the same folder as the built program,
    // with "-q" and the profile path.
    EXPECT_NE(service.find("ExecStart=\"" + fs::path(VORRABINE_PROGRAM).parent_path().string() + "/vorrabine\" -q \""
                           + folder.string() + "/docs 100%%.vorr\""),
              std::string::npos)
        << service;
    EXPECT_NE(timer.find("OnCalendar=*-*-* 04:30:00\nPersistent=true"), std::string::npos) << timer;
    // Verification runs only where `systemd-analyze` is installed, with the same environment, so
    // it reads the same config home.
    if (fs::exists("/usr/bin/systemd-analyze")) {
        const ProgramRun verify = runProgram({"verify", (units / "vorrabine-update-docs_100_.timer").string()},
                                             work.path(), environment, "/usr/bin/systemd-analyze");
        EXPECT_EQ(verify.status, 0) << verify.output;
    }

    // Scheduling again replaces the schedule; off removes it.
    ASSERT_NE(run({"--schedule", "weekly", profile.string()}, environment).status, ExitUsage);
    // "weekly" without "--at" is expected to mean Monday at 03:00.
    EXPECT_NE(readFile(units / "vorrabine-update-docs_100_.timer").find("OnCalendar=Mon *-*-* 03:00:00"),
              std::string::npos);
    // Exactly two files remain: the new schedule replaced the daily timer and service instead of
    // adding a second pair.
    EXPECT_EQ(std::distance(fs::directory_iterator(units), fs::directory_iterator()), 2);
    const ProgramRun off = run({"--schedule", "off", profile.string()}, environment);
    EXPECT_EQ(off.status, ExitComplete) << off.output;
    EXPECT_FALSE(fs::exists(units / "vorrabine-update-docs_100_.timer"));
    EXPECT_FALSE(fs::exists(units / "vorrabine-update-docs_100_.service"));

    // Each of these is refused: an unknown period, an hour of 25, a missing profile, and no
    // profile at all.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--schedule", "hourly", profile.string()},
          std::vector<std::string>{"--schedule", "daily", "--at", "25:00", profile.string()},
          std::vector<std::string>{"--schedule", "daily", (folder / "missing.vorr").string()},
          std::vector<std::string>{"--schedule", "daily"}}) {
        EXPECT_EQ(run(bad, environment).status, ExitUsage) << bad[1];
    }
}

TEST_F(ProgramTest, AKilledCrawlLeavesEveryFinishedArchiveRecordReadable)
{
    constexpr std::size_t Size = std::size_t{4} * 1024 * 1024;
    TestServer site;
    std::atomic<bool> slowly{true};
    site.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"(<html><body><a href="a.html">a</a><img src="big.bin"></body></html>)", "text/html");
    });
    site.server().Get("/a.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>a</body></html>", "text/html");
    });
    // Takes some 25 s while slow: the kill comes in the middle of it.
    site.server().Get("/big.bin", [&slowly](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(Size, "application/octet-stream",
                                 [&slowly](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     if (slowly)
                                         std::this_thread::sleep_for(100ms);
                                     // Unlike the resume test, every byte here is 'b', so the
                                     // offset goes unused.
                                     const std::string block(std::min<std::size_t>(length, 16 * 1024), 'b');
                                     (void)offset;
                                     return sink.write(block.data(), block.size());
                                 });
    });
    site.start();
    const fs::path archive = work.path() / "killed.warc.gz";
    // Collects the paths of the response records read so far. Dropping the site URL minus its last
    // character keeps the leading slash, so "<site>/a.html" becomes "/a.html".
    const auto finished = [&archive, &site] {
        std::set<std::string> urls;
        for (const WarcRecordRead& record : ReadWarcFile(archive).records)
            if (record.field("WARC-Type") == "response")
                urls.insert(record.field("WARC-Target-URI").substr(site.url("/").size() - 1));
        return urls;
    };

    const StartedProgram started = startProgram({"-q", "--warc", archive.string(), site.url("/")}, work.path());
    ASSERT_NE(started.pid, 0);
    const fs::path big = saveDir.path() / site.siteFolder() / "big.bin";
    const auto until = std::chrono::steady_clock::now() + 20s;
    std::error_code error;
    // Polls until four responses are archived and `big.bin` holds 64 KiB, or 20 s pass. `SIGKILL`
    // then gives the program no chance to close the archive.
    while ((finished().size() < 4 || fs::file_size(big, error) < 64 * 1024) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ::kill(started.pid, SIGKILL);
    (void)waitForProgram(started);

    const WarcFileRead read = ReadWarcFile(archive);
    // Every record the reader returns must have a block digest that matches its block, so no
    // finished record was cut by the kill.
    for (const WarcRecordRead& record : read.records)
        EXPECT_EQ(record.field("WARC-Block-Digest"), Sha1Base32Of(record.block));
    // The root's sitemap is asked for once the root has been read.
    EXPECT_EQ(finished(), (std::set<std::string>{"/", "/a.html", "/robots.txt", "/sitemap.xml"}))
        << readFile(started.outputFile);
    EXPECT_FALSE(fs::exists(work.path() / "killed.cdxj")) << "the index is written when a crawl ends";

    // The next run starts a file of its own and leaves the killed one as it was.
    slowly = false;
    // The archive's size is taken before the next run, to show that run appends nothing to the
    // killed file and writes `killed-00001.warc.gz` instead.
    const std::uintmax_t killedSize = fs::file_size(archive);
    const ProgramRun again = run({"-q", "--warc", archive.string(), site.url("/")});
    EXPECT_EQ(again.status, ExitComplete) << again.output;
    EXPECT_EQ(fs::file_size(archive), killedSize);
    const WarcFileRead next = ReadWarcFile(work.path() / "killed-00001.warc.gz");
    // The new archive was closed by a normal end, so it must read without a torn record, and its
    // index is written beside it.
    EXPECT_FALSE(next.torn) << next.problem;
    EXPECT_FALSE(next.records.empty());
    EXPECT_TRUE(fs::exists(work.path() / "killed-00001.cdxj"));
}

// A site of twenty pages whose page 15 hangs while the test holds it, so that a crawl can
// be killed at that point.
class KilledCrawlSite {
public:
    static constexpr int Pages = 20;
    static constexpr int HeldPage = 15;

    // The handlers capture `this`, and the server starts in the constructor. `m_site` is declared
    // last, so it is destroyed before the lock, condition and maps its handlers use.
    KilledCrawlSite()
    {
        m_site.server().Get("/", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            std::string body = "<html><body>";
            for (int i = 1; i <= Pages; ++i)
                body += "<a href=\"p" + std::to_string(i) + ".html\">" + std::to_string(i) + "</a>";
            res.set_content(body + "</body></html>", "text/html");
        });
        // The held page is counted before it waits, then blocks until `release()` clears
        // `m_holding`, or for at most 30 s.
        m_site.server().Get(R"(/p(\d+)\.html)", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            if (req.path == pagePath(HeldPage)) {
                std::unique_lock lock(m_lock);
                m_released.wait_for(lock, 30s, [this] { return !m_holding; });
            }
            res.set_content("<html>" + req.path + "</html>", "text/html");
        });
        m_site.start();
    }
    // Releasing in the destructor lets a handler still waiting on the held page finish before the
    // server is destroyed.
    ~KilledCrawlSite() { release(); }

    static std::string pagePath(int page) { return "/p" + std::to_string(page) + ".html"; }
    std::string url() const { return m_site.url("/"); }
    std::string siteFolder() const { return m_site.siteFolder(); }

    // Waits until the held page has been asked for and every other page was served, then
    // as long again as the crawl state may take to reach the disk.
    bool waitForHeldPage()
    {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard lock(m_lock);
                // The root plus 20 pages make 21 requests in `m_order`; the held page counts as
                // soon as it is asked for, even though it has not been answered.
                if (m_order.size() == Pages + 1 && m_requests[pagePath(HeldPage)] == 1)
                    break;
            }
            std::this_thread::sleep_for(10ms);
        }
        // The 1.5 s pause comes after the loop in every case, including a time-out, to give the
        // crawl state time to reach disk before the kill.
        std::this_thread::sleep_for(1500ms);
        std::lock_guard lock(m_lock);
        return m_order.size() == Pages + 1;
    }

    void release()
    {
        std::lock_guard lock(m_lock);
        m_holding = false;
        m_released.notify_all();
    }

    // Requests per path since the last call.
    std::map<std::string, int> takeRequests()
    {
        std::lock_guard lock(m_lock);
        m_order.clear();
        return std::exchange(m_requests, {});
    }

private:
    void count(const std::string& path)
    {
        std::lock_guard lock(m_lock);
        ++m_requests[path];
        m_order.push_back(path);
    }

    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_holding = true;
    std::map<std::string, int> m_requests;
    std::vector<std::string> m_order;
    TestServer m_site;
};

TEST_F(ProgramTest, ACrawlKilledMidwayGoesOnWithOnlyWhatWasLeftOrStartsAfreshOnRequest)
{
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "--restart" : "-q");
        // Each pass uses a fresh save folder stored in the settings, so the state file from one
        // pass cannot reach the other.
        TempDir folder;
        StoreTestSettings(folder.str());
        KilledCrawlSite site;
        const StartedProgram started = startProgram({"-q", site.url()}, work.path());
        ASSERT_NE(started.pid, 0);
        ASSERT_TRUE(site.waitForHeldPage()) << readFile(started.outputFile);
        ::kill(started.pid, SIGKILL);
        (void)waitForProgram(started);
        // The site is released after the kill so the held handler can return. `takeRequests` then
        // drops the killed run's counts.
        site.release();
        (void)site.takeRequests();
        ASSERT_TRUE(fs::exists(folder.path() / "vorrabine_state"));

        std::vector<std::string> arguments{"-q", site.url()};
        if (restart)
            arguments.insert(arguments.begin(), "--restart");
        const ProgramRun result = run(arguments);
        ASSERT_EQ(result.status, ExitComplete) << result.output;
        // Without "--restart", only the page held at the kill is fetched again. With it, the root
        // and every page are fetched once; the held page was already given count 1.
        std::map<std::string, int> expected{{KilledCrawlSite::pagePath(KilledCrawlSite::HeldPage), 1}};
        if (restart) {
            expected["/"] = 1;
            for (int page = 1; page <= KilledCrawlSite::Pages; ++page)
                expected[KilledCrawlSite::pagePath(page)] = 1;
        }
        EXPECT_EQ(site.takeRequests(), expected) << result.output;
        for (int page = 1; page <= KilledCrawlSite::Pages; ++page)
            EXPECT_EQ(readFile(folder.path() / site.siteFolder() / ("p" + std::to_string(page) + ".html")),
                      "<html>" + KilledCrawlSite::pagePath(page) + "</html>");
        // The state file is gone once a crawl completes, so a further run would start from the
        // beginning.
        EXPECT_FALSE(fs::exists(folder.path() / "vorrabine_state")) << "the crawl has finished";
    }
    // Points the settings back at the fixture's save folder, which the loop replaced.
    StoreTestSettings(saveDir.str());
}

TEST_F(ProgramTest, OnlyRunsWithAWindowLoadTheWindowLibraries)
{
    // `LD_TRACE_LOADED_OBJECTS=1` makes the glibc loader list the shared libraries the program
    // needs and exit without running it, so the output is that list.
    const ProgramRun loaded = run({"-q", server.url("/")}, {"LD_TRACE_LOADED_OBJECTS=1"});
    EXPECT_NE(loaded.output.find("libQt6Core"), std::string::npos) << loaded.output;
    for (const char* library : {"libQt6Widgets", "libQt6Gui", "libQt6Multimedia", "libQt6Network", "libQt6DBus"})
        EXPECT_EQ(loaded.output.find(library), std::string::npos) << library;

    // A copy alone in its folder has no window program beside it. With a display and no "-q", it
    // must fail with `ExitAborted` and name the window program's path in its own folder.
    const fs::path alone = work.path() / "alone" / "vorrabine";
    fs::create_directories(alone.parent_path());
    fs::copy_file(VORRABINE_PROGRAM, alone);
    const ProgramRun result = runProgram({server.url("/")}, work.path(), {"DISPLAY=:99"}, alone.string());
    EXPECT_EQ(result.status, ExitAborted) << result.output;
    EXPECT_NE(result.output.find("cannot start " + (alone.parent_path() / "vorrabine-window").string()),
              std::string::npos)
        << result.output;
}

// The keyring's bus client is a module the command-line program loads only for a secret:
// the program links no D-Bus library, yet a profile whose password is sealed under a key
// kept in the desktop keyring is crawled with that password.
TEST_F(ProgramTest, AProfilePasswordSealedUnderAKeyringKeyReachesTheServer)
{
    test::KeyringPeer keyring;
    // An empty bus address means the peer could not start, and `failure()` gives the reason.
    ASSERT_FALSE(keyring.busAddress().empty()) << keyring.failure();
    const std::string credential = "dXBgxqofHMjvdA9g"; // user:keyring
    // Over plain HTTP the password answers only a scheme that does not show it.
    server.server().Get("/private.html", [](const httplib::Request& request, httplib::Response& response) {
        const std::string given = request.get_header_value("Authorization");
        // Any Digest header naming the user is accepted. Anything else, including no header, gets
        // a 401 with a Digest challenge.
        if (!given.starts_with("Digest ") || given.find("username=\"user\"") == std::string::npos) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Digest realm=\"private\", nonce=\"77aa\", qop=\"auth\"");
            return;
        }
        response.set_content("<html>private</html>", "text/html");
    });
    const fs::path profileFolder = work.path() / "private-sites";
    ProfileData profile;
    profile.rootUrl = server.url("/private.html");
    profile.settings.saveFolder = profileFolder.string();
    profile.settings.maxThreads = 1;
    profile.settings.credential = credential;
    const fs::path path = work.path() / "private.vorr";
    // The key location the program uses, with the keyring on the peer's bus.
    const DataProtection protection(DataProtection().keyFilePath(), keyring.busAddress());
    ASSERT_TRUE(WriteProfileFile(path.string(), profile, protection));
    // With the keyring reachable, no key file is written at the usual path.
    ASSERT_FALSE(fs::exists(protection.keyFilePath())) << "the key went into the keyring";
    const fs::path page = profileFolder / server.siteFolder() / "private.html";

    // Without the keyring the password cannot be opened, and the server turns the crawl away.
    ProgramRun result = run({"-q", path.string()}, {"DBUS_SESSION_BUS_ADDRESS="});
    EXPECT_FALSE(fs::exists(page)) << result.output;

    result = run({"-q", path.string()}, {"DBUS_SESSION_BUS_ADDRESS=" + keyring.busAddress()});
    ASSERT_EQ(result.status, ExitComplete) << result.output;
    EXPECT_EQ(readFile(page), "<html>private</html>") << result.output;
}

// A desktop session whose running instance takes nothing (as one that is busy with a
// download): a command-line run still does its own crawl and reports it.
TEST_F(ProgramTest, ACommandLineRunBesideARunningInstanceReportsItsOwnCrawl)
{
    // A display and Qt's offscreen platform make the program see a desktop session without a real
    // screen.
    const std::vector<std::string> desktop{"DISPLAY=:99", "QT_QPA_PLATFORM=offscreen"};
    ScopedRuntimeDir runtime; // the per-user socket folder, passed on to the program
    SingleInstance running;
    // The test holds the first instance, so the program finds itself second; `runBeside` collects
    // any hand-off until the program ends.
    ASSERT_EQ(running.start(""), SingleInstance::Role::First);
    std::vector<std::string> handedOver;
    const auto runBeside = [&](const std::vector<std::string>& arguments) {
        std::future<ProgramRun> program = std::async(std::launch::async, [&] { return run(arguments, desktop); });
        while (program.wait_for(0ms) != std::future_status::ready)
            if (std::optional<std::string> text = running.waitForHandOff(50))
                handedOver.push_back(*text);
        return program.get();
    };

    ProgramRun result = runBeside({"-q", "http://127.0.0.1:" + std::to_string(closedPort()) + "/"});
    EXPECT_EQ(result.status, ExitRootFailed) << result.output;
    EXPECT_NE(result.output.find("Download aborted."), std::string::npos) << result.output;

    result = runBeside({"-q", server.url("/")});
    EXPECT_EQ(result.status, ExitComplete) << result.output;
    EXPECT_TRUE(fs::exists(saved("pic.png")));
    // An empty list shows the program crawled by itself instead of handing its arguments to the
    // running instance.
    EXPECT_TRUE(handedOver.empty()) << handedOver.front();
}

// Under a German user's locale the log file's date is German, with or without a display,
// while sizes keep their point.
TEST_F(ProgramTest, OnlyTheLogDateFollowsTheUserLocale)
{
    // If the German locale is not installed, the test is skipped. The expected date is the current
    // date formatted with "%x" in that locale.
    locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    if (!german)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (locale-gen)";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[64];
    const std::size_t dateLength = strftime_l(date, sizeof date, "%x", &local, german);
    freelocale(german);
    ASSERT_GT(dateLength, 0u);

    const fs::path logFile = work.path() / "run.log";
    RegistryStore registry;
    // The log file is set in the stored settings, so that both runs write to the same file, which
    // is removed before each of them.
    ASSERT_TRUE(registry.writeText(settings_value::Section, settings_value::LogFile, logFile.string()));
    for (const bool display : {false, true}) {
        SCOPED_TRACE(display ? "display" : "no display");
        std::vector<std::string> environment{"LC_ALL=de_DE.UTF-8"};
        if (display) {
            environment.emplace_back("DISPLAY=:99");
            environment.emplace_back("QT_QPA_PLATFORM=offscreen");
        }
        fs::remove(logFile);
        const ProgramRun result = run({"-q", server.url("/")}, environment);
        ASSERT_EQ(result.status, ExitComplete) << result.output;
        // pic.png and the pages: a little under 2.2Kb in all.
        const std::regex summary(
            R"(, \d+\.\dKb downloaded in \d+(\.\d)?s\. Data transfer rate: \d+(\.\d)?[KMG]?b/sec\.)");
        EXPECT_TRUE(std::regex_search(result.output, summary)) << result.output;
        const std::string written = readFile(logFile);
        // The log must begin with the German date followed by a space.
        EXPECT_TRUE(written.starts_with(std::string(date, dateLength) + " ")) << date << "\n" << written;
    }
}

} // namespace
} // namespace vorrabine::test
