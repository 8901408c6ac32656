#include "tests/crawl/crawl_fixture.h"

#include <fstream>
#include <set>

namespace vorrabine::test {
namespace {

// The values below stand for secrets: no log line, URL log line or failure message may
// show them, so the checks only say whether they were found.
constexpr const char* Session = "sid=S3ssionSecret";
constexpr const char* SessionValue = "S3ssionSecret";

bool contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

class CrawlCookies : public CrawlFixture {
protected:
    void SetUp() override
    {
        CrawlFixture::SetUp();
        controller.setUrlLog([this](std::string_view line) {
            std::lock_guard lock(m_urlLogLock);
            m_urlLog += line;
            m_urlLog += '\n';
        });
    }

    // A page that only a request carrying cookie gets; any other gets 403.
    void serveGuarded(const std::string& path, const std::string& body, const std::string& cookie,
                      const std::string& type = "text/html")
    {
        serveWith(path, [this, body, cookie, type](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(m_urlLogLock);
                m_ports.insert(req.remote_port);
            }
            if (!contains(req.get_header_value("Cookie"), cookie)) {
                res.status = 403;
                res.set_content("<html><body>Please log in</body></html>", "text/html");
                return;
            }
            res.set_content(body, type.c_str());
        });
    }

    // No cookie value in the log, the URL log or a record's last message.
    void expectNoValueShown(std::string_view value)
    {
        EXPECT_FALSE(contains(log.dump(), value)) << "a cookie value is in the log";
        std::lock_guard lock(m_urlLogLock);
        EXPECT_FALSE(contains(m_urlLog, value)) << "a cookie value is in the URL log";
        std::vector<const TreeNode*> nodes{&controller.tree().root()};
        while (!nodes.empty()) {
            const auto* record = static_cast<const LinkRecord*>(nodes.back());
            nodes.pop_back();
            EXPECT_FALSE(contains(record->info(), value)) << "a cookie value is in a message";
            for (const TreeNode* child : record->children())
                nodes.push_back(child);
        }
    }

    std::size_t connectionsSeen()
    {
        std::lock_guard lock(m_urlLogLock);
        return m_ports.size();
    }

    std::string writeCookieFile(const std::string& text)
    {
        const std::string path = (cookieDir.path() / "cookies.txt").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TempDir cookieDir;

private:
    std::mutex m_urlLogLock;
    std::string m_urlLog;
    std::set<int> m_ports;
};

// A site that sets its session cookie on the root and refuses every other page without
// it is copied whole, by two workers that share what the root set.
TEST_F(CrawlCookies, SessionCookieFromTheRootOpensEveryOtherPageForEveryWorker)
{
    std::string home = "<html><body>";
    for (int i = 0; i < 8; ++i)
        home += "<a href=\"p" + std::to_string(i) + ".html\">p</a>";
    serveWith("/", [home](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", std::string(Session) + "; Path=/; HttpOnly");
        res.set_content(home + "</body></html>", "text/html");
    });
    for (int i = 0; i < 8; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".html";
        serveGuarded(path, "<html><body>page " + std::to_string(i) + "</body></html>", Session);
    }
    controller.settings().maxThreads = 2;

    EXPECT_EQ(crawl(), CrawlOutcome::Complete);
    for (int i = 0; i < 8; ++i) {
        const std::string name = "p" + std::to_string(i) + ".html";
        SCOPED_TRACE(name);
        EXPECT_EQ(record("/" + name)->state(), LinkState::Complete) << record("/" + name)->info();
        EXPECT_EQ(saved(name), "<html><body>page " + std::to_string(i) + "</body></html>");
    }
    // Each worker keeps a connection of its own: both carried the cookie.
    EXPECT_GE(connectionsSeen(), 2u);
    expectNoValueShown(SessionValue);
}

// The usual rules decide which stored cookie goes with a request.
TEST_F(CrawlCookies, ExpiredPathBoundAndCancelledCookiesAreSentOnlyWhereTheyBelong)
{
    serveWith("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "keep=KeepValue");
        res.set_header("Set-Cookie", "old=OldValue; Expires=Thu, 01 Jan 1970 00:00:01 GMT");
        res.set_header("Set-Cookie", "gone=GoneValue; Max-Age=0");
        res.set_header("Set-Cookie", "later=LaterValue; Max-Age=3600");
        res.set_header("Set-Cookie", "deep=DeepValue; Path=/private");
        res.set_header("Set-Cookie", "other=OtherValue; Domain=example.org");
        res.set_content(R"(<html><body><a href="a.html">a</a><a href="private/b.html">b</a></body></html>)",
                        "text/html");
    });
    serve("/a.html", "<html><body>a</body></html>");
    serve("/private/b.html", "<html><body>b</body></html>");

