/*
 * Tests CVorrabineDoc against the fixture's local server: new documents, starting, resuming and
 * restarting crawls, the question before a download is cleared, refusing text that is no http or
 * https URL, the caption and offline mark, closing during a download, exit codes in command-line
 * mode, and the URL history kept in the settings store. It also tests the free functions
 * DocumentTitle, WindowCaption, ProposedProfileFileName and SameRootUrl with tables of inputs and
 * expected results. Most tests follow one order: serve pages, start the server, start a crawl
 * through the document, then wait with runToEnd.
 */
#include "tests/app/doc_fixture.h"

#include "app/document_title.h"
#include "app/exit_codes.h"
#include "platform/registry_store.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A root page with two links, so a finished crawl gives the root two children and fetches each
// page once.
constexpr const char* Home = R"(<html><body><a href="a.html">a</a> <a href="b.html">b</a></body></html>)";

class DocumentTest : public DocFixture {
protected:
    // Serves the root and both linked pages, then starts the server; tests that need a held page
    // build their own site.
    void serveSite()
    {
        serve("/", Home);
        serve("/a.html", "<html>A</html>");
        serve("/b.html", "<html>B</html>");
        startServer();
    }
};

TEST_F(DocumentTest, NewDocumentLoadsTheStoredSettingsWithAnEmptyRoot)
{
    doc();
    // The save folder and zero worker pause are the values StoreTestSettings wrote in SetUp.
    EXPECT_EQ(controller.settings().saveFolder, saveDir.str());
    EXPECT_EQ(controller.settings().workerPause, 0u);
    EXPECT_EQ(controller.tree().root().url(), "");
    EXPECT_EQ(doc().title(), "No URL Selected");
    ASSERT_FALSE(listener.captions.empty());
    EXPECT_EQ(listener.captions.back(), "No URL Selected - Vorrabine");
}

TEST_F(DocumentTest, GoingAgainWithTheSameRootFindsNothingToDoAndANewRootStartsAfresh)
{
    serveSite();
    ASSERT_TRUE(doc().startDownload(server.url("/")));
    EXPECT_TRUE(doc().downloading());
    CrawlEnd end = runToEnd();
    ASSERT_EQ(end.kind, CrawlEnd::Kind::Finished) << log.dump();
    EXPECT_EQ(end.outcome, CrawlOutcome::Complete);
    EXPECT_FALSE(doc().downloading());
    EXPECT_FALSE(end.exitCode) << "only command-line mode ends the program";
    EXPECT_TRUE(fs::exists(savedPath("b.html")));
    ASSERT_EQ(requests("/"), 1);
    const std::size_t children = controller.tree().root().childCount();
    ASSERT_EQ(children, 2u);

    // The same root, written with other letter case and an explicit port: the tree
    // stays and nothing is left to fetch.
    std::string sameRoot = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    // startDownload returns false when the root matches and the tree has nothing left to fetch,
    // and logs the reason instead of starting.
    EXPECT_FALSE(doc().startDownload(sameRoot));
    EXPECT_TRUE(log.contains("Nothing to do! (perhaps no links matched the filter criteria?)")) << log.dump();
    EXPECT_FALSE(doc().downloading());
    EXPECT_EQ(controller.tree().root().childCount(), children);
    EXPECT_EQ(requests("/"), 1);

    // Another root empties the tree and starts at it.
    ASSERT_TRUE(doc().startDownload(server.url("/a.html")));
    ASSERT_EQ(runToEnd().kind, CrawlEnd::Kind::Finished);
    EXPECT_EQ(controller.tree().root().url(), server.url("/a.html"));
    EXPECT_EQ(controller.tree().root().childCount(), 0u);
    // Two, because a.html was fetched once as a child in the first crawl and again as the new
    // root.
    EXPECT_EQ(requests("/a.html"), 2);
}

