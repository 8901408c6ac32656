/*
 * Covers the pieces of the new-release check: version numbers read from "major, minor" text and
 * from decimal text, the choice of whether a release is newer, cleaning of the answer's first
 * line, and parsing of the update server address. NewReleaseCheck ties them together. It makes one
 * request per object through the injected fetch and announces a release above the last one seen or
 * the own version. It then stores the release and its Last-Modified value for the next run.
 */
#include "output/version_check.h"

#include "output/log.h"
#include "output/log_queue.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vorrabine {
namespace {

TEST(VersionNumbers, ProductVersionTextGivesMajorDotMinor)
{
    // Only the first two comma-separated fields count, read as major.minor, so "2, 10" gives 2.1;
    // a lone field, a sign, non-digits, an empty major, a missing comma or dots all give 0.
    const std::vector<std::pair<std::string, double>> cases = {
        {"2, 5, 0, 1", 2.5}, {"2, 5", 2.5}, {"0, 1, 0", 0.1}, {"2,5", 2.5}, {" 3 , 4", 3.4},
        {"2, 10", 2.1},      {"2", 0},      {"", 0},          {"a, b", 0},  {"2, x", 0},
        {"-2, 5", 0},        {", 5", 0},    {"2 5", 0},       {"2.5.0", 0},
    };
    for (const auto& [text, number] : cases)
        EXPECT_DOUBLE_EQ(ParseVersionNumber(text), number) << text;
}

TEST(VersionNumbers, OwnVersionComesFromTheBuild)
{
    std::string dotted = OwnVersionText();
    // Turns "a, b, c" into "a.b.c" to compare it with the dotted build macro.
    for (std::size_t at; (at = dotted.find(", ")) != std::string::npos;)
        dotted.replace(at, 2, ".");
    EXPECT_EQ(dotted, VORRABINE_VERSION);
    EXPECT_EQ(VersionString("ProductVersion"), OwnVersionText());
    EXPECT_EQ(VersionString("ProductName"), "Vorrabine");
    EXPECT_EQ(VersionString("NoSuchName"), "");
    EXPECT_DOUBLE_EQ(
        OwnVersionNumber(),
        ReadDecimalNumber(std::to_string(VORRABINE_VERSION_MAJOR) + "." + std::to_string(VORRABINE_VERSION_MINOR)));
}

TEST(VersionNumbers, DecimalNumbersAreReadWithoutLocaleOrSurprises)
{
    // Reading stops at the first character outside digits with one point, so "2,5" gives 2, "1e5"
    // gives 1 and "0x10" stops at the x. Signs, nan, inf and a number too large for a double give
    // 0.
    const std::vector<std::pair<std::string, double>> cases = {
        {"2.5 (beta)", 2.5},
        {" 3", 3},
        {"\t4.25\r\n", 4.25},
        {".5", 0.5},
        {"2,5", 2},
        {"1e5", 1},
        {"-1", 0},
        {"+1", 0},
        {"abc", 0},
        {"", 0},
        {"nan", 0},
        {"inf", 0},
        {std::string(400, '9'), 0},
        {"0x10", 0},
    };
    for (const auto& [text, number] : cases)
        EXPECT_DOUBLE_EQ(ReadDecimalNumber(text), number) << text;
}

TEST(VersionNumbers, NewerReleaseComparesWithLastSeenOrOwnVersion)
{
    // The arguments are the offered release, the last seen and the own version. A nonzero last
    // seen is the bar, otherwise the own version is, and equal is not newer. So (2.7, 2.6, 9.0) is
    // newer despite an own version of 9.0.
    EXPECT_TRUE(IsNewerRelease(2.6, 0, 2.5));
    EXPECT_FALSE(IsNewerRelease(2.5, 0, 2.5));
    EXPECT_FALSE(IsNewerRelease(2.6, 2.6, 0.1));
    EXPECT_TRUE(IsNewerRelease(2.7, 2.6, 9.0));
    EXPECT_FALSE(IsNewerRelease(0, 0, 0));
}

TEST(ReleaseAnswer, FirstLineIsCutCleanedAndTrimmed)
{
    // The line ends at the first CR or LF and is trimmed, and each control or non-ASCII byte
    // becomes '?'; the two high bytes after 5.0 below give two marks.
    EXPECT_EQ(ReleaseFirstLine("2.6\r\nrest of the list"), "2.6");
    EXPECT_EQ(ReleaseFirstLine("  2.6 beta \nx"), "2.6 beta");
    EXPECT_EQ(ReleaseFirstLine("3.0\rx"), "3.0");
    // Built with length 9 so the zero byte is kept; it and the escape byte each become '?'.
    EXPECT_EQ(ReleaseFirstLine(std::string("4\0.1\x1b]0;x", 9)), "4?.1?]0;x");
    EXPECT_EQ(ReleaseFirstLine("5.0\xc3\xa9"), "5.0??");
    EXPECT_EQ(ReleaseFirstLine(""), "");
    EXPECT_EQ(ReleaseFirstLine(std::string(1000, '7')).size(), MaxReleaseLineLength);
}

TEST(ReleaseAnswer, ServerAddressIsHostAndOptionalPort)
{
    auto full = ParseServerAddress("updates.example.org:8080");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->host, "updates.example.org");
    EXPECT_EQ(full->port, 8080);
    // A scheme and a trailing slash are accepted, and a missing port gives 80.
    auto plain = ParseServerAddress("http://updates.example.org/");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->host, "updates.example.org");
    EXPECT_EQ(plain->port, 80);
    // An empty host, port 0 or above 65535, text after the port, an empty port, spaces, user info
    // and a path are all refused.
    for (const char* bad : {"", ":80", "host:0", "host:65536", "host:80x", "host:", "a b", "user@host", "host/path"})
        EXPECT_FALSE(ParseServerAddress(bad)) << bad;
}

class NewReleaseCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Log state is process-wide, so each case starts with information entries on and an empty
        // queue.
        SetShowInfoEntries(true);
        LogQueue::instance().takeAll();
    }

    NewReleaseCheckSetup setup(std::optional<ReleaseAnswer> answer)
    {
        NewReleaseCheckSetup s;
        s.updateServer = "updates.example.org:8080";
        // fetch records every request and returns the given answer, where std::nullopt stands for
        // a failed request.
        s.fetch = [this, answer](const ReleaseRequest& request) {
            m_requests.push_back(request);
            return answer;
        };
        s.announce = [this](const std::string& release) {
            m_announced.push_back(release);
            // true marks the release as shown, since a default ReleaseAnnouncement counts as not
            // shown; the second field asks to stop notifying.
            return ReleaseAnnouncement{true, m_tickDoNotNotify};
        };
        s.stopNotifying = [this] { ++m_stopped; };
        return s;
    }

    static ReleaseAnswer listAnswer(std::string body, std::string lastModified = "Tue, 15 Nov 1994 08:12:31 GMT")
    {
        return ReleaseAnswer{200, std::move(lastModified), std::move(body)};
    }

    test::ScopedConfigHome m_home;
    RegistryStore m_store;
    std::vector<ReleaseRequest> m_requests;
    std::vector<std::string> m_announced;
    bool m_tickDoNotNotify = false;
    int m_stopped = 0;
};

TEST_F(NewReleaseCheckTest, NewerReleaseIsAnnouncedOncePerRun)
{
    NewReleaseCheck check(m_store);
    auto s = setup(listAnswer("99.5\r\nnotes"));
    EXPECT_TRUE(check.run(s, "http://site.example/page.html"));
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].host, "updates.example.org");
    EXPECT_EQ(m_requests[0].port, 8080);
    EXPECT_EQ(m_requests[0].object, "/riz_o_roridava.dat");
    EXPECT_EQ(m_requests[0].referer, "http://site.example/page.html");
    // No change date is stored yet, so no If-Modified-Since value is sent.
    EXPECT_EQ(m_requests[0].ifModifiedSince, "");
    EXPECT_EQ(m_announced, std::vector<std::string>{"99.5"});
    // Showing the release records it, together with the answer's Last-Modified value, for later
    // runs.
    EXPECT_EQ(m_store.readText("General", "Last New Version"), "99.5");
    EXPECT_EQ(m_store.readText("General", "Last Version Change"), "Tue, 15 Nov 1994 08:12:31 GMT");
    EXPECT_EQ(LogQueue::instance().takeAll(), std::vector<std::string>{"Checking for new version"});

    // A second crawl in the same run asks nothing.
    EXPECT_TRUE(check.run(s, "http://site.example/other.html"));
    EXPECT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_stopped, 0);
}

