// Whole crawls against a real nginx: HTTP/2 over TLS where the server offers it, HTTP/1.1
// where it does not, and what must hold on both (compression, ranges, cookies, a server
// that ends its connections).
#include "crawl/crawl_controller.h"
#include "crawl/crawl_run.h"
#include "crawl/partial_copies.h"
#include "tests/crawl/crawl_fixture.h"
#include "tests/support/nginx_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds Timeout{60};
constexpr int PageCount = 12;
// The files' date: nginx sends it as Last-Modified and in each ETag.
constexpr std::time_t FileTime = 1445412480;

std::string pattern(std::size_t size)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>((i * 13 + i / 251) % 256);
    return out;
}

// The entity tag nginx gives a file: its date and size in hexadecimal.
std::string entityTag(std::size_t size)
{
    std::ostringstream tag;
    tag << std::hex << '"' << FileTime << '-' << size << '"';
    return tag.str();
}

// A page long enough for nginx to compress, and a link to the next pages.
std::string page(int n)
{
    std::string text = "<html><head><link rel=stylesheet href=\"s.css\"></head><body>";
    for (int line = 0; line < 200; ++line)
        text += "<p>Page " + std::to_string(n) + " says the same thing again, line " + std::to_string(line) + ".</p>\n";
    for (int next = n + 1; next < std::min(n + 3, PageCount); ++next)
        text += "<a href=\"p" + std::to_string(next) + ".html\">next</a>";
    return text + "<img src=\"big.bin\"></body></html>";
}

class CrawlHttp2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!NginxServer::available())
            GTEST_FAIL() << "nginx is not installed (tools/bootstrap installs it)";
    }

    // Writes the site into the server's folder, every file dated FileTime.
    static void writeSite(const NginxServer& server)
    {
        const fs::path root = server.root();
        writeFile(root / "index.html", "<html><body><a href=\"p0.html\">start</a></body></html>");
        for (int n = 0; n < PageCount; ++n)
            writeFile(root / ("p" + std::to_string(n) + ".html"), page(n));
        writeFile(root / "s.css", "body { background: url(bg.png) }");
        writeFile(root / "bg.png", pattern(3000));
        // Larger than the transfer's body buffer: the stream is paused and resumed.
        writeFile(root / "big.bin", pattern(3 * 1024 * 1024 + 17));
        for (const auto& entry : fs::recursive_directory_iterator(root))
            fs::last_write_time(entry.path(),
                                std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(FileTime)));
    }

    // Where the crawl saved a file of the served folder.
    fs::path savedCopy(const std::string& relative) const
    {
        for (const auto& entry : fs::directory_iterator(saveDir.path()))
            if (entry.is_directory() && fs::exists(entry.path() / relative))
                return entry.path() / relative;
        return {};
    }

    // Every file of the served folder has a copy with the same bytes (pages rewritten
    // for offline reading are compared by their text).
    void expectWholeCopy(const NginxServer& server)
    {
        for (const auto& entry : fs::recursive_directory_iterator(server.root())) {
            if (!entry.is_regular_file())
                continue;
            const std::string relative = fs::relative(entry.path(), server.root()).string();
            SCOPED_TRACE(relative);
            const fs::path copy = savedCopy(relative);
            ASSERT_FALSE(copy.empty()) << "no copy";
            if (!relative.ends_with(".html")) {
                EXPECT_TRUE(readFile(copy) == readFile(entry.path())) << "the copy differs";
            } else if (relative != "index.html") {
                EXPECT_NE(readFile(copy).find("says the same thing again, line 199"), std::string::npos)
                    << "the page is cut short";
            }
        }
    }

    CrawlOutcome crawl(NginxServer& server, const std::string& path = "/")
    {
        controller.settings().caCertificateFile = server.authorityFile();
        return RunCrawl(controller, server.url(path), Timeout);
    }

    TempDir saveDir;
    ScopedConfigHome config;
    LogCapture log;
    CrawlController controller;
};