TEST_F(DocumentTest, AStoppedCrawlResumesWithTheSameRootAndRestartsAfterClearLinks)
{
    serve("/", R"(<html><body><a href="a.html">a</a> <a href="b.html">b</a> <a href="c.html">c</a></body></html>)");
    serve("/a.html", "<html>A</html>");
    serve("/c.html", "<html>C</html>");
    serveHeld("/b.html", "<html>B</html>");
    startServer();
    doc();
    // Set after doc() has loaded the stored settings, which would otherwise replace this value
    // with the stored thread count.
    controller.settings().maxThreads = 1;
    ASSERT_TRUE(doc().startDownload(server.url("/")));
    // The one worker is held in b.html; the stop moves c.html to the resume list.
    waitUntilHeld();
    doc().stopDownload();
    releaseHeld();
    CrawlEnd end = runToEnd();
    ASSERT_EQ(end.kind, CrawlEnd::Kind::Finished);
    EXPECT_EQ(end.outcome, CrawlOutcome::Aborted);
    EXPECT_TRUE(log.contains("Download aborted.")) << log.dump();
    EXPECT_EQ(requests("/c.html"), 0);
    ASSERT_EQ(controller.resumeListSize(), 1u);

    // Go with the same root resumes from the resume list instead of starting over.
    ASSERT_TRUE(doc().go(server.url("/")));
    ASSERT_EQ(runToEnd().outcome, CrawlOutcome::Complete) << log.dump();
    EXPECT_TRUE(log.contains("Resuming download.")) << log.dump();
    EXPECT_EQ(requests("/"), 1) << "resuming does not fetch the root again";
    EXPECT_EQ(requests("/c.html"), 1);
    EXPECT_EQ(controller.resumeListSize(), 0u);

    // Clear Links: the same URL set as root again starts afresh.
    ASSERT_TRUE(doc().setRoot(server.url("/"), false));
    EXPECT_EQ(controller.tree().root().childCount(), 0u);
    ASSERT_TRUE(doc().go(server.url("/")));
    ASSERT_EQ(runToEnd().outcome, CrawlOutcome::Complete);
    EXPECT_EQ(requests("/"), 2);
}

// The question comes only when there is a download to clear: not on the empty start-up
// root, nor on a root never fetched; after a crawl, and then No changes nothing.
TEST_F(DocumentTest, SetRootAsksOnlyWhenThereIsADownloadToClear)
{
    serveSite();
    prompt.answer = MessagePrompt::Button::No;
    // The answer is No, so any question would refuse the root; both calls succeed because the
    // start-up root is empty and first.example was never fetched.
    EXPECT_TRUE(doc().setRoot("http://first.example/", true));
    EXPECT_TRUE(doc().setRoot(server.url("/"), true));
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_EQ(doc().title(), "127.0.0.1:" + std::to_string(server.port()) + "/");

    ASSERT_TRUE(doc().go(server.url("/")));
    ASSERT_EQ(runToEnd().outcome, CrawlOutcome::Complete);
    ASSERT_TRUE(doc().hasDownload());
    // After a crawl, No refuses the change: setRoot returns false and the tree keeps its two
    // children.
    EXPECT_FALSE(doc().setRoot("http://first.example/", true));
    ASSERT_EQ(prompt.questions.size(), 1u);
    EXPECT_EQ(prompt.questions[0], "This will clear the current download. Are you sure?");
    EXPECT_EQ(controller.tree().root().url(), server.url("/"));
    EXPECT_EQ(controller.tree().root().childCount(), 2u);

    prompt.answer = MessagePrompt::Button::Yes;
    EXPECT_TRUE(doc().setRoot("http://first.example/", true));
    EXPECT_EQ(prompt.questions.size(), 2u);
    EXPECT_FALSE(doc().hasDownload());
    EXPECT_EQ(controller.tree().root().info(), "") << "nothing of the last root's fetch stays";

    EXPECT_TRUE(doc().setRoot("second.example/x", false)) << "no question without ask";
    EXPECT_EQ(prompt.questions.size(), 2u);
    EXPECT_EQ(controller.tree().root().url(), "http://second.example/x");

    // A mailto address is refused and the root stays.
    EXPECT_FALSE(doc().setRoot("mailto:someone@example.com", false));
    EXPECT_EQ(doc().title(), "second.example/x") << "a refused URL leaves the title";
}

