/*
 * Checks how robots files are read and applied, first through RobotsRules directly and then
 * through RobotsCache. The rule tests hand a body to parse in the classic or the standard reading
 * and then ask disallows about a path; each table row holds one body, one path and the expected
 * answer. The cache tests give the cache a fake fetch function that returns a canned answer for
 * each host and port and counts its calls. They then check which servers are fetched again, which
 * paths are refused, and what reaches the shared log queue and the thread status table. SetUp
 * empties the log queue before each cache test.
 */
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

// One table row. name is printed beside any failing check, body is the whole robots file handed to
// parse, path is the path asked about, and allowed is the expected answer.
struct RuleCase {
    const char* name;
    std::string body;
    std::string path;
    bool allowed;
};

// Parses body into a fresh RobotsRules and turns disallows into an allow answer. The return of
// parse (whether any rule was read) is dropped, because a body with no rules must still be judged,
// and then every path is allowed. The reading defaults to Classic, so the classic table needs no
// argument.
bool allowedBy(const std::string& body, const std::string& path, RobotsReading reading = RobotsReading::Classic)
{
    RobotsRules rules;
    static_cast<void>(rules.parse(body, reading));
    return !rules.disallows(path);
}

TEST(RobotsRules, ClassicReadingDecidesEveryCaseOfTheTable)
{
    // The classic reading, as these rows fix it: a record counts if it names this program in any
    // case or has a star anywhere in its agent text. Lines count only when their field starts the
    // line, so " User-agent:" leaves the Disallow after it counted as if it came before any agent.
    // An empty Disallow of a counted record drops the rules gathered so far. Rule and path compare
    // lower-cased, component by component, with slash or backslash as separator. Allow lines are
    // ignored, and stars and trailing comments are taken literally; only a rule of exactly "*"
    // refuses everything.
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
        // A broader rule is never lifted by a deeper one.
        {"deeper rule keeps siblings refused", "User-agent: *\nDisallow: /a\nDisallow: /a/b/c\n", "/a/b/x", false},
        {"deeper rule first, broader after", "User-agent: *\nDisallow: /a/b/c\nDisallow: /a\n", "/a/b/x", false},
        {"root rule beside deeper rules", "User-agent: *\nDisallow: /a/b\nDisallow: /\n", "/a/c", false},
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
        {"CR lines keep records apart", "User-agent: OtherBot\rDisallow: /a\rUser-agent: *\rDisallow: /b\r", "/a",
         true},
        {"no final line end", "User-agent: *\nDisallow: /a", "/a", false},
        // Garbage.
        {"empty body", "", "/a", true},
        {"binary junk", std::string("\0\xff\x01", 3) + "Disallow: /a\n", "/a", true},
        {"nul inside rule", std::string("Disallow: /a\0b\n", 15), "/a", true},
        {"only colons", "disallow::::\n", "/", true},
    };
    // Every row runs even after a failure, and the row's name says which one failed.
    for (const RuleCase& c : cases)
        EXPECT_EQ(allowedBy(c.body, c.path), c.allowed) << c.name;
}

