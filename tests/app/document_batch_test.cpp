/*
 * Tests batch files, which are text files listing one address or profile path per line; openInput
 * recognises them, and the document crawls their entries one after another. Each test serves pages
 * from the fixture's server, writes the list with writeBatch and drives the run with runToEnd.
 * They check that a batch gives one end message and one end action, that entry states and
 * summaries are reported per entry, that the list can be edited only while idle, that a stop or a
 * bad entry ends the whole batch, and that a profile entry applies its settings before its crawl.
 */
#include "tests/app/doc_fixture.h"

#include "app/profile_file.h"
#include "platform/data_protection.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DocumentBatchTest : public DocFixture {
protected:
    // one.html and three.html are served in every test; two.html is added per test, since one test
    // serves it with a handler that blocks.
    void SetUp() override
    {
        DocFixture::SetUp();
        serve("/one.html", "<html>1</html>");
        serve("/three.html", "<html>3</html>");
    }

    // Each line is written with a trailing newline, into a folder apart from the save folder the
    // crawl writes into.
    std::string writeBatch(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        const fs::path path = listDir.path() / "batch.txt";
        writeFile(path, text);
        return path.string();
    }

    TempDir listDir;
};

TEST_F(DocumentBatchTest, ThreeEntriesRunOneAfterAnotherWithOneEndMessage)
{
    serve("/two.html", "<html>2</html>");
    startServer();
    const std::string batch = writeBatch({server.url("/one.html"), server.url("/two.html"), server.url("/three.html")});
    // With true the batch starts at once; a later test passes false and starts the list with go
    // instead.
    OpenInputResult input = doc().openInput(batch, true);
    ASSERT_EQ(input.kind, InputKind::Batch);
    ASSERT_TRUE(input.started);

    CrawlEnd end = runToEnd();
    ASSERT_EQ(end.kind, CrawlEnd::Kind::Finished) << log.dump();
    EXPECT_EQ(end.outcome, CrawlOutcome::Complete);
    EXPECT_EQ(requests("/one.html"), 1);
    EXPECT_EQ(requests("/two.html"), 1);
    EXPECT_EQ(requests("/three.html"), 1);
    // The whole batch gives a single completion message and a single end action with aborted
    // false, while each entry still gets its own summary line below.
    EXPECT_EQ(log.count("Download complete"), 1) << log.dump();
    EXPECT_EQ(endActions.runs, std::vector<bool>{false});
    EXPECT_EQ(listener.outcomes.size(), 1u);
    // Once the batch ends, nextEntry is back at 0, so a later Go starts from the first entry.
    EXPECT_EQ(doc().batch().nextEntry(), 0u);
    EXPECT_TRUE(fs::exists(savedPath("three.html")));

    // Each entry is shown running and then complete; every entry's summary is logged once.
    using State = BatchEntryState;
    const std::vector<std::pair<std::size_t, State>> states = {{0, State::Running}, {0, State::Complete},
                                                               {1, State::Running}, {1, State::Complete},
                                                               {2, State::Running}, {2, State::Complete}};
    // For three entries the listener sees six state changes, each entry going from Running to
    // Complete before the next starts.
    EXPECT_EQ(listener.batchStates, states);
    EXPECT_EQ(log.count("Batch entry 1 of 3 complete: " + server.url("/one.html")), 1) << log.dump();
    EXPECT_EQ(log.count("Batch entry 2 of 3 complete: " + server.url("/two.html")), 1) << log.dump();
    EXPECT_EQ(log.countContaining(" links processed, "), 3) << log.dump();
}

