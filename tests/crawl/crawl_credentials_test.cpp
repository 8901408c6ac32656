// Site and proxy credentials, and certificates, in whole crawls.
#include "tests/crawl/crawl_fixture.h"

#include "platform/site_credential.h"
#include "tests/support/tls_test_server.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* DigestChallenge = "Digest realm=\"site\", nonce=\"5f4e3d2c1b0a\", qop=\"auth\"";

// A handler that lets in only the given user by Digest, and asks everyone else.
std::function<void(const httplib::Request&, httplib::Response&)> digestProtected(std::string user, std::string body)
{
    return [user, body](const httplib::Request& q, httplib::Response& r) {
        const std::string given = q.get_header_value("Authorization");
        if (given.starts_with("Digest ") && given.find("username=\"" + user + "\"") != std::string::npos) {
            r.set_content(body, "text/html");
            return;
        }
        r.status = 401;
        r.set_header("WWW-Authenticate", DigestChallenge);
        r.set_content("denied", "text/html");
    };
}

// Every Authorization and Proxy-Authorization value a server saw.
struct SeenHeaders {
    std::mutex lock;
    std::vector<std::string> authorization;
    std::vector<std::string> proxyAuthorization;

    void note(const httplib::Request& q)
    {
        std::lock_guard guard(lock);
        authorization.push_back(q.get_header_value("Authorization"));
        proxyAuthorization.push_back(q.get_header_value("Proxy-Authorization"));
    }
    std::vector<std::string> all(std::vector<std::string> SeenHeaders::*which)
    {
        std::lock_guard guard(lock);
        return this->*which;
    }
};

class CrawlCredentialsTest : public CrawlFixture {
protected:
    void SetUp() override
    {
        CrawlFixture::SetUp();
        // No proxy of the machine's may take the crawls, unless a test names one.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unset.push_back(std::make_unique<ScopedEnvironment>(name, ""));
        unset.push_back(std::make_unique<ScopedEnvironment>("no_proxy", ""));
    }

    bool logMentions(std::string_view part) const { return log.countContaining(part) > 0; }

    std::vector<std::unique_ptr<ScopedEnvironment>> unset;
};

TEST_F(CrawlCredentialsTest, SiteCredentialAnswersTheChallengeOfItsServerNeverInClear)
{
    SeenHeaders atRoot;
    const auto page = digestProtected("me", "<html><a href=\"a.html\">a</a></html>");
    serveWith("/", [&](const httplib::Request& q, httplib::Response& r) {
        atRoot.note(q);
        page(q, r);
    });
    serveWith("/a.html", digestProtected("me", "<html>a</html>"));
    controller.settings().userName = "me";
    controller.settings().credential = EncodeCredential("me", "site-pw");

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);
    EXPECT_EQ(saved("a.html"), "<html>a</html>") << log.dump();
    const std::vector<std::string> sent = atRoot.all(&SeenHeaders::authorization);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "") << "nothing goes before the server asks";
    for (const std::string& value : sent)
        EXPECT_FALSE(value.starts_with("Basic")) << value;
}

TEST_F(CrawlCredentialsTest, SiteCredentialStaysBehindWhenTheRootMovesToAnotherServer)
{
    TestServer other;
    SeenHeaders atOther;
    other.server().Get(".*", [&atOther](const httplib::Request& q, httplib::Response& r) {
        atOther.note(q);
        r.status = 401;
        r.set_header("WWW-Authenticate", "Basic realm=\"elsewhere\"");
    });
    other.start();
    serveWith("/", [&other](const httplib::Request&, httplib::Response& r) {
        r.status = 302;
        r.set_header("Location", other.url("/"));
    });
    controller.settings().userName = "me";
    controller.settings().credential = EncodeCredential("me", "site-pw");

    crawl("/");
    const std::vector<std::string> elsewhere = atOther.all(&SeenHeaders::authorization);
    EXPECT_FALSE(elsewhere.empty()) << log.dump();
    for (const std::string& value : elsewhere)
        EXPECT_EQ(value, "") << "the other server asked, but the credential is not for it";
}

TEST_F(CrawlCredentialsTest, UserAndPasswordOfTheRootUrlAreUsedAndNeverShown)
{
    const auto page = [this](const httplib::Request& q, httplib::Response& r) {
        const std::string link = "http://x:leaked-pw@127.0.0.1:" + std::to_string(server.port()) + "/b.html";
        digestProtected("urluser", "<html><a href=\"" + link + "\">b</a></html>")(q, r);
    };
    serveWith("/", page);
    serve("/b.html", "<html>b</html>");
    startServer();
    const std::string root = "http://urluser:url-pw@127.0.0.1:" + std::to_string(server.port()) + "/";

    EXPECT_EQ(RunCrawl(controller, root, CrawlTimeout), CrawlOutcome::Complete);
    EXPECT_NE(saved("index.html").find("<html>"), std::string::npos) << log.dump();
    EXPECT_EQ(requests("/b.html"), 1) << log.dump();
    EXPECT_EQ(controller.tree().root().url(), server.url("/"));
    EXPECT_FALSE(logMentions("url-pw")) << log.dump();
    EXPECT_FALSE(logMentions("leaked-pw")) << log.dump();
}