// The rule sets and answers of the standard's own examples (its simple and longest-match
// examples, its percent-encoding table and its special characters), with this program in
// the place of the example robots, and the forms sites write beside them.
TEST(RobotsRules, StandardReadingDecidesEveryCaseOfTheTable)
{
    // The standard's simple example. It has a star group, a group for one robot with Allow lines
    // inside a full Disallow, one group shared by two agent lines, and a last agent with no rules;
    // blank lines separate the groups.
    const std::string simple = "User-Agent: *\n"
                               "Disallow: *.gif$\n"
                               "Disallow: /example/\n"
                               "Allow: /publications/\n"
                               "\n"
                               "User-Agent: foobot\n"
                               "Disallow:/\n"
                               "Allow:/example/page.html\n"
                               "Allow:/example/allowed.gif\n"
                               "\n"
                               "User-Agent: barbot\n"
                               "User-Agent: bazbot\n"
                               "Disallow: /example/page.html\n"
                               "\n"
                               "User-Agent: quxbot\n";
    // Replaces the first occurrence of robot in the simple example with the program's agent name,
    // so that group becomes the program's own. For example, named("bazbot") makes the second of
    // two agent lines sharing one group select it.
    auto named = [&](const std::string& robot) {
        std::string body = simple;
        body.replace(body.find(robot), robot.size(), "Vorrabine");
        return body;
    };
    // The longest-match example: inside the allowed folder the longer Disallow wins. The agent
    // line is lower-case and still selects the group.
    const std::string longest = "User-Agent: vorrabine\n"
                                "Allow: /example/page/\n"
                                "Disallow: /example/page/disallowed.gif\n";
    // Builds a star group refusing a single rule, used by the percent-encoding rows. For example,
    // refusing("/a%2Fb") gives "User-agent: *\nDisallow: /a%2Fb\n".
    auto refusing = [](const std::string& rule) { return "User-agent: *\nDisallow: " + rule + "\n"; };
    // A file in the form sites write: a star group refusing everything, and an own group with a
    // versioned agent, a trailing comment, a broader and a deeper Disallow, an Allow inside them,
    // an end anchor, a query pattern and a mid-path wildcard. The row "own group beside star"
    // shows that the own group replaces the star group rather than adding to it.
    const std::string site = "User-agent: *\n"
                             "Disallow: /\n"
                             "\n"
                             "User-agent: Vorrabine/2.0\n"
                             "Disallow: /a # the old archive\n"
                             "Disallow: /a/b/c\n"
                             "Allow: /a/open\n"
                             "Disallow: /*.pdf$\n"
                             "Disallow: /*?session=\n"
                             "Disallow: /shop/*/cart\n";
    // Besides the standard's own answers, these rows fix several choices. Only the own group is
    // read, or else all star groups merged. Lines before any group and an empty Disallow count for
    // nothing. Paths keep their case while field names do not. A longer word ending in the
    // program's name does not select its group. Percent escapes in rule and path compare by the
    // byte they stand for, in either hex case, so an escaped star matches a literal star. A
    // leading byte-order mark is skipped before the first field.
    const std::vector<RuleCase> cases = {
        // Simple example: the group of every robot.
        {"simple: star group, gif", simple, "/pics/a.gif", false},
        {"simple: star group, gif not at the end", simple, "/pics/a.gif.html", true},
        {"simple: star group, folder", simple, "/example/x.html", false},
        {"simple: star group, allowed folder", simple, "/publications/x.html", true},
        {"simple: star group, elsewhere", simple, "/index.html", true},
        // Simple example: this program's own group, Allow inside a Disallow.
        {"simple: own group, root", named("foobot"), "/", false},
        {"simple: own group, allowed page", named("foobot"), "/example/page.html", true},
        {"simple: own group, allowed gif", named("foobot"), "/example/allowed.gif", true},
        {"simple: own group, other page", named("foobot"), "/example/other.html", false},
        // Simple example: two agents share one group.
        {"simple: shared group, page", named("barbot"), "/example/page.html", false},
        {"simple: shared group, second agent", named("bazbot"), "/example/page.html", false},
        {"simple: shared group, gif of star", named("bazbot"), "/pics/a.gif", true},
        // Simple example: an empty group allows everything, the star group aside.
        {"simple: empty own group", named("quxbot"), "/example/x.html", true},
        // Longest match.
        {"longest: allowed folder", longest, "/example/page/", true},
        {"longest: longer disallow", longest, "/example/page/disallowed.gif", false},
        {"equal allow wins", "User-agent: *\nDisallow: /page\nAllow: /page\n", "/page", true},
        {"equal allow wins in either order", "User-agent: *\nAllow: /page\nDisallow: /page\n", "/page", true},
        // Percent-encoding table.
        {"query as written", refusing("/foo/bar?baz=quz"), "/foo/bar?baz=quz", false},
        {"reserved characters of the query", refusing("/foo/bar?baz=https://foo.bar"),
         "/foo/bar?baz=https%3A%2F%2Ffoo.bar", false},
        {"raw UTF-8 rule", refusing("/foo/bar/\xE3\x83\x84"), "/foo/bar/%E3%83%84", false},
        {"escaped UTF-8 rule", refusing("/foo/bar/%E3%83%84"), "/foo/bar/%E3%83%84", false},
        {"escaped UTF-8 in lower-case hex", refusing("/foo/bar/%E3%83%84"), "/foo/bar/%e3%83%84", false},
        {"escaped letters", refusing("/foo/bar/%62%61%7A"), "/foo/bar/baz", false},
        {"escaped tilde in rule", refusing("/%7Ejoe/"), "/~joe/index.html", false},
        {"escaped tilde in path", refusing("/~joe/"), "/%7ejoe/index.html", false},
        {"escaped percent stays a percent", refusing("/a%25b"), "/a%b", false},
        {"escaped slash compares as a slash", refusing("/a%2Fb"), "/a/b", false},
        // Special characters.
        {"comment line", "# Disallow: /\nUser-agent: *\nDisallow: /a\n", "/b", true},
        {"end anchor", "User-agent: *\nDisallow: /\nAllow: /this/path/exactly$\n", "/this/path/exactly", true},
        {"end anchor, longer path", "User-agent: *\nDisallow: /\nAllow: /this/path/exactly$\n",
         "/this/path/exactly/more", false},
        {"wildcard in the middle", "User-agent: *\nDisallow: /\nAllow: /this/*/exactly\n", "/this/a/b/exactly", true},
        {"dollar inside a rule is literal", refusing("/a$b"), "/a$b", false},
        {"literal star in a path", refusing("/a%2Ab"), "/a*b", false},
        // The forms sites write.
        {"broader rule not lifted", site, "/a/b/x.html", false},
        {"deeper rule itself", site, "/a/b/c/d.html", false},
        {"allow inside disallow", site, "/a/open/p.html", true},
        {"plain prefix, not components", site, "/ab.html", false},
        {"comment after a rule", site, "/a/x.html", false},
        {"pdf at the end", site, "/docs/x.pdf", false},
        {"pdf then a query", site, "/docs/x.pdf?page=2", true},
        {"query string", site, "/list.php?session=12", false},
        {"query string elsewhere", site, "/list.php?page=2&session=12", true},
        {"no query", site, "/list.php", true},
        {"star in the middle", site, "/shop/42/cart", false},
        {"star in the middle, other end", site, "/shop/42/basket", true},
        {"own group beside star", site, "/index.html", true},
        {"star group when no own group", "User-agent: other\nDisallow: /\nUser-agent: *\nDisallow: /b\n", "/b", false},
        {"other group never counts", "User-agent: other\nDisallow: /\nUser-agent: *\nDisallow: /b\n", "/a", true},
        {"own name in a longer word", "User-agent: NotVorrabine\nDisallow: /\n", "/a", true},
        {"own name in any case", "USER-AGENT: VORRABINE\nDISALLOW: /x\n", "/x", false},
        {"star groups are one",
         "User-agent: *\nDisallow: /a\nUser-agent: x\nDisallow: /\nUser-agent: *\nDisallow: /b\n", "/b", false},
        {"agent after a rule opens a new group", "User-agent: vorrabine\nDisallow: /a\nUser-agent: x\nDisallow: /b\n",
         "/b", true},
        {"lines before any group", "Disallow: /early\nUser-agent: *\nDisallow: /x\n", "/early", true},
        {"empty disallow matches nothing", "User-agent: *\nDisallow: /a\nDisallow:\n", "/a", false},
        {"letter case of paths", refusing("/Private"), "/private", true},
        {"field names in any case, blanks around", "user-AGENT :  *\n  disALLOW :  /x  \n", "/x/y", false},
        {"no leading slash", refusing("x"), "/x", false},
        {"sitemap lines keep the group", "User-agent: *\nSitemap: /s.xml\nDisallow: /x\n", "/x", false},
        // Line ends and the byte-order mark.
        {"CR lines", "User-agent: other\rDisallow: /a\rUser-agent: *\rDisallow: /b\r", "/b", false},
        {"CR lines keep groups apart", "User-agent: other\rDisallow: /a\rUser-agent: *\rDisallow: /b\r", "/a", true},
        {"CRLF lines", "User-agent: *\r\nDisallow: /a\r\n", "/a/x", false},
        {"byte-order mark", "\xEF\xBB\xBFUser-agent: other\nDisallow: /\nUser-agent: *\nDisallow: /b\n", "/a", true},
        {"byte-order mark, first group read", "\xEF\xBB\xBFUser-agent: *\nDisallow: /b\n", "/b", false},
        // Garbage.
        {"empty body", "", "/a", true},
        {"binary junk", std::string("\0\xff\x01\n", 4) + "User-agent: *\nDisallow: /a\n", "/a", false},
        {"lone percent", refusing("/a%"), "/a%", false},
        {"only colons", "user-agent:*\ndisallow::::\n", "/", true},
    };
    // The same loop as the classic table, with every row read in the Standard reading.
    for (const RuleCase& c : cases)
        EXPECT_EQ(allowedBy(c.body, c.path, RobotsReading::Standard), c.allowed) << c.name;
}

