#include "tests/crawl/crawl_fixture.h"

#include <filesystem>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

class CrawlRobots : public CrawlFixture {
protected:
    // A root page linking every path, each path a small page of its own.
    void serveSite(const std::vector<std::string>& paths)
    {
        std::string root = "<html><body>";
        for (const std::string& path : paths) {
            root += "<a href=\"" + path + "\">x</a>\n";
            serve(path, "<html><body>page</body></html>");
        }
        serve("/", root + "</body></html>");
    }

    std::string denial(const std::string& path)
    {
        return "Access denied to " + path + " on 127.0.0.1 (robots.txt file prohibits access)";
    }
};

TEST_F(CrawlRobots, RulesForThisProgramDecideByTheDeepestNodeReached)
{
    serve("/robots.txt", "User-agent: OtherBot\n"
                         "Disallow: /\n"
                         "\n"
                         "User-agent: *\n"
                         "Disallow: /private\n"
                         "Disallow: /CGI-BIN/\n"
                         "Disallow: /a\n"
                         "Disallow: /a/b/c\n",
          "text/plain");
    const std::vector<std::string> allowed = {"/privateer.html", "/a/b/x.html", "/open.html"};
    const std::vector<std::string> denied = {"/private/p.html", "/cgi-bin/x.html", "/a/x.html", "/a/b/c/y.html"};
    std::vector<std::string> all = allowed;
    all.insert(all.end(), denied.begin(), denied.end());
    serveSite(all);

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_EQ(requests("/robots.txt"), 1) << "the file is read once per server";
    EXPECT_EQ(requests("/"), 1) << "the rules for another robot do not apply";
    for (const std::string& path : allowed) {
        EXPECT_EQ(requests(path), 1) << path;
        ASSERT_NE(record(path), nullptr) << path;
        EXPECT_EQ(record(path)->state(), LinkState::Complete) << path;
    }
    for (const std::string& path : denied) {
        EXPECT_EQ(requests(path), 0) << path;
        EXPECT_EQ(log.count(denial(path)), 1) << path << "\n" << log.dump();
        ASSERT_NE(record(path), nullptr) << path;
        EXPECT_EQ(record(path)->state(), LinkState::Failed) << path;
        EXPECT_FALSE(fs::exists(savedPath(path.substr(1)))) << path;
    }
    EXPECT_EQ(controller.stats().failed(), static_cast<int>(denied.size()));
    // A denied record is kept for the next resume, where it is denied again.
    EXPECT_EQ(controller.resumeListSize(), denied.size());
    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);
    EXPECT_TRUE(log.contains("Resuming download."));
    for (const std::string& path : denied) {
        EXPECT_EQ(requests(path), 0) << path;
        EXPECT_EQ(log.count(denial(path)), 2) << path;
    }
}

// Each case is a robots.txt and whether "/x/page.html" may then be fetched.
struct RobotsCase {
    const char* name;
    const char* robots;
    bool allowed;
};

class CrawlRobotsCases : public CrawlRobots, public ::testing::WithParamInterface<RobotsCase> {};

TEST_P(CrawlRobotsCases, DecideWhetherAPageIsFetched)
{
    serve("/robots.txt", GetParam().robots, "text/plain");
    serveSite({"/x/page.html"});

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_EQ(requests("/x/page.html"), GetParam().allowed ? 1 : 0);
    EXPECT_EQ(log.contains(denial("/x/page.html")), !GetParam().allowed) << log.dump();
    ASSERT_NE(record("/x/page.html"), nullptr);
    EXPECT_EQ(record("/x/page.html")->state(), GetParam().allowed ? LinkState::Complete : LinkState::Failed);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CrawlRobotsCases,
    ::testing::Values(
        RobotsCase{"AnyAgent", "User-agent: *\nDisallow: /x/\n", false},
        RobotsCase{"OwnNameInAnyCase", "User-agent: Mozilla\nDisallow: /\nUser-agent: VORRABINE/2.0\nDisallow: /X\n",
                   false},
        RobotsCase{"OtherAgentOnly", "User-agent: googlebot\nDisallow: /x\n", true},
        RobotsCase{"EmptyDisallowLiftsEarlierRules", "User-agent: *\nDisallow: /x\nDisallow:\n", true},
        RobotsCase{"RulesAfterAnEmptyDisallowCount", "User-agent: *\nDisallow:\nDisallow: /x/page.html\n", false},
        RobotsCase{"NoLeadingSlash", "User-agent: *\nDisallow: x\n", false},
        RobotsCase{"SiblingPrefixIsNoMatch", "User-agent: *\nDisallow: /xy\n", true},
        RobotsCase{"CarriageReturnLineEnds", "User-agent: *\r\nDisallow: /x\r\n", false}),
    [](const ::testing::TestParamInfo<RobotsCase>& info) { return std::string(info.param.name); });

TEST_F(CrawlRobots, DisallowingTheRootBlocksTheWholeServer)
{
    serve("/robots.txt", "User-agent: *\nDisallow: /\n", "text/plain");
    serveSite({"/a.html"});

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_EQ(requests("/"), 0);
    EXPECT_TRUE(log.contains(denial("/"))) << log.dump();
    EXPECT_EQ(controller.tree().root().state(), LinkState::Failed);
    EXPECT_EQ(controller.stats().failed(), 1);
}

TEST_F(CrawlRobots, ServerWithoutRobotsFileAllowsEverythingAndIsAskedOnce)
{
    serveSite({"/a.html", "/b.html", "/c/d.html"});

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_EQ(controller.stats().failed(), 0);
    EXPECT_EQ(controller.stats().completed(), 4);
    EXPECT_EQ(controller.robots().size(), 1u);
    EXPECT_EQ(log.countContaining("Access denied"), 0);
}

} // namespace
} // namespace vorrabine::test
