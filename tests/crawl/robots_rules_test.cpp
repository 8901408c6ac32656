#include "crawl/robots_cache.h"
#include "crawl/robots_rules.h"
#include "output/log_queue.h"
#include "output/thread_status_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace vorrabine {
namespace {

struct RuleCase {
    const char* name;
    std::string body;
    std::string path;
    bool allowed;
};

bool allowedBy(const std::string& body, const std::string& path)
{
    RobotsRules rules;
    static_cast<void>(rules.parse(body));
    return !rules.disallows(path);
}

TEST(RobotsRules, DecidesEveryCaseOfTheTable)
{
    const std::vector<RuleCase> cases = {
        // Whose records count.
        {"star blocks whole server", "User-agent: *\nDisallow: /\n", "/index.html", false},
        {"star blocks root itself", "User-agent: *\nDisallow: /\n", "/", false},
        {"own agent named", "User-agent: Vorrabine/1.0\nDisallow: /x\n", "/x", false},
        {"own agent in any case", "USER-AGENT: VORRABINE\nDISALLOW: /x\n", "/x", false},
        {"other robot only", "User-agent: OtherBot\nDisallow: /\n", "/page", true},
        {"other robot then star", "User-agent: OtherBot\nDisallow: /a\nUser-agent: *\nDisallow: /b\n", "/a", true},
        {"other robot then star, star rule", "User-agent: OtherBot\nDisallow: /a\nUser-agent: *\nDisallow: /b\n", "/b",
         false},
        {"star anywhere in agent text", "User-agent: bot*\nDisallow: /b\n", "/b", false},
        {"rules before any agent line count", "Disallow: /early\n", "/early", false},
        {"agent prefix must start the line", " User-agent: OtherBot\nDisallow: /x\n", "/x", false},
        {"disallow prefix must start the line", "User-agent: *\n Disallow: /x\n", "/x", true},
        {"allow lines are not understood", "User-agent: *\nDisallow: /a\nAllow: /a/b\n", "/a/b", false},
        // Empty disallow lifts everything collected so far.
        {"empty disallow allows all", "User-agent: *\nDisallow: /a\nDisallow:\n", "/a", true},
        {"empty disallow with spaces", "User-agent: *\nDisallow: /a\nDisallow:   \t\n", "/a", true},
        {"rules after empty disallow count", "User-agent: *\nDisallow: /a\nDisallow:\nDisallow: /b\n", "/b", false},
        {"empty disallow of another robot ignored", "User-agent: *\nDisallow: /a\nUser-agent: x\nDisallow:\n", "/a",
         false},
        // Case: both sides are lowered.
        {"rule upper, path lower", "User-agent: *\nDisallow: /CGI-BIN/\n", "/cgi-bin/x.cgi", false},
        {"rule lower, path upper", "User-agent: *\nDisallow: /cgi-bin/\n", "/CGI-BIN/x.cgi", false},
        // Components, not prefixes.
        {"rule covers itself", "User-agent: *\nDisallow: /private\n", "/private", false},
        {"rule covers below", "User-agent: *\nDisallow: /private\n", "/private/a/b.html", false},
        {"rule is no text prefix", "User-agent: *\nDisallow: /private\n", "/privateer", true},
        {"trailing slash rule covers below", "User-agent: *\nDisallow: /cgi-bin/\n", "/cgi-bin/x", false},
        {"trailing slash rule covers folder", "User-agent: *\nDisallow: /cgi-bin/\n", "/cgi-bin", false},
        {"no leading slash", "User-agent: *\nDisallow: cgi-bin/\n", "/cgi-bin/x.cgi", false},
        {"backslash separates", "User-agent: *\nDisallow: \\a\\b\n", "/a/b/c", false},
        {"sibling untouched", "User-agent: *\nDisallow: /a/b\n", "/a/c", true},
        {"parent of rule untouched", "User-agent: *\nDisallow: /a/b\n", "/a", true},
        // The deepest node reached decides.
        {"deeper rule reopens siblings", "User-agent: *\nDisallow: /a\nDisallow: /a/b/c\n", "/a/b/x", true},
        {"deeper rule still blocks itself", "User-agent: *\nDisallow: /a\nDisallow: /a/b/c\n", "/a/b/c/d", false},
        {"no node below stays blocked", "User-agent: *\nDisallow: /a\nDisallow: /a/b/c\n", "/a/z", false},
        // Wildcards and comments are not understood, except a rule of exactly "*".
        {"star rule blocks server", "User-agent: *\nDisallow: *\n", "/anything", false},
        {"star component is literal", "User-agent: *\nDisallow: /*.gif\n", "/a.gif", true},
        {"comment line ignored", "# Disallow: /\nUser-agent: *\nDisallow: /a\n", "/b", true},
        {"trailing comment is part of path", "User-agent: *\nDisallow: /a # old\n", "/a", true},
        // Line ends.
        {"CRLF lines", "User-agent: *\r\nDisallow: /a\r\n", "/a/x", false},
        {"CR lines", "User-agent: OtherBot\rDisallow: /a\rUser-agent: *\rDisallow: /b\r", "/b", false},
        {"CR lines keep records apart", "User-agent: OtherBot\rDisallow: /a\rUser-agent: *\rDisallow: /b\r", "/a", true},
        {"no final line end", "User-agent: *\nDisallow: /a", "/a", false},
        // Garbage.
        {"empty body", "", "/a", true},
        {"binary junk", std::string("\0\xff\x01", 3) + "Disallow: /a\n", "/a", true},
        {"nul inside rule", std::string("Disallow: /a\0b\n", 15), "/a", true},
        {"only colons", "disallow::::\n", "/", true},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(allowedBy(c.body, c.path), c.allowed) << c.name;
}

TEST(RobotsRules, ParseTellsWhetherAnyRuleWasRead)
{
    RobotsRules rules;
    EXPECT_FALSE(rules.parse("User-agent: *\n# nothing here\n"));
    EXPECT_TRUE(rules.empty());
    EXPECT_TRUE(rules.parse("User-agent: *\nDisallow: /a\n"));
    EXPECT_FALSE(rules.empty());
    // A second parse starts from nothing.
    EXPECT_FALSE(rules.parse(""));
    EXPECT_FALSE(rules.disallows("/a"));
}

TEST(RobotsRules, DeepAndLargeFilesStayWithinLimits)
{
    // One rule a hundred thousand folders deep: neither adding, matching nor destroying it
    // may recurse, and the node limit keeps it out whole.
    std::string deep = "Disallow: ";
    for (int i = 0; i < 100000; ++i)
        deep += "/a";
    deep += "\nDisallow: /b\n";
    RobotsRules rules;
    static_cast<void>(rules.parse(deep));
    EXPECT_LE(rules.nodeCount(), MaxRobotsRuleNodes);
    EXPECT_FALSE(rules.disallows("/a/a/a"));

    // Beyond the node limit the reading ends; earlier rules stay in effect.
    std::string many = "Disallow: /first\n";
    for (std::size_t i = 0; i < MaxRobotsRuleNodes + 10; ++i)
        many += "Disallow: /d" + std::to_string(i) + "\n";
    RobotsRules limited;
    EXPECT_TRUE(limited.parse(many));
    EXPECT_LE(limited.nodeCount(), MaxRobotsRuleNodes);
    EXPECT_TRUE(limited.disallows("/first"));
    EXPECT_FALSE(limited.disallows("/d" + std::to_string(MaxRobotsRuleNodes + 5)));
}

TEST(RobotsRules, OnlyTheFirstBytesAreReadAndACutLineIsDropped)
{
    std::string body = "Disallow: /kept\n";
    // The limit falls inside the last line, just after "Disallow: /pr".
    body += "# " + std::string(MaxRobotsBodyBytes - body.size() - 3 - 13, 'x') + "\n";
    body += "Disallow: /private\n";
    ASSERT_EQ(body.substr(MaxRobotsBodyBytes - 13, 13), "Disallow: /pr");
    RobotsRules rules;
    EXPECT_TRUE(rules.parse(body));
    EXPECT_TRUE(rules.disallows("/kept"));
    EXPECT_FALSE(rules.disallows("/pr"));
    EXPECT_FALSE(rules.disallows("/private"));
    EXPECT_FALSE(rules.disallows("/"));
}

class RobotsCacheTest : public ::testing::Test {
protected:
    void SetUp() override { LogQueue::instance().takeAll(); }

    RobotsFetch fetcher(std::map<std::string, std::optional<std::string>> bodies)
    {
        return [this, bodies = std::move(bodies)](const std::string& host, std::uint16_t port) {
            const std::string key = host + ":" + std::to_string(port);
            ++m_calls[key];
            auto it = bodies.find(key);
            return it == bodies.end() ? std::nullopt : it->second;
        };
    }

    std::map<std::string, int> m_calls;
};

TEST_F(RobotsCacheTest, FetchesEachServerAndPortOnce)
{
    RobotsCache cache;
    auto fetch = fetcher({{"example.com:80", "User-agent: *\nDisallow: /private\n"},
                          {"example.com:8080", "User-agent: *\nDisallow: /other\n"}});

    EXPECT_FALSE(cache.allowed("example.com", 80, "/private/a", fetch));
    EXPECT_TRUE(cache.allowed("EXAMPLE.com", 80, "/public", fetch));
    EXPECT_TRUE(cache.allowed("example.com", 8080, "/private/a", fetch));
    EXPECT_FALSE(cache.allowed("example.com", 8080, "/other", fetch));
    EXPECT_EQ(m_calls["example.com:80"], 1);
    EXPECT_EQ(m_calls["example.com:8080"], 1);
    EXPECT_EQ(cache.size(), 2u);
}

TEST_F(RobotsCacheTest, ServerWithoutRobotsFileIsNotAskedAgain)
{
    RobotsCache cache;
    auto fetch = fetcher({});
    EXPECT_TRUE(cache.allowed("nofile.org", 80, "/a", fetch));
    EXPECT_TRUE(cache.allowed("nofile.org", 80, "/b", fetch));
    EXPECT_EQ(m_calls["nofile.org:80"], 1);
    EXPECT_EQ(cache.rulesFor("nofile.org", 80, fetch), nullptr);
}

TEST_F(RobotsCacheTest, ClearReadsTheFilesAgain)
{
    RobotsCache cache;
    auto fetch = fetcher({{"a.org:80", "Disallow: /x\n"}});
    EXPECT_FALSE(cache.allowed("a.org", 80, "/x", fetch));
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_FALSE(cache.allowed("a.org", 80, "/x", fetch));
    EXPECT_EQ(m_calls["a.org:80"], 2);
}

TEST_F(RobotsCacheTest, RefusalIsLoggedInItsOwnCaseAndStatusIsShown)
{
    RobotsCache cache;
    setThreadSlot(3);
    auto fetch = fetcher({{"Example.com:80", "User-agent: *\nDisallow: /cgi-bin/\n"}});
    EXPECT_FALSE(cache.allowed("Example.com", 80, "/CGI-BIN/Run.cgi", fetch));
    EXPECT_EQ(threadStatusTable().line(3), "4: Reading robots file.");
    setThreadSlot(0);

    std::vector<std::string> entries = LogQueue::instance().takeAll();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], "Access denied to /CGI-BIN/Run.cgi on Example.com (robots.txt file prohibits access)");

    EXPECT_TRUE(cache.allowed("example.com", 80, "/index.html", fetch));
    EXPECT_TRUE(LogQueue::instance().takeAll().empty());
}

TEST_F(RobotsCacheTest, WorkersShareTheCache)
{
    RobotsCache cache;
    std::atomic<int> calls{0};
    RobotsFetch fetch = [&](const std::string&, std::uint16_t) -> std::optional<std::string> {
        ++calls;
        return std::string("Disallow: /x\n");
    };
    std::vector<std::thread> workers;
    std::atomic<int> refused{0};
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (!cache.allowed("h" + std::to_string(i % 10), 80, "/x/y", fetch))
                    ++refused;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(refused.load(), 800);
    EXPECT_EQ(cache.size(), 10u);
    // Two workers may fetch the same file at once, but never more than once each.
    EXPECT_GE(calls.load(), 10);
    EXPECT_LE(calls.load(), 40);
    LogQueue::instance().takeAll();
}

} // namespace
} // namespace vorrabine