TEST(RobotsRules, RefusingAllRefusesEveryPath)
{
    RobotsRules rules;
    // The parsed "Allow: /" leaves /a open. refuseAll must then override it and refuse even the
    // empty path, which no rule covers.
    static_cast<void>(rules.parse("User-agent: *\nAllow: /\n", RobotsReading::Standard));
    EXPECT_FALSE(rules.disallows("/a"));
    rules.refuseAll();
    EXPECT_TRUE(rules.disallows("/a"));
    EXPECT_TRUE(rules.disallows(""));
}

TEST(RobotsRules, ParseTellsWhetherAnyRuleWasRead)
{
    RobotsRules rules;
    // One object is reused across both readings, so each parse must drop what the previous one
    // read.
    for (RobotsReading reading : {RobotsReading::Classic, RobotsReading::Standard}) {
        // A star record holding only a comment yields no rule: parse returns false and empty()
        // holds.
        EXPECT_FALSE(rules.parse("User-agent: *\n# nothing here\n", reading));
        EXPECT_TRUE(rules.empty());
        EXPECT_TRUE(rules.parse("User-agent: *\nDisallow: /a\n", reading));
        EXPECT_FALSE(rules.empty());
        // A second parse starts from nothing.
        EXPECT_FALSE(rules.parse("", reading));
        // After parse(""), a path that the previous body refused is allowed again, so parse starts
        // from nothing instead of adding to the old rules.
        EXPECT_FALSE(rules.disallows("/a"));
    }
    // An own group without rules: the server has none for this program.
    EXPECT_FALSE(rules.parse("User-agent: *\nDisallow: /\nUser-agent: vorrabine\n", RobotsReading::Standard));
}