// An address that is not one is refused with the reason, in the log and a message.
TEST_F(DocumentTest, GoExplainsWhyATextIsNotAUrl)
{
    const struct {
        const char* typed;
        const char* reason;
    } cases[] = {
        {"htp:/x", "\"htp:/x\" is not a URL: only http and https addresses can be downloaded, not htp."},
        {"ftp://files.example/",
         "\"ftp://files.example/\" is not a URL: only http and https addresses can be downloaded, not ftp."},
        {"http:/", "\"http:/\" is not a URL: it names no server (a URL looks like https://example.com/)."},
        {"", "No address to download: type one such as https://example.com/ in the URL box."},
    };
    // Each reason is logged and shown as the prompt's only message, and no download starts.
    for (const auto& c : cases) {
        prompt.questions.clear();
        EXPECT_FALSE(doc().go(c.typed)) << c.typed;
        EXPECT_TRUE(log.contains(c.reason)) << log.dump();
        EXPECT_EQ(prompt.questions, std::vector<std::string>{c.reason});
        EXPECT_FALSE(doc().downloading());
    }
}

// One row for DocumentTitle: the root, the offline flag and the expected title.
struct TitleCase {
    const char* rootUrl;
    bool offline;
    const char* title;
};

TEST(DocumentTitleTest, StripsTheSchemesCaseSensitivelyAndMarksOffline)
{
    const TitleCase cases[] = {
        {"http://example.com/a", false, "example.com/a"},
        {"https://example.com/", false, "example.com/"},
        {"HTTP://example.com/", false, "HTTP://example.com/"},
        {"http://https://x/", false, "x/"},
        {"", false, "No URL Selected"},
        {"http://", false, "No URL Selected"},
        {"http://example.com/", true, "example.com/ - [Working Offline]"},
        {"", true, "No URL Selected - [Working Offline]"},
    };
    for (const TitleCase& c : cases)
        EXPECT_EQ(DocumentTitle(c.rootUrl, c.offline), c.title) << c.rootUrl;
    EXPECT_EQ(WindowCaption("example.com/"), "example.com/ - Vorrabine");
    // The proposed name keeps only the host: the path, the port after a colon and anything after a
    // backslash are dropped before .vorr is added.
    EXPECT_EQ(ProposedProfileFileName("example.com/docs/"), "example.com.vorr");
    EXPECT_EQ(ProposedProfileFileName("127.0.0.1:8080/"), "127.0.0.1.vorr");
    EXPECT_EQ(ProposedProfileFileName("a\\b"), "a.vorr");
}