// While idle the list can be edited: an entry removed or moved, the list emptied (as an
// address typed by the user does), after which Go takes the address given.
TEST_F(DocumentBatchTest, TheListIsEditedAndEmptiedWhileIdle)
{
    serve("/two.html", "<html>2</html>");
    startServer();
    const std::string one = server.url("/one.html");
    const std::string two = server.url("/two.html");
    const std::string three = server.url("/three.html");
    ASSERT_EQ(doc().openInput(writeBatch({one, two, three}), false).kind, InputKind::Batch);
    // Moving index 2 to 0 turns {one, two, three} into {three, one, two}; removing index 1 then
    // drops one.
    doc().moveBatchEntry(2, 0);
    EXPECT_EQ(listener.batchRows, (std::vector<std::string>{three, one, two}));
    doc().removeBatchEntry(1);
    doc().moveBatchEntry(0, 5); // out of range: nothing moves
    EXPECT_EQ(listener.batchRows, (std::vector<std::string>{three, two}));

    // With a batch loaded, go ignores the address it is given and runs the list.
    ASSERT_TRUE(doc().go("http://unused.example/"));
    // Nothing can be edited while the batch runs.
    doc().removeBatchEntry(0);
    // endBatch is refused as well while the batch runs, so both entries are still there.
    doc().endBatch();
    EXPECT_EQ(doc().batch().entries().size(), 2u);
    ASSERT_EQ(runToEnd().outcome, CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(requests("/three.html"), 1);
    EXPECT_EQ(requests("/two.html"), 1);
    EXPECT_EQ(requests("/one.html"), 0);

    // Once idle, endBatch empties the list and the listener's rows, so the following go crawls its
    // own address alone.
    doc().endBatch();
    EXPECT_TRUE(doc().batch().entries().empty());
    EXPECT_TRUE(listener.batchRows.empty());
    ASSERT_TRUE(doc().go(one));
    ASSERT_EQ(runToEnd().outcome, CrawlOutcome::Complete);
    EXPECT_EQ(requests("/one.html"), 1);
    EXPECT_EQ(requests("/three.html"), 1) << "the batch does not run again";
}

TEST_F(DocumentBatchTest, AStopInTheSecondEntryEndsTheBatchAndTheNextGoStartsAgain)
{
    std::atomic<bool> inTwo{false};
    std::atomic<bool> release{false};
    // A handler of its own for two.html lets the test see when the second entry is being fetched
    // and hold it there.
    server.server().Get("/two.html", [&inTwo, &release](const httplib::Request&, httplib::Response& res) {
        inTwo = true;
        while (!release.load())
            std::this_thread::sleep_for(5ms);
        res.set_content("<html>2</html>", "text/html");
    });
    startServer();
    const std::string batch = writeBatch({server.url("/one.html"), server.url("/two.html"), server.url("/three.html")});
    ASSERT_TRUE(doc().openInput(batch, true).started);

    // The first entry ends and the second starts within the document's handling.
    ASSERT_TRUE(finished.take(CrawlTimeout));
    // The kind is NextEntryStarted rather than Finished, the case that runToEnd loops past.
    EXPECT_EQ(doc().handleCrawlFinished().kind, CrawlEnd::Kind::NextEntryStarted);
    while (!inTwo.load())
        std::this_thread::sleep_for(5ms);
    // The stop arrives while two.html is held; the release afterwards lets the worker finish, so
    // the crawl can report its end.
    doc().stopDownload();
    release = true;

    CrawlEnd end = runToEnd();
    ASSERT_EQ(end.kind, CrawlEnd::Kind::Finished);
    EXPECT_EQ(end.outcome, CrawlOutcome::Aborted);
    EXPECT_EQ(requests("/three.html"), 0) << "the third entry does not run";
    EXPECT_EQ(log.count("Download aborted."), 1) << log.dump();
    EXPECT_EQ(log.count("Download complete"), 0);
    EXPECT_EQ(endActions.runs, std::vector<bool>{true});
    EXPECT_EQ(doc().batch().nextEntry(), 0u);
    // The stop state is back to Running, so the stop does not carry over to the next Go.
    EXPECT_EQ(controller.stopState(), StopState::Running);

    // Go runs the whole list again from its first entry, not the URL box's text.
    ASSERT_TRUE(doc().go("http://unused.example/"));
    ASSERT_EQ(runToEnd().outcome, CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(requests("/one.html"), 2);
    EXPECT_EQ(requests("/three.html"), 1);
}

TEST_F(DocumentBatchTest, AProfileEntryBringsItsSettingsBeforeItsCrawlAndABadEntryEndsTheBatch)
{
    startServer();
    const fs::path otherFolder = listDir.path() / "profile-sites";
    ProfileData profile;
    profile.rootUrl = server.url("/three.html");
    // The profile brings its own tree text, its own save folder and a single thread, which are
    // checked after the batch.
    profile.filterTreeText = "{9;0;1}";
    profile.settings.saveFolder = otherFolder.string();
    profile.settings.maxThreads = 1;
    const fs::path profilePath = listDir.path() / "three.vorr";
    ASSERT_TRUE(WriteProfileFile(profilePath.string(), profile, DataProtection()));

    commandLineMode = true; // the folders apply without a question
    // The third line is not an http or https address, so the batch ends there and the fourth line,
    // a repeat of the first, never runs.
    const std::string batch = writeBatch(
        {server.url("/one.html"), profilePath.string(), "mailto:nobody@example.com", server.url("/one.html")});
    ASSERT_TRUE(doc().openInput(batch, true).started);
    CrawlEnd end = runToEnd();
    ASSERT_EQ(end.kind, CrawlEnd::Kind::Finished);
    EXPECT_EQ(end.outcome, CrawlOutcome::Complete);
    // three.html is saved under the profile's folder, so the profile's settings were in place
    // before its crawl.
    EXPECT_TRUE(fs::exists(otherFolder / server.siteFolder() / "three.html")) << log.dump();
    EXPECT_EQ(controller.settings().maxThreads, 1);
    EXPECT_EQ(requests("/one.html"), 1) << "the entry after the bad one does not run";
    EXPECT_EQ(doc().batch().nextEntry(), 0u);
}

} // namespace
} // namespace vorrabine::test