TEST(RobotsRules, DeepAndLargeFilesStayWithinLimits)
{
    // One rule a hundred thousand folders deep: neither adding, matching nor destroying it
    // may recurse, and the node limit keeps it out whole.
    std::string deep = "Disallow: ";
    // Builds a Classic body with no agent line, which that reading still applies: one rule of
    // 100000 "/a" components, 200000 characters long, followed by a short /b rule.
    for (int i = 0; i < 100000; ++i)
        deep += "/a";
    deep += "\nDisallow: /b\n";
    RobotsRules rules;
    // The result of parse is not checked here, only the node count and the absence of the deep
    // rule.
    static_cast<void>(rules.parse(deep, RobotsReading::Classic));
    EXPECT_LE(rules.nodeCount(), MaxRobotsRuleNodes);
    EXPECT_FALSE(rules.disallows("/a/a/a"));

    // Beyond the node limit the reading ends; earlier rules stay in effect.
    std::string many = "User-agent: *\nDisallow: /first\n";
    // Each "/dN/" rule adds at least one node, so the MaxRobotsRuleNodes + 10 rules after /first
    // cannot all fit. Early ones such as /d5 are kept, while /d(MaxRobotsRuleNodes + 5), near the
    // end, falls past the limit.
    for (std::size_t i = 0; i < MaxRobotsRuleNodes + 10; ++i)
        many += "Disallow: /d" + std::to_string(i) + "/\n";
    RobotsRules limited;
    for (RobotsReading reading : {RobotsReading::Classic, RobotsReading::Standard}) {
        // parse still returns true, because rules were read before the limit ended the reading.
        // The same object is parsed once in each reading.
        EXPECT_TRUE(limited.parse(many, reading));
        EXPECT_LE(limited.nodeCount(), MaxRobotsRuleNodes);
        EXPECT_TRUE(limited.disallows("/first"));
        EXPECT_TRUE(limited.disallows("/d5/x"));
        EXPECT_FALSE(limited.disallows("/d" + std::to_string(MaxRobotsRuleNodes + 5) + "/x"));
    }
}