// The protocol follows what the server offers, and the copy is the same either way.
TEST_F(CrawlHttp2, EachServerIsSpokenToInTheNewestProtocolItOffers)
{
    struct Case {
        const char* name;
        bool tls;
        bool http2;
        bool archive;
        const char* protocol;
    };
    for (const Case c : {Case{"TLS with HTTP/2", true, true, false, "HTTP/2.0"},
                         Case{"TLS without HTTP/2", true, false, false, "HTTP/1.1"},
                         Case{"plain HTTP", false, false, false, "HTTP/1.1"},
                         // An archive keeps HTTP/1.1 messages, as replay tools read them.
                         Case{"TLS with HTTP/2, archived", true, true, true, "HTTP/1.1"}}) {
        SCOPED_TRACE(c.name);
        NginxServer server({c.tls, c.http2, "gzip on; gzip_types text/css;"});
        writeSite(server);
        server.start();
        const TempDir folder;
        CrawlController crawler;
        UseTestSettings(crawler.settings(), folder.str());
        crawler.settings().caCertificateFile = server.authorityFile();
        crawler.settings().webArchive = c.archive;
        ASSERT_EQ(RunCrawl(crawler, server.url("/"), Timeout), CrawlOutcome::Complete) << log.dump();
        const std::vector<NginxServer::Entry> requests = server.requests();
        ASSERT_GE(requests.size(), PageCount + 4u);
        for (const NginxServer::Entry& entry : requests)
            EXPECT_EQ(entry.protocol, c.protocol) << entry.uri;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            if (!entry.is_directory())
                continue;
            EXPECT_TRUE(readFile(entry.path() / "big.bin") == readFile(server.root() / "big.bin"));
            EXPECT_NE(readFile(entry.path() / "p11.html").find("line 199"), std::string::npos);
        }
    }
}

// Pages come compressed and are saved decoded; a body larger than the buffer is paused
// and resumed on its stream without losing a byte.
TEST_F(CrawlHttp2, CompressedPagesAndALargeBodyArriveWhole)
{
    NginxServer server({true, true, "gzip on; gzip_types text/css;"});
    writeSite(server);
    server.start();
    UseTestSettings(controller.settings(), saveDir.str());
    ASSERT_EQ(crawl(server), CrawlOutcome::Complete) << log.dump();
    expectWholeCopy(server);
    for (const NginxServer::Entry& entry : server.requests()) {
        if (entry.uri == "/p3.html") {
            EXPECT_LT(entry.bodyBytes, static_cast<long long>(fs::file_size(server.root() / "p3.html")) / 4)
                << "the page came compressed";
        }
    }
}

// A server that ends each connection after a few requests (GOAWAY), and a request it
// answers by resetting: every other file still arrives, and the reset one fails alone.
TEST_F(CrawlHttp2, AServerThatEndsConnectionsLosesNoLink)
{
    NginxServer server({true, true, "keepalive_requests 3; location = /p5.html { return 444; }"});
    writeSite(server);
    server.start();
    UseTestSettings(controller.settings(), saveDir.str());
    const CrawlOutcome outcome = crawl(server);
    EXPECT_EQ(outcome, CrawlOutcome::Complete) << log.dump();
    // Each page links the next two, so every other page is still reached.
    for (int n = 0; n < PageCount; ++n) {
        const std::string name = "p" + std::to_string(n) + ".html";
        if (n != 5) {
            EXPECT_FALSE(savedCopy(name).empty()) << name << "\n" << log.dump();
        }
    }
    EXPECT_TRUE(readFile(savedCopy("big.bin")) == readFile(server.root() / "big.bin"));
    LinkRecord* reset = controller.tree().registry().find(server.url("/p5.html"));
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->state(), LinkState::Failed);
}

