/*
 * Crawls a local site with hand-off to GetRight turned on for binaries over a 10 KB threshold. The
 * fixture's SetUp sets the GetRight flags, the threshold and an install directory. It then serves
 * four objects: one file just over the threshold, one well over it, one exactly at it, and a large
 * page. A message window opened under GetRight's monitor title stands in for GetRight. On each
 * hand-off message it reads the queued URL and folder from the current-user store. The first test
 * checks which objects are handed off and which the crawl reads itself; the second opens no such
 * window and expects everything read here and nothing queued.
 */
#include "tests/crawl/crawl_fixture.h"

#include "output/getright_handoff.h"
#include "platform/window_messaging.h"

#include <algorithm>
#include <filesystem>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;
namespace g = getright;

constexpr std::uint32_t ThresholdKb = 10;
// In bytes, 10 * 1024 = 10240: big.zip is 10241 bytes, new.zip 30720 and exact.zip exactly 10240.
constexpr std::size_t Threshold = ThresholdKb * 1024;

// The site: one binary just over the threshold, one exactly at it, and a large page.
constexpr const char* Home =
    R"(<html><body><a href="big.zip">big</a> <a href="new.zip">new</a> <a href="exact.zip">exact</a> )"
    R"(<a href="page.html">page</a></body></html>)";

class CrawlGetRight : public CrawlFixture {
protected:
    void SetUp() override
    {
        CrawlFixture::SetUp();
        Settings& settings = controller.settings();
        settings.setFlag(Settings::useGetRight, true);
        settings.setFlag(Settings::getRightBinaryOnly, true);
        settings.setFlag(Settings::getRightOwnFolder, false);
        settings.getRightThreshold = ThresholdKb;
        controller.setGetRight(handOff);
        // Records a GetRight install directory in the local machine store; the assertion fails the
        // test if that write does not succeed.
        RegistryStore machine(Hive::LocalMachine, g::InstallKey);
        ASSERT_TRUE(machine.writeText(g::InstallSection, g::InstallDir, "/opt/getright"));

        serve("/", Home);
        serve("/big.zip", std::string(Threshold + 1, 'z'), "application/zip");
        serve("/new.zip", std::string(Threshold * 3, 'n'), "application/zip");
        serve("/exact.zip", std::string(Threshold, 'e'), "application/zip");
        serve("/page.html", "<html><body>" + std::string(Threshold * 2, 'p') + "</body></html>");
    }

    ScopedRuntimeDir runtime;
    GetRightHandOff handOff;
};

TEST_F(CrawlGetRight, LargeBinaryGoesToGetRightAndEverythingElseIsReadHere)
{
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> queued; // URL, folder
    // Each hand-off message is answered by reading back the URL and folder just written to the
    // current-user store; queued is only touched under lock, since the callback and the test both
    // use it.
    MessageWindow monitor(std::string(g::MonitorTitle), [&](std::uint32_t message, std::uint32_t, std::uint32_t) {
        if (message == g::HandOffMessage) {
            const RegistryStore user(Hive::CurrentUser, g::UserKey);
            const std::lock_guard guard(lock);
            queued.emplace_back(user.readText(g::FileQueue, g::FromNetscape), user.readText(g::Config, g::DefaultDir));
        }
        return 0u;
    });
    ASSERT_TRUE(monitor.isOpen());
    // An older copy is left alone: GetRight, not this crawl, replaces it.
    writeFile(savedPath("big.zip"), "older copy");

    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();

    // Sorting by URL makes the check independent of which worker handed off first; big.zip sorts
    // before new.zip.
    std::sort(queued.begin(), queued.end());
    ASSERT_EQ(queued.size(), 2u) << log.dump();
    EXPECT_EQ(queued[0].first, server.url("/big.zip"));
    EXPECT_EQ(queued[1].first, server.url("/new.zip"));
    // With getRightOwnFolder off, the folder handed over is the site's save folder, savedPath("").
    EXPECT_EQ(queued[0].second, savedPath("").string());
    EXPECT_TRUE(log.contains("File submitted to GetRight (" + server.url("/big.zip") + ")")) << log.dump();
    LinkRecord* big = record("/big.zip");
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->hasFlags(LinkFlag::HandedToGetRight));
    EXPECT_EQ(big->state(), LinkState::Complete);
    EXPECT_EQ(saved("big.zip"), "older copy");
    // Nothing of its own stands where GetRight will put the new one.
    EXPECT_FALSE(fs::exists(savedPath("new.zip")));

    // At the threshold, and a page when only binaries go: read by the crawl itself.
    EXPECT_EQ(saved("exact.zip"), std::string(Threshold, 'e'));
    EXPECT_FALSE(record("/exact.zip")->hasFlags(LinkFlag::HandedToGetRight));
    // 26 is "<html><body>" (12) plus "</body></html>" (14): the whole 20480-byte page was read
    // here, since getRightBinaryOnly leaves pages to the crawl however large.
    EXPECT_EQ(saved("page.html").size(), Threshold * 2 + 26);
    EXPECT_FALSE(record("/page.html")->hasFlags(LinkFlag::HandedToGetRight));
}

// No window with the monitor title is opened here, so the same oversized file is read by the crawl
// and no queue entry is written.
TEST_F(CrawlGetRight, WithoutItsMonitorTheObjectIsReadHereAndNothingIsQueued)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(saved("big.zip"), std::string(Threshold + 1, 'z'));
    EXPECT_FALSE(record("/big.zip")->hasFlags(LinkFlag::HandedToGetRight));
    EXPECT_EQ(log.countContaining("GetRight"), 0) << log.dump();
    EXPECT_FALSE(RegistryStore(Hive::CurrentUser, g::UserKey).contains(g::FileQueue, g::FromNetscape));
}

} // namespace
} // namespace vorrabine::test