TEST(RobotsRules, OnlyTheFirstBytesAreReadAndACutLineIsDropped)
{
    // The header is 30 bytes: 14 for the agent line and 16 for the Disallow line. The comment line
    // adds "# " and "\n", 3 bytes around the x's. With MaxRobotsBodyBytes - 46 x's, the body is
    // MaxRobotsBodyBytes - 13 bytes long before the last line, so the 13 bytes "Disallow: /pr" are
    // the last ones read.
    std::string body = "User-agent: *\nDisallow: /kept\n";
    // The limit falls inside the last line, just after "Disallow: /pr".
    body += "# " + std::string(MaxRobotsBodyBytes - body.size() - 3 - 13, 'x') + "\n";
    body += "Disallow: /private\n";
    // Guards the arithmetic above, so a change to the limit or the header cannot silently move the
    // cut.
    ASSERT_EQ(body.substr(MaxRobotsBodyBytes - 13, 13), "Disallow: /pr");
    RobotsRules rules;
    for (RobotsReading reading : {RobotsReading::Classic, RobotsReading::Standard}) {
        EXPECT_TRUE(rules.parse(body, reading));
        EXPECT_TRUE(rules.disallows("/kept"));
        // Both /pr and /private stay allowed, so the cut line is dropped whole rather than read as
        // a shorter rule.
        EXPECT_FALSE(rules.disallows("/pr"));
        EXPECT_FALSE(rules.disallows("/private"));
        EXPECT_FALSE(rules.disallows("/"));
    }
}

class RobotsCacheTest : public ::testing::Test {
protected:
    // The log queue is process-wide, so it is emptied here; each test then sees only the entries
    // it caused.
    void SetUp() override { LogQueue::instance().takeAll(); }

    // Turns a map from "host:port" to a body into a RobotsFetch, with a mapped empty optional and
    // an absent key both giving an answer without a body.
    RobotsFetch fetcher(std::map<std::string, std::optional<std::string>> bodies)
    {
        // The function captures this to count calls in m_calls, so it must not outlive the
        // fixture. It ignores the reading argument, so both readings get the same body.
        return [this, bodies = std::move(bodies)](const std::string& host, std::uint16_t port, RobotsReading) {
            const std::string key = host + ":" + std::to_string(port);
            ++m_calls[key];
            auto it = bodies.find(key);
            RobotsAnswer answer;
            // For a key missing from bodies, answer keeps its defaults and no body. The cache
            // takes that answer for a server without a robots file.
            if (it != bodies.end())
                answer.body = it->second;
            return answer;
        };
    }

    // Fetch count for each "host:port" key as the cache passes it. The checks use operator[], so a
    // key never fetched reads as 0.
    std::map<std::string, int> m_calls;
};

TEST_F(RobotsCacheTest, FetchesEachServerAndPortOnce)
{
    RobotsCache cache;
    auto fetch = fetcher({{"example.com:80", "User-agent: *\nDisallow: /private\n"},
                          {"example.com:8080", "User-agent: *\nDisallow: /other\n"}});

    // The first call fetches and caches port 80. The upper-case host on the next call must hit
    // that same entry, while port 8080 gets its own entry and its own rules.
    EXPECT_FALSE(cache.allowed("example.com", 80, "/private/a", fetch));
    EXPECT_TRUE(cache.allowed("EXAMPLE.com", 80, "/public", fetch));
    EXPECT_TRUE(cache.allowed("example.com", 8080, "/private/a", fetch));
    EXPECT_FALSE(cache.allowed("example.com", 8080, "/other", fetch));
    // One fetch per server and port. A size of 2 shows that the upper-case host made no third
    // entry.
    EXPECT_EQ(m_calls["example.com:80"], 1);
    EXPECT_EQ(m_calls["example.com:8080"], 1);
    EXPECT_EQ(cache.size(), 2u);
}