TEST_F(CrawlCredentialsTest, ProxyCredentialNeverReachesAWebSite)
{
    SeenHeaders seen;
    serveWith("/", [&seen](const httplib::Request& q, httplib::Response& r) {
        seen.note(q);
        r.set_content("<html>home</html>", "text/html");
    });
    controller.settings().proxyUserName = "px";
    controller.settings().proxyCredential = EncodeCredential("px", "proxy-pw");

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);
    ASSERT_FALSE(seen.all(&SeenHeaders::proxyAuthorization).empty());
    for (const std::string& value : seen.all(&SeenHeaders::proxyAuthorization))
        EXPECT_EQ(value, "");
}

// tinyproxy on 127.0.0.1, letting in only the user "px" with the password "proxy-pw".
class TinyProxy {
public:
    TinyProxy() : m_port(closedPort())
    {
        const fs::path config = m_folder.path() / "tinyproxy.conf";
        writeFile(config,
                  "Port " + std::to_string(m_port)
                      + "\nListen 127.0.0.1\nTimeout 30\nBasicAuth px proxy-pw\nAllow 127.0.0.1\n"
                        "MaxClients 20\nLogLevel Critical\n");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execlp("tinyproxy", "tinyproxy", "-d", "-c", config.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 200 && !listening(); ++i)
            std::this_thread::sleep_for(25ms);
    }
    ~TinyProxy()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
    bool listening() const { return acceptsConnections(m_port); }

private:
    TempDir m_folder;
    int m_port;
    pid_t m_pid = -1;
};

class CrawlTlsTest : public CrawlCredentialsTest {
protected:
    void SetUp() override
    {
        CrawlCredentialsTest::SetUp();
        tls.server().Get("/", [this](const httplib::Request& q, httplib::Response& r) {
            seen.note(q);
            r.set_content("<html><a href=\"page.html\">p</a></html>", "text/html");
        });
        tls.server().Get("/page.html", [this](const httplib::Request& q, httplib::Response& r) {
            seen.note(q);
            r.set_content("<html>secure page</html>", "text/html");
        });
        tls.server().Get("/robots.txt", [this](const httplib::Request& q, httplib::Response& r) {
            seen.note(q);
            ++robotsAsked;
            r.set_content("User-agent: *\nDisallow: /private\n", "text/plain");
        });
        tls.start();
    }

    CrawlOutcome crawlTls() { return RunCrawl(controller, tls.url("/"), CrawlTimeout); }
    // Where a path of the TLS site is saved: the folder of its own port.
    fs::path tlsSaved(const std::string& relative) const
    {
        return saveDir.path() / ("127.0.0.1+" + std::to_string(tls.port())) / relative;
    }
    bool pageSaved() const { return fs::exists(tlsSaved("page.html")); }

    TlsTestServer tls;
    SeenHeaders seen;
    std::atomic<int> robotsAsked{0};
};

TEST_F(CrawlTlsTest, AnUnknownAuthorityFailsTheLinkWithTheCertificateError)
{
    crawlTls();
    EXPECT_FALSE(fs::exists(tlsSaved("index.html")));
    EXPECT_TRUE(logMentions("certificate")) << log.dump();
    EXPECT_TRUE(seen.all(&SeenHeaders::authorization).empty());
}

TEST_F(CrawlTlsTest, ATrustedAuthoritySavesTheSiteRobotsFileIncluded)
{
    controller.settings().caCertificateFile = tls.authorityFile();
    EXPECT_EQ(crawlTls(), CrawlOutcome::Complete) << log.dump();
    EXPECT_TRUE(pageSaved()) << log.dump();
    EXPECT_GT(robotsAsked.load(), 0);
    EXPECT_FALSE(logMentions("certificates are not checked"));
}

TEST_F(CrawlTlsTest, UncheckedCertificatesAreWarnedOfAtEveryStart)
{
    controller.settings().checkCertificates = false;
    crawlTls();
    EXPECT_TRUE(pageSaved()) << log.dump();
    crawlTls();
    EXPECT_EQ(log.countContaining("certificates are not checked"), 2) << log.dump();
}

TEST_F(CrawlTlsTest, ThroughAProxyTheProxyAloneGetsItsCredential)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.listening()) << "tinyproxy did not start (tools/bootstrap installs tinyproxy-bin)";
    Settings& settings = controller.settings();
    settings.caCertificateFile = tls.authorityFile();
    settings.proxyServer = proxy.address();
    settings.proxyUserName = "px";
    settings.proxyCredential = EncodeCredential("px", "proxy-pw");

    EXPECT_EQ(crawlTls(), CrawlOutcome::Complete) << log.dump();
    EXPECT_TRUE(pageSaved()) << log.dump();
    ASSERT_FALSE(seen.all(&SeenHeaders::proxyAuthorization).empty());
    for (const std::string& value : seen.all(&SeenHeaders::proxyAuthorization))
        EXPECT_EQ(value, "") << "sent inside the tunnel to the web site";
}

TEST_F(CrawlTlsTest, AProxyThatRefusesTheCredentialStopsTheCrawlWithItsAnswer)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.listening());
    Settings& settings = controller.settings();
    settings.caCertificateFile = tls.authorityFile();
    settings.proxyServer = proxy.address();
    settings.proxyUserName = "px";
    settings.proxyCredential = EncodeCredential("px", "wrong-pw");

    EXPECT_EQ(crawlTls(), CrawlOutcome::Aborted) << log.dump();
    EXPECT_FALSE(fs::exists(tlsSaved("index.html")));
    EXPECT_TRUE(logMentions("The proxy refused the connection")) << log.dump();
    EXPECT_FALSE(logMentions("wrong-pw")) << log.dump();
    EXPECT_TRUE(seen.all(&SeenHeaders::authorization).empty()) << "nothing reached the site";
}

} // namespace
} // namespace vorrabine::test