TEST(DocumentTitleTest, SameRootComparesSchemeAndHostWithoutLetterCaseAndPathExactly)
{
    struct Case {
        const char* text;
        const char* root;
        bool same;
    };
    // Scheme and host compare without letter case, and under http an explicit port 80 equals no
    // port; path and query compare exactly, a differing scheme or port is never the same, and two
    // empty texts are.
    const Case cases[] = {
        {"HTTP://EXAMPLE.com/Index.html", "http://example.com:80/Index.html", true},
        {"http://example.com/Index.html", "http://example.com/index.html", false},
        {"http://example.com/Docs/", "http://example.com/docs/", false},
        {"http://example.com/a?Q=1", "http://example.com/a?q=1", false},
        {"https://example.com:80/", "http://example.com/", false},
        {"http://example.com:8080/", "http://example.com/", false},
        {"http://example.com/a", "http://example.com/b", false},
        {"", "http://example.com/", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameRootUrl(c.text, c.root), c.same) << c.text << " / " << c.root;
}

TEST_F(DocumentTest, TheCaptionFollowsTheRootAndTheOfflineState)
{
    // The offline hook is read only when the title is made, so a change needs updateTitle before
    // the caption shows it.
    bool offline = false;
    DocumentHooks withOffline = hooks();
    withOffline.workingOffline = [&offline] { return offline; };
    // Built by hand rather than through doc(), because the hooks need workingOffline set.
    document = std::make_unique<CVorrabineDoc>(controller, filter, std::move(withOffline));
    document->newDocument();
    ASSERT_TRUE(document->setRoot("https://example.com/docs/", false));
    EXPECT_EQ(listener.captions.back(), "example.com/docs/ - Vorrabine");
    offline = true;
    document->updateTitle();
    EXPECT_EQ(listener.captions.back(), "example.com/docs/ - [Working Offline] - Vorrabine");
}

TEST_F(DocumentTest, CloseWhileDownloadingAsksAndYesStopsTheDownload)
{
    std::atomic<bool> release{false};
    // The root's answer waits for release, so the download is still running when canClose is
    // asked.
    server.server().Get("/", [&release](const httplib::Request&, httplib::Response& res) {
        while (!release.load())
            std::this_thread::sleep_for(5ms);
        res.set_content("<html></html>", "text/html");
    });
    startServer();
    EXPECT_TRUE(doc().canClose()) << "nothing runs: no question";
    EXPECT_TRUE(prompt.questions.empty());

    ASSERT_TRUE(doc().startDownload(server.url("/")));
    prompt.answer = MessagePrompt::Button::No;
    // No keeps the download running and the document open.
    EXPECT_FALSE(doc().canClose());
    ASSERT_EQ(prompt.questions.size(), 1u);
    EXPECT_EQ(prompt.questions[0],
              "Cannot close whilst a download is in progress.\n\nWould you like to end the current download?");
    EXPECT_TRUE(doc().downloading());
    EXPECT_EQ(controller.stopState(), StopState::Running);

    prompt.answer = MessagePrompt::Button::Yes;
    // Releasing from another thread after 100 ms lets the blocked answer finish while canClose,
    // answered Yes, stops the crawl.
    std::thread releaser([&release] {
        std::this_thread::sleep_for(100ms);
        release = true;
    });
    EXPECT_TRUE(doc().canClose());
    releaser.join();
    EXPECT_FALSE(controller.running());
    // The stopped crawl still sends its end notification, and the notification reports Aborted.
    EXPECT_EQ(runToEnd().outcome, CrawlOutcome::Aborted);
}

TEST_F(DocumentTest, CommandLineModeGivesTheExitStatusOfTheCrawl)
{
    // Set before the first doc() call so the document is made in command-line mode.
    commandLineMode = true;
    serveSite();
    ASSERT_TRUE(doc().startDownload(server.url("/")));
    CrawlEnd end = runToEnd();
    ASSERT_TRUE(end.exitCode);
    // A complete crawl gives ExitComplete and one end action with aborted false.
    EXPECT_EQ(*end.exitCode, ExitComplete);
    ASSERT_EQ(endActions.runs.size(), 1u);
    EXPECT_FALSE(endActions.runs[0]);

    // A root on closedPort() cannot be fetched; it gives ExitRootFailed, and its end action runs
    // as aborted.
    ASSERT_TRUE(doc().startDownload("http://127.0.0.1:" + std::to_string(closedPort()) + "/"));
    end = runToEnd();
    ASSERT_TRUE(end.exitCode);
    EXPECT_EQ(*end.exitCode, ExitRootFailed) << "a root that cannot be reached is no user's stop";
    EXPECT_TRUE(endActions.runs.back());
}

TEST_F(DocumentTest, UrlHistoryKeepsItsOrderAcrossDocumentsAndClearingDeletesIt)
{
    constexpr int Entries = 12;
    for (int i = 0; i < Entries; ++i)
        ASSERT_TRUE(doc().commitUrlHistory("http://h" + std::to_string(i) + ".example/"));
    // Equality ignores letter case, so the new spelling replaces h3 and goes to the top while the
    // list stays at twelve.
    ASSERT_TRUE(doc().commitUrlHistory("HTTP://H3.example/")) << "an equal entry moves to the top";

    // A second document over the same store reads the history back in saved order, newest first.
    CVorrabineDoc other(controller, filter, hooks());
    other.loadUrlHistory();
    const auto& entries = other.urlHistory().entries();
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(Entries));
    EXPECT_EQ(entries[0], "HTTP://H3.example/");
    EXPECT_EQ(entries[1], "http://h11.example/");
    EXPECT_EQ(entries[11], "http://h0.example/");

    // Clearing deletes the values from the store's URL History section, so a third document loads
    // nothing.
    ASSERT_TRUE(other.clearUrlHistory());
    EXPECT_TRUE(RegistryStore().listValues("URL History").empty());
    CVorrabineDoc third(controller, filter, hooks());
    third.loadUrlHistory();
    EXPECT_TRUE(third.urlHistory().entries().empty());
}

} // namespace
} // namespace vorrabine::test