TEST_F(RobotsCacheTest, ServerWithoutRobotsFileIsNotAskedAgain)
{
    RobotsCache cache;
    // No bodies at all, so every server answers with no file.
    auto fetch = fetcher({});
    EXPECT_TRUE(cache.allowed("nofile.org", 80, "/a", fetch));
    EXPECT_TRUE(cache.allowed("nofile.org", 80, "/b", fetch));
    EXPECT_EQ(m_calls["nofile.org:80"], 1);
    // For a server without a file, rulesFor gives an engaged optional holding a null pointer. A
    // server that gave no answer instead yields an empty optional.
    EXPECT_EQ(cache.rulesFor("nofile.org", 80, fetch), nullptr);
}

TEST_F(RobotsCacheTest, ClearReadsTheFilesAgain)
{
    RobotsCache cache;
    auto fetch = fetcher({{"a.org:80", "User-agent: *\nDisallow: /x\n"}});
    EXPECT_FALSE(cache.allowed("a.org", 80, "/x", fetch));
    // clear drops every cached entry, so the same path fetches again and the count reaches 2.
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_FALSE(cache.allowed("a.org", 80, "/x", fetch));
    EXPECT_EQ(m_calls["a.org:80"], 2);
}

TEST_F(RobotsCacheTest, RefusalIsLoggedInItsOwnCaseAndStatusIsShown)
{
    RobotsCache cache;
    // Slot 3 appears as "4:" in the status table, so lines are numbered from one. The slot is set
    // back to 0 after the check.
    setThreadSlot(3);
    auto fetch = fetcher({{"Example.com:80", "User-agent: *\nDisallow: /cgi-bin/\n"}});
    // The Classic reading lowers both sides, so the upper-case path is refused. The log entry
    // keeps the host and path as the caller wrote them.
    EXPECT_FALSE(cache.allowed("Example.com", 80, "/CGI-BIN/Run.cgi", fetch, RobotsReading::Classic));
    EXPECT_EQ(threadStatusTable().line(3), "4: Reading robots file.");
    setThreadSlot(0);

    std::vector<std::string> entries = LogQueue::instance().takeAll();
    // Exactly one entry, the refusal: fetching and reading the file log nothing here.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], "Access denied to /CGI-BIN/Run.cgi on Example.com (robots.txt file prohibits access)");

    // An allowed path logs nothing.
    EXPECT_TRUE(cache.allowed("example.com", 80, "/index.html", fetch, RobotsReading::Classic));
    EXPECT_TRUE(LogQueue::instance().takeAll().empty());
}

TEST_F(RobotsCacheTest, StandardReadingChecksTheQueryAndLogsTheDisplayPath)
{
    RobotsCache cache;
    auto fetch = fetcher({{"a.org:80", "User-agent: *\nDisallow: /*?session=\n"}});
    EXPECT_TRUE(cache.allowed("a.org", 80, "/list.php?page=1", fetch));
    EXPECT_FALSE(cache.allowed("a.org", 80, "/list.php?session=1", fetch));
    // The logged path leaves out the query.
    EXPECT_EQ(LogQueue::instance().takeAll(),
              std::vector<std::string>{"Access denied to /list.php on a.org (robots.txt file prohibits access)"});
    // The classic reading looks at the display path only, and keeps its rules apart.
    EXPECT_TRUE(cache.allowed("a.org", 80, "/list.php?session=1", fetch, RobotsReading::Classic));
    // The Classic call fetched a second time, so each reading caches its rules apart from the
    // other.
    EXPECT_EQ(m_calls["a.org:80"], 2);
}

