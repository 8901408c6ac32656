/*
 * Tests ConnectionEvents, which reacts to connection changes reported through NetworkState, using
 * a NetworkDouble whose shared State the test flips to make the connection go down or come back. A
 * drop during a crawl must be logged, abort the crawl and keep the unfetched links for the next
 * Go. A drop while idle clears working offline only once a document is attached. The last test
 * checks that the working-offline mark survives into a new NetworkState and that connectIfNeeded
 * succeeds when there is no modem.
 */
#include "app/connection_events.h"
#include "platform/network_state.h"
#include "tests/app/doc_fixture.h"
#include "tests/app/network_double.h"

namespace vorrabine::test {
namespace {

class ConnectionEventsTest : public DocFixture {
protected:
    // Shared by the double inside network and by any double a test makes later, so
    // NetworkDouble::set on it is seen by all of them.
    std::shared_ptr<NetworkDouble::State> state = std::make_shared<NetworkDouble::State>();
    NetworkState network{std::make_unique<NetworkDouble>(state)};
};

TEST_F(ConnectionEventsTest, ADropDuringACrawlStopsItAndKeepsTheRestForResuming)
{
    serve("/", R"(<html><body><a href="a.html">a</a> <a href="b.html">b</a> <a href="c.html">c</a></body></html>)");
    serve("/a.html", "<html>A</html>");
    serve("/c.html", "<html>C</html>");
    serveHeld("/b.html", "<html>B</html>");
    startServer();
    ConnectionEvents events(network);
    events.setDocument(&doc());
    // Changes seen by the monitor are passed to events, which logs them against the attached
    // document.
    network.startMonitor([&events](bool connected) { events.connectionChanged(connected); });
    EXPECT_TRUE(events.connected());
    // With one worker held in b.html, c.html is still queued when the connection drops.
    controller.settings().maxThreads = 1;
    ASSERT_TRUE(doc().startDownload(server.url("/")));
    waitUntilHeld();

    // The drop happens while b.html is held; the page is released afterwards so the crawl can wind
    // down and report its abort.
    NetworkDouble::set(*state, false);
    releaseHeld();
    EXPECT_FALSE(events.connected());
    EXPECT_TRUE(log.contains("Internet dial-up connection dropped.")) << log.dump();
    const CrawlEnd end = runToEnd();
    ASSERT_EQ(end.kind, CrawlEnd::Kind::Finished);
    EXPECT_EQ(end.outcome, CrawlOutcome::Aborted);
    EXPECT_EQ(requests("/c.html"), 0);
    EXPECT_EQ(controller.resumeListSize(), 1u) << "c.html waits for the next Go";

    // Reconnecting logs the opening; Go with the same root then resumes and fetches only c.html.
    NetworkDouble::set(*state, true);
    EXPECT_TRUE(log.contains("Internet dial-up connection opened.")) << log.dump();
    ASSERT_TRUE(doc().go(server.url("/")));
    ASSERT_EQ(runToEnd().outcome, CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(requests("/c.html"), 1);
}

TEST_F(ConnectionEventsTest, ADropWhileIdleEndsWorkingOfflineAndNothingIsLoggedWithoutADocument)
{
    // No document is attached yet, so the drop changes only the connected mark.
    ConnectionEvents events(network);
    NetworkDouble::set(*state, false);
    ASSERT_TRUE(network.setWorkingOffline(true));
    events.connectionChanged(false);
    EXPECT_FALSE(events.connected());
    EXPECT_TRUE(log.entries().empty()) << log.dump();
    EXPECT_TRUE(network.isWorkingOffline()) << "no document, nothing but the mark changes";

    // Once a document is attached, the same drop is logged, clears working offline and refreshes
    // the caption, which no longer carries the offline mark.
    events.setDocument(&doc());
    events.connectionChanged(false);
    EXPECT_TRUE(log.contains("Internet dial-up connection dropped.")) << log.dump();
    EXPECT_FALSE(network.isWorkingOffline());
    EXPECT_EQ(listener.captions.back(), "No URL Selected - Vorrabine");
}

TEST_F(ConnectionEventsTest, TheOfflineMarkOutlivesTheProgramAndNothingIsEverDialled)
{
    EXPECT_FALSE(network.isWorkingOffline());
    ASSERT_TRUE(network.setWorkingOffline(true));
    {
        // A second NetworkState over the same State reads the mark set through the first, so the
        // mark is kept outside the NetworkState object.
        NetworkState later(std::make_unique<NetworkDouble>(state));
        EXPECT_TRUE(later.isWorkingOffline());
        EXPECT_TRUE(later.connectIfNeeded());
        NetworkDouble::set(*state, false);
        // The reported state has neither a connection nor the modem flag, so connectIfNeeded has
        // nothing to dial and still returns true.
        const ConnectedState connected = later.connectedState();
        EXPECT_FALSE(connected.connected);
        EXPECT_EQ(connected.flags & ConnectedState::ModemConnection, 0u);
        EXPECT_TRUE(later.connectIfNeeded()) << "no modem: a crawl starts and fails on its own";
        // Clearing the mark through later is seen by network once later is gone.
        ASSERT_TRUE(later.setWorkingOffline(false));
    }
    EXPECT_FALSE(network.isWorkingOffline());
}

} // namespace
} // namespace vorrabine::test