TEST_F(NewReleaseCheckTest, NextRunAsksSinceTheLastChangeAndKeepsItWhenNotModified)
{
    ASSERT_TRUE(m_store.writeText("General", "Last Version Change", "Tue, 15 Nov 1994 08:12:31 GMT"));
    NewReleaseCheck check(m_store);
    // A 304 answer makes run return false, logs the failure and keeps the stored date.
    EXPECT_FALSE(check.run(setup(ReleaseAnswer{304, "", ""}), "http://site.example/"));
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].ifModifiedSince, "Tue, 15 Nov 1994 08:12:31 GMT");
    EXPECT_TRUE(m_announced.empty());
    EXPECT_EQ(m_store.readText("General", "Last Version Change"), "Tue, 15 Nov 1994 08:12:31 GMT");
    EXPECT_EQ(LogQueue::instance().takeAll(),
              (std::vector<std::string>{"Checking for new version", "Failed check for new version of Vorrabine."}));
}

TEST_F(NewReleaseCheckTest, ReleaseNotAboveTheLastSeenShowsNothing)
{
    ASSERT_TRUE(m_store.writeText("General", "Last New Version", "99.5"));
    NewReleaseCheck check(m_store);
    EXPECT_TRUE(check.run(setup(listAnswer("99.5\n")), "http://site.example/"));
    EXPECT_TRUE(m_announced.empty());

    NewReleaseCheck older(m_store);
    // A fresh object asks again, but 12 is below the stored 99.5, so nothing is shown and the
    // store keeps 99.5.
    EXPECT_TRUE(older.run(setup(listAnswer("12")), "http://site.example/"));
    EXPECT_TRUE(m_announced.empty());
    EXPECT_EQ(m_store.readText("General", "Last New Version"), "99.5");
}

TEST_F(NewReleaseCheckTest, UnshownReleaseIsNotRecordedAndComesBackNextRun)
{
    ASSERT_TRUE(m_store.writeText("General", "Last Version Change", "Mon, 14 Nov 1994 08:00:00 GMT"));
    {
        // A run without a window has nobody to show it to.
        NewReleaseCheck headless(m_store);
        auto s = setup(listAnswer("99.5"));
        s.announce = nullptr;
        // Only announce is removed, so this run still fetches, which is why three requests are
        // counted below.
        EXPECT_TRUE(headless.run(s, "http://a/"));
    }
    {
        NewReleaseCheck notShown(m_store);
        auto s = setup(listAnswer("99.5"));
        s.announce = [](const std::string&) { return ReleaseAnnouncement{}; };
        EXPECT_TRUE(notShown.run(s, "http://a/"));
    }
    EXPECT_FALSE(m_store.contains("General", "Last New Version"));
    // Neither value is written when the release goes unshown, so the next run still asks since the
    // earlier date.
    EXPECT_EQ(m_store.readText("General", "Last Version Change"), "Mon, 14 Nov 1994 08:00:00 GMT");

    // The next run asks since the same date and shows the release.
    NewReleaseCheck shown(m_store);
    EXPECT_TRUE(shown.run(setup(listAnswer("99.5")), "http://a/"));
    ASSERT_EQ(m_requests.size(), 3u);
    EXPECT_EQ(m_requests[2].ifModifiedSince, "Mon, 14 Nov 1994 08:00:00 GMT");
    EXPECT_EQ(m_announced, std::vector<std::string>{"99.5"});
    EXPECT_EQ(m_store.readText("General", "Last New Version"), "99.5");
    EXPECT_EQ(m_store.readText("General", "Last Version Change"), "Tue, 15 Nov 1994 08:12:31 GMT");
}

TEST_F(NewReleaseCheckTest, DoNotNotifyAgainClearsTheSetting)
{
    m_tickDoNotNotify = true;
    ASSERT_TRUE(m_store.writeNumber("General", "Notify Version", 1));
    NewReleaseCheck check(m_store);
    EXPECT_TRUE(check.run(setup(listAnswer("99.0")), "http://site.example/"));
    EXPECT_EQ(m_stopped, 1);
    // The readNumber default 7 would come back if the value were missing, so 0 shows it was
    // written as 0.
    EXPECT_EQ(m_store.readNumber("General", "Notify Version", 7), 0u);
}