TEST_F(RobotsCacheTest, UnreachableServerIsRefusedForTheCrawlAndLoggedOnce)
{
    RobotsCache cache;
    int calls = 0;
    // Every fetch reports the server unreachable.
    RobotsFetch fetch = [&](const std::string&, std::uint16_t, RobotsReading) {
        ++calls;
        RobotsAnswer answer;
        answer.unreachable = true;
        return answer;
    };
    // In the Standard reading the first answer refuses the server for the rest of the crawl. The
    // /b check is therefore refused without a second fetch, and calls stays 1.
    EXPECT_FALSE(cache.allowed("down.org", 80, "/a", fetch));
    EXPECT_FALSE(cache.allowed("down.org", 80, "/b", fetch));
    EXPECT_EQ(calls, 1);
    std::vector<std::string> entries = LogQueue::instance().takeAll();
    // The unreachable note appears once across both calls, and the refusal of /b once.
    EXPECT_EQ(std::count(entries.begin(), entries.end(),
                         "robots.txt of down.org could not be read: nothing more is requested from this server in this "
                         "crawl"),
              1);
    EXPECT_EQ(std::count(entries.begin(), entries.end(),
                         "Access denied to /b on down.org (robots.txt file prohibits access)"),
              1);

    // The classic reading takes such a server for one without a file.
    EXPECT_TRUE(cache.allowed("down.org", 80, "/a", fetch, RobotsReading::Classic));
    // The Classic reading allows the path and logs nothing for this server.
    EXPECT_TRUE(LogQueue::instance().takeAll().empty());
}

// No answer at all (a refused connection, a time-out, a failed TLS handshake) is not the
// server's word: nothing is kept or logged, the caller fails the record with the failure,
// and the next record asks again.
TEST_F(RobotsCacheTest, AServerThatDidNotAnswerIsAskedAgainAndNotRefused)
{
    // For each failure code the fetch returns a RobotsAnswer with failure set and no body.
    for (const int code : {InternetError::CannotConnect, InternetError::TimedOut, InternetError::SecureFailure}) {
        SCOPED_TRACE(code);
        RobotsCache cache;
        int calls = 0;
        bool answers = false;
        // Setting answers flips this fetch from failing to returning a body, within the same
        // cache.
        RobotsFetch fetch = [&](const std::string&, std::uint16_t, RobotsReading) {
            ++calls;
            RobotsAnswer answer;
            if (answers)
                answer.body = "User-agent: *\nDisallow: /b\n";
            else
                answer.failure = InternetError{code, "no answer"};
            return answer;
        };
        // Each reading calls both allowed and rulesFor, and none of these keeps an entry, so every
        // call fetches. That gives 2 readings × 2 calls = 4 fetches, with size 0 and an empty log.
        for (const RobotsReading reading : {RobotsReading::Standard, RobotsReading::Classic}) {
            EXPECT_FALSE(cache.allowed("down.org", 80, "/a", fetch, reading));
            EXPECT_FALSE(cache.rulesFor("down.org", 80, fetch, reading).has_value());
        }
        EXPECT_EQ(calls, 4);
        EXPECT_EQ(cache.size(), 0u);
        EXPECT_TRUE(LogQueue::instance().takeAll().empty());

        answers = true;
        // Once the server answers, this call makes the fifth fetch and caches the rules. The /b
        // check then reads those cached rules without a sixth fetch.
        EXPECT_TRUE(cache.allowed("down.org", 80, "/a", fetch));
        EXPECT_FALSE(cache.allowed("down.org", 80, "/b", fetch));
        EXPECT_EQ(calls, 5);
        // Drops the refusal entry so the next code starts with an empty queue.
        LogQueue::instance().takeAll();
    }
}

TEST_F(RobotsCacheTest, WorkersShareTheCache)
{
    RobotsCache cache;
    std::atomic<int> calls{0};
    // Every host gets the same body, which refuses /x and everything below it.
    RobotsFetch fetch = [&](const std::string&, std::uint16_t, RobotsReading) {
        ++calls;
        RobotsAnswer answer;
        answer.body = "User-agent: *\nDisallow: /x\n";
        return answer;
    };
    std::vector<std::thread> workers;
    std::atomic<int> refused{0};
    // Four workers make 200 checks each over hosts h0 to h9, so each host is checked 20 times per
    // worker.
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
    // All 800 checks are refused, whichever worker did the fetch.
    EXPECT_EQ(refused.load(), 800);
    EXPECT_EQ(cache.size(), 10u);
    // Two workers may fetch the same file at once, but never more than once each.
    EXPECT_GE(calls.load(), 10);
    // At most one fetch per worker per host: 4 × 10 = 40.
    EXPECT_LE(calls.load(), 40);
    // Clears the refusal entries the workers left behind.
    LogQueue::instance().takeAll();
}

} // namespace
} // namespace vorrabine