    EXPECT_EQ(crawl(), CrawlOutcome::Complete);
    ASSERT_EQ(requestHeader("/a.html", "Cookie").size(), 1u);
    ASSERT_EQ(requestHeader("/private/b.html", "Cookie").size(), 1u);
    const std::string a = requestHeader("/a.html", "Cookie")[0];
    const std::string b = requestHeader("/private/b.html", "Cookie")[0];
    struct Case {
        const char* value;
        bool toA;
        bool toB;
    };
    const Case cases[] = {
        {"KeepValue", true, true},  {"LaterValue", true, true},  {"DeepValue", false, true},
        {"OldValue", false, false}, {"GoneValue", false, false}, {"OtherValue", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(contains(a, c.value), c.toA);
        EXPECT_EQ(contains(b, c.value), c.toB);
    }
    EXPECT_TRUE(requestHeader("/", "Cookie")[0].empty());
}

// A Secure cookie, set by the site or read from a file, never goes over plain http.
// (The loopback address 127.0.0.1 counts as a secure place, as in browsers; this site is
// served from another loopback address, which does not.)
TEST_F(CrawlCookies, SecureCookieNeverGoesOverHttp)
{
    TestServer plain("127.0.0.2");
    std::mutex lock;
    std::vector<std::string> sent;
    plain.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "sec=SecureValue; Secure");
        res.set_header("Set-Cookie", "open=OpenValue");
        res.set_content(R"(<html><body><a href="next.html">n</a></body></html>)", "text/html");
    });
    plain.server().Get("/next.html", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard hold(lock);
        sent.push_back(req.get_header_value("Cookie"));
        res.set_content("<html><body>next</body></html>", "text/html");
    });
    try {
        plain.start();
    } catch (const std::exception&) {
        GTEST_SKIP() << "no second loopback address here";
    }
    controller.settings().cookieFile = writeCookieFile("127.0.0.2\tFALSE\t/\tTRUE\t0\tfiled\tFiledSecureValue\n");

    EXPECT_EQ(RunCrawl(controller, plain.url("/"), CrawlTimeout), CrawlOutcome::Complete) << log.dump();
    plain.stop();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(contains(sent[0], "OpenValue"));
    EXPECT_FALSE(contains(sent[0], "SecureValue"));
    EXPECT_FALSE(contains(sent[0], "FiledSecureValue"));
}

// A cookies.txt exported from a logged-in browser lets the crawl through from the root on.
TEST_F(CrawlCookies, CookieFileLetsTheCrawlThroughPagesThatNeedTheSession)
{
    serveGuarded("/", R"(<html><body><a href="inside.html">in</a></body></html>)", Session);
    serveGuarded("/inside.html", "<html><body>inside</body></html>", Session);
    controller.settings().cookieFile =
        writeCookieFile("# Netscape HTTP Cookie File\n"
                        "\n"
                        "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tS3ssionSecret\r\n");

    EXPECT_EQ(crawl(), CrawlOutcome::Complete);
    EXPECT_EQ(record("/inside.html")->state(), LinkState::Complete) << record("/inside.html")->info();
    EXPECT_EQ(saved("inside.html"), "<html><body>inside</body></html>");
    EXPECT_EQ(log.countContaining("Cookie file"), 0) << log.dump();
    expectNoValueShown(SessionValue);
}

// A damaged line is logged with its number and skipped; the good lines still count, and
// a file that cannot be read leaves the crawl going without cookies.
TEST_F(CrawlCookies, DamagedCookieFileLinesAreLoggedByNumberAndTheCrawlGoesOn)
{
    serveGuarded("/", R"(<html><body><a href="second.html">2</a></body></html>)", "first=FirstValue");
    serveGuarded("/second.html", "<html><body>second</body></html>", "second=SecondValue");
    const std::string path = writeCookieFile("# comment\n"
                                             "127.0.0.1\tFALSE\t/\tFALSE\t0\tfirst\tFirstValue\n"
                                             "127.0.0.1\tFALSE\t/\tFALSE\tsoon\tbroken\tBrokenValue\n"
                                             "127.0.0.1 FALSE / FALSE 0 spaced SpacedValue\n"
                                             "127.0.0.1\tFALSE\t/\tFALSE\t0\tsecond\tSecondValue\n");
    controller.settings().cookieFile = path;

    EXPECT_EQ(crawl(), CrawlOutcome::Complete);
    EXPECT_EQ(record("/second.html")->state(), LinkState::Complete);
    EXPECT_EQ(log.countContaining("Cookie file " + path + ", line 3:"), 1) << log.dump();
    EXPECT_EQ(log.countContaining("Cookie file " + path + ", line 4:"), 1) << log.dump();
    EXPECT_EQ(log.countContaining("Cookie file "), 2) << log.dump();
    expectNoValueShown("BrokenValue");
    expectNoValueShown("SpacedValue");
    expectNoValueShown("FirstValue");

    controller.settings().cookieFile = (cookieDir.path() / "missing.txt").string();
    EXPECT_EQ(crawl("/second.html"), CrawlOutcome::Complete);
    EXPECT_EQ(log.countContaining("Cannot read the cookie file " + controller.settings().cookieFile), 1) << log.dump();
    EXPECT_EQ(record("/second.html")->state(), LinkState::Failed);
}

} // namespace
} // namespace vorrabine::test