TEST_F(NewReleaseCheckTest, NothingIsAskedWithoutServerNotificationOrConnection)
{
    {
        NewReleaseCheck check(m_store);
        auto s = setup(listAnswer("99"));
        s.updateServer.clear(); // the default of a build without an update server
        // An empty server, notify off and working offline each skip the request and write no log
        // entry; done() is true after the empty-server and offline cases.
        EXPECT_TRUE(check.run(s, "http://a/"));
        EXPECT_TRUE(check.done());
    }
    {
        NewReleaseCheck check(m_store);
        auto s = setup(listAnswer("99"));
        s.notify = false;
        EXPECT_TRUE(check.run(s, "http://a/"));
    }
    {
        NewReleaseCheck check(m_store);
        auto s = setup(listAnswer("99"));
        s.workingOffline = [] { return true; };
        EXPECT_TRUE(check.run(s, "http://a/"));
        EXPECT_TRUE(check.done());
    }
    EXPECT_TRUE(m_requests.empty());
    EXPECT_TRUE(LogQueue::instance().takeAll().empty());

    // A worker without a way to ask leaves the check to the next one.
    NewReleaseCheck check(m_store);
    auto s = setup(listAnswer("1"));
    NewReleaseCheckSetup noFetch = s;
    noFetch.fetch = nullptr;
    // run still returns true here while done() stays false; the second run makes the only request.
    EXPECT_TRUE(check.run(noFetch, "http://a/"));
    EXPECT_FALSE(check.done());
    EXPECT_TRUE(check.run(s, "http://a/"));
    EXPECT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(NewReleaseCheckSetup{}.updateServer, std::string(UpdateServerAddress));
}

TEST_F(NewReleaseCheckTest, FailedRequestIsAnInformationEntry)
{
    NewReleaseCheck check(m_store);
    EXPECT_FALSE(check.run(setup(std::nullopt), "http://a/"));
    EXPECT_EQ(LogQueue::instance().takeAll(),
              (std::vector<std::string>{"Checking for new version", "Failed check for new version of Vorrabine."}));

    SetShowInfoEntries(false);
    NewReleaseCheck quiet(m_store);
    // A null answer returns false; the failure line is an information entry, so with those off
    // only "Checking for new version" stays.
    EXPECT_FALSE(quiet.run(setup(std::nullopt), "http://a/"));
    EXPECT_EQ(LogQueue::instance().takeAll(), std::vector<std::string>{"Checking for new version"});
    SetShowInfoEntries(true);
}

TEST_F(NewReleaseCheckTest, HostileAnswerIsNotStoredAsItCame)
{
    NewReleaseCheck check(m_store);
    auto s = setup(listAnswer("100\x1b[2J" + std::string(200, 'x'), "Tue, 15 Nov 1994\r\nSet-Cookie: a=b"));
    EXPECT_TRUE(check.run(s, "http://a/"));
    ASSERT_EQ(m_announced.size(), 1u);
    // "100?[2J" is 7 characters, so the cleaned line keeps MaxReleaseLineLength - 7 of the x's,
    // and this cleaned text is what is announced and stored.
    EXPECT_EQ(m_announced[0], "100?[2J" + std::string(MaxReleaseLineLength - 7, 'x'));
    EXPECT_EQ(m_store.readText("General", "Last New Version"), m_announced[0]);
    // A Last-Modified value carrying a line break is not stored at all.
    EXPECT_FALSE(m_store.contains("General", "Last Version Change"));

    // Garbage as the first line offers no release at all.
    NewReleaseCheck garbage(m_store);
    EXPECT_TRUE(garbage.run(setup(listAnswer("<html>not found</html>")), "http://a/"));
    EXPECT_EQ(m_announced.size(), 1u);
}

TEST_F(NewReleaseCheckTest, ConcurrentWorkersAskOnlyOnce)
{
    NewReleaseCheck check(m_store);
    std::atomic<int> calls{0};
    NewReleaseCheckSetup s;
    s.updateServer = "updates.example.org";
    s.fetch = [&calls](const ReleaseRequest&) -> std::optional<ReleaseAnswer> {
        ++calls;
        return ReleaseAnswer{304, "", ""};
    };
    std::vector<std::thread> workers;
    // Four threads each call run 50 times on one check, sharing s; fetch must still be called
    // exactly once.
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                static_cast<void>(check.run(s, "http://a/"));
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(calls.load(), 1);
    // Empties the queue of this case's log entries for later cases.
    LogQueue::instance().takeAll();
}

} // namespace
} // namespace vorrabine