// The root's server going down while pages are on their way over HTTP/2 is the same
// connection failure as over HTTP/1.1: the crawl stops at once, and what was not finished
// is kept for resuming.
TEST_F(CrawlHttp2, TheRootServerGoingDownStopsTheCrawlWithTheRestKept)
{
    // Slow pages, so that the server goes while streams are open.
    NginxServer server({true, true, "location ~ ^/p { limit_rate 8k; }"});
    writeSite(server);
    server.start();
    UseTestSettings(controller.settings(), saveDir.str());
    std::atomic<bool> crawled{false};
    std::thread downer([&] {
        while (!crawled && server.requests().size() < 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.stop();
    });
    const CrawlOutcome outcome = crawl(server);
    crawled = true;
    downer.join();
    EXPECT_EQ(outcome, CrawlOutcome::Aborted) << log.dump();
    EXPECT_GT(controller.resumeListSize(), 0u) << log.dump();
    int saved = 0;
    for (int n = 0; n < PageCount; ++n)
        saved += savedCopy("p" + std::to_string(n) + ".html").empty() ? 0 : 1;
    EXPECT_LT(saved, PageCount) << "the crawl stopped before the end";
}

// A partial copy left by an earlier crawl is completed with a range over HTTP/2.
TEST_F(CrawlHttp2, APartialCopyIsCompletedWithARange)
{
    NginxServer server({true, true, ""});
    writeSite(server);
    server.start();
    const std::string big = readFile(server.root() / "big.bin");
    const std::string url = server.url();
    const std::string port = url.substr(url.rfind(':') + 1, url.size() - url.rfind(':') - 2);
    const std::string relative = "127.0.0.1+" + port + "/big.bin";
    // What an interrupted crawl leaves: the first bytes, and the journal line naming them.
    fs::create_directories(saveDir.path() / ("127.0.0.1+" + port));
    std::ofstream(saveDir.path() / relative, std::ios::binary) << big.substr(0, 250000);
    std::ofstream(saveDir.path() / std::string(PartialCopies::FileName))
        << "+" << relative << "\t" << entityTag(big.size()) << "\n";

    UseTestSettings(controller.settings(), saveDir.str());
    ASSERT_EQ(crawl(server), CrawlOutcome::Complete) << log.dump();
    EXPECT_TRUE(readFile(saveDir.path() / relative) == big) << "the copy is the served file";
    const std::vector<NginxServer::Entry> requests = server.requests();
    const auto ranged = std::find_if(requests.begin(), requests.end(), [](const NginxServer::Entry& e) {
        return e.uri == "/big.bin" && !e.range.empty();
    });
    ASSERT_NE(ranged, requests.end()) << log.dump();
    EXPECT_EQ(ranged->protocol, "HTTP/2.0");
    EXPECT_EQ(ranged->range, "bytes=250000-");
    EXPECT_EQ(ranged->status, 206);
    EXPECT_EQ(ranged->bodyBytes, static_cast<long long>(big.size() - 250000));
}

// A cookie the server sets on one answer goes with the requests that follow, whichever
// worker's connection carries them.
TEST_F(CrawlHttp2, CookiesSetByTheServerGoWithLaterRequests)
{
    NginxServer server({true, true,
                        "location = /login.html { add_header Set-Cookie \"session=abc123; Path=/\"; }\n"
                        "location /private/ { if ($cookie_session != \"abc123\") { return 403; } }"});
    writeFile(server.root() / "login.html", "<html><body><a href=\"private/a.html\">a</a></body></html>");
    std::string links;
    for (int n = 0; n < 6; ++n) {
        links += "<a href=\"p" + std::to_string(n) + ".html\">p</a>";
        writeFile(server.root() / "private" / ("p" + std::to_string(n) + ".html"), "<html><body>secret</body></html>");
    }
    writeFile(server.root() / "private" / "a.html", "<html><body>" + links + "</body></html>");
    server.start();
    UseTestSettings(controller.settings(), saveDir.str());
    ASSERT_EQ(crawl(server, "/login.html"), CrawlOutcome::Complete) << log.dump();
    int privatePages = 0;
    for (const NginxServer::Entry& entry : server.requests()) {
        if (!entry.uri.starts_with("/private/"))
            continue;
        ++privatePages;
        EXPECT_EQ(entry.status, 200) << entry.uri;
        EXPECT_EQ(entry.cookie, "session=abc123") << entry.uri;
        EXPECT_EQ(entry.protocol, "HTTP/2.0");
    }
    EXPECT_EQ(privatePages, 7);
}

} // namespace
} // namespace vorrabine::test
