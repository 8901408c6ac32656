#include "tests/crawl/crawl_fixture.h"

#include "crawl/partial_copies.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* LastModified = "Wed, 21 Oct 2015 07:28:00 GMT";
constexpr int PageCount = 24;

std::string pageName(int n)
{
    return n == 0 ? "/" : "/p" + std::to_string(n) + ".html";
}

// An XHTML page as documentation generators write them: the XML declaration first.
std::string xhtmlPage(int n, const std::string& extra = {})
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                       "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"x.dtd\">"
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Page "
        + std::to_string(n) + "</title><link rel=\"stylesheet\" href=\"/s.css\"/></head><body>" + extra;
    for (int k = 1; k <= 3; ++k)
        body +=
            "<a href=\"p" + std::to_string((n + k) % PageCount == 0 ? 1 : (n + k) % PageCount) + ".html\">next</a> ";
    if (n == 0)
        body += "<a href=\"list.php?page=2\">a page named for a browser</a>";
    body += "<img src=\"/i" + std::to_string(n % 4) + ".png\"/></body></html>";
    return body;
}

struct Answer {
    std::string path;
    int status = 0;
    bool conditional = false;
};

// A site served as nginx serves static files: a fixed Last-Modified, and a 304 with
// neither body nor Content-Type when If-Modified-Since names exactly that date.
class CrawlRecrawl : public CrawlFixture {
protected:
    void SetUp() override
    {
        CrawlFixture::SetUp();
        controller.settings().modernPages = true;
        server.server().set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            std::lock_guard lock(m_answerLock);
            m_answers.push_back({req.path, res.status, req.has_header("If-Modified-Since")});
        });
        for (int n = 0; n < PageCount; ++n)
            staticFile(
                pageName(n), [n, this] { return xhtmlPage(n, n == 0 ? m_rootExtra : std::string()); }, "text/html",
                [n, this] { return n == 0 ? m_rootDate : std::string(LastModified); });
        staticFile(
            "/s.css", [] { return std::string("body { background: url(bg.png) }"); }, "text/css");
        staticFile(
            "/list.php", [] { return std::string("<html><body><a href=\"p2.html\">2</a></body></html>"); },
            "text/html");
        for (const char* picture : {"/i0.png", "/i1.png", "/i2.png", "/i3.png", "/bg.png"})
            staticFile(
                picture, [picture] { return std::string("PNG-") + picture; }, "image/png");
    }

    void staticFile(
        const std::string& path, std::function<std::string()> body, const std::string& type,
        std::function<std::string()> date = [] { return std::string(LastModified); })
    {
        serveWith(path, [this, body, type, date](const httplib::Request& req, httplib::Response& res) {
            if (m_delay.count() > 0)
                std::this_thread::sleep_for(m_delay);
            const std::string modified = date();
            res.set_header("Last-Modified", modified);
            if (req.get_header_value("If-Modified-Since") == modified) {
                res.status = 304;
                return;
            }
            res.set_content(body(), type.c_str());
        });
    }

    std::vector<Answer> takeAnswers()
    {
        std::lock_guard lock(m_answerLock);
        return std::exchange(m_answers, {});
    }

    std::map<std::string, std::string> savedFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(savedPath("")))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), savedPath("")).string()] = readFile(entry.path());
        return files;
    }

    std::set<std::string> registeredUrls(CrawlController& owner)
    {
        std::set<std::string> urls;
        std::vector<LinkRecord*> todo{&owner.tree().root()};
        while (!todo.empty()) {
            LinkRecord* record = todo.back();
            todo.pop_back();
            urls.insert(record->url());
            for (std::size_t i = 0; i < record->childCount(); ++i)
                todo.push_back(record->childRecord(i));
        }
        return urls;
    }

    // Every relative reference of every saved page and style sheet names a saved file,
    // and no reference leads to the live site.
    void expectCopyBrowsesOffline()
    {
        for (const auto& [name, text] : savedFiles()) {
            if (name.size() < 5 || (name.substr(name.size() - 5) != ".html" && name.substr(name.size() - 4) != ".css"))
                continue;
            EXPECT_EQ(text.find(server.url("/")), std::string::npos) << name << " leads to the live site";
            for (const std::string& ref : References(text)) {
                if (ref.find("://") != std::string::npos || ref.empty() || ref.front() == '#')
                    continue;
                const fs::path target = FileOfReference(savedPath(name).parent_path(), ref);
                EXPECT_TRUE(fs::is_regular_file(target)) << name << " refers to " << ref;
            }
        }
    }

    std::string m_rootExtra;
    std::string m_rootDate = LastModified;
    std::chrono::milliseconds m_delay{0};

private:
    std::mutex m_answerLock;
    std::vector<Answer> m_answers;
};

// An update crawl of an unchanged site asks for every object conditionally, is answered
// 304 for all of them, reads every page from its copy for its links, and so visits the
// whole site again without a body crossing the network, whatever the resume setting; a
// crawl while offline does the same from the copies alone.
TEST_F(CrawlRecrawl, AnUnchangedSiteIsVisitedWholeWithOnlyConditionalRequests)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    ASSERT_EQ(controller.stats().failed(), 0) << log.dump();
    const std::set<std::string> firstUrls = registeredUrls(controller);
    ASSERT_GE(firstUrls.size(), static_cast<std::size_t>(PageCount + 5));
    const std::map<std::string, std::string> firstFiles = savedFiles();
    (void)takeAnswers();

    struct Case {
        const char* name;
        bool resumePartialFiles;
        bool offline;
    };
    for (const Case c :
         {Case{"resume on", true, false}, Case{"resume off", false, false}, Case{"offline", true, true}}) {
        SCOPED_TRACE(c.name);
        CrawlController again;
        UseTestSettings(again.settings(), saveDir.str());
        again.settings().modernPages = true;
        again.settings().setFlag(Settings::resumePartialFiles, c.resumePartialFiles);
        if (c.offline)
            again.setNetwork([] { return true; }, [] { return true; });
        ASSERT_EQ(RunCrawl(again, server.url("/"), CrawlTimeout), CrawlOutcome::Complete) << log.dump();

        EXPECT_EQ(registeredUrls(again), firstUrls) << "every object of the first crawl is visited again";
        for (const Answer& answer : takeAnswers()) {
            if (answer.path == "/robots.txt")
                continue;
            EXPECT_FALSE(c.offline) << "a request while offline: " << answer.path;
            EXPECT_TRUE(answer.conditional) << answer.path;
            EXPECT_EQ(answer.status, 304) << answer.path;
        }
        EXPECT_EQ(savedFiles(), firstFiles) << "every copy stays byte for byte as it was";
        EXPECT_EQ(again.stats().failed(), 0) << log.dump();
        EXPECT_EQ(again.stats().unchanged(), static_cast<int>(firstUrls.size())) << log.dump();
        EXPECT_EQ(again.stats().bytes(), 0u) << "nothing was downloaded";
        EXPECT_EQ(again.stats().completed() - again.stats().binary(), PageCount + 2)
            << "the pages and the style sheet count as pages, not binaries";
    }
}

// A crawl of a complete copy stopped part-way leaves the copy browsable: the references
// of a page rewritten by the stopped crawl lead to the copies of the earlier crawl, not to
// the live site, wherever the stop falls.
TEST_F(CrawlRecrawl, AStoppedRecrawlLeavesTheCompleteCopyBrowsable)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    const int total = controller.stats().completed();
    expectCopyBrowsesOffline();

    // The start page changed on the server: the stopped crawl writes it anew.
    m_rootExtra = "<p>news</p>";
    m_rootDate = "Thu, 22 Oct 2015 07:28:00 GMT";
    m_delay = 15ms;
    for (const int percent : {10, 50, 90}) {
        SCOPED_TRACE(percent);
        CrawlController again;
        UseTestSettings(again.settings(), saveDir.str(), 1);
        again.settings().modernPages = true;
        std::atomic<bool> done{false};
        std::thread stopper([&] {
            while (!done && again.stats().completed() < total * percent / 100)
                std::this_thread::sleep_for(1ms);
            again.stop(false);
        });
        const CrawlOutcome outcome = RunCrawl(again, server.url("/"), CrawlTimeout);
        done = true;
        stopper.join();
        EXPECT_EQ(outcome, CrawlOutcome::Aborted) << log.dump();
        EXPECT_LT(again.stats().completed(), total);
        EXPECT_NE(saved("index.html").find("news"), std::string::npos);
        expectCopyBrowsesOffline();
    }
}

// Two sites on one host, told apart by their ports, keep a folder each and a shortcut
// each although their start pages share a title; a file the index says was saved for
// another URL is not taken for this URL's copy.
TEST_F(CrawlRecrawl, SitesOnOtherPortsKeepTheirOwnCopiesAndShortcuts)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    TestServer other;
    std::atomic<int> conditional{0};
    other.server().Get("/", [&conditional](const httplib::Request& req, httplib::Response& res) {
        if (req.has_header("If-Modified-Since"))
            ++conditional;
        res.set_header("Last-Modified", "Fri, 23 Oct 2015 07:28:00 GMT");
        res.set_content("<html><head><title>Page 0</title></head><body>other site</body></html>", "text/html");
    });
    other.start();

    CrawlController second;
    UseTestSettings(second.settings(), saveDir.str());
    second.settings().modernPages = true;
    ASSERT_EQ(RunCrawl(second, other.url("/"), CrawlTimeout), CrawlOutcome::Complete) << log.dump();
    EXPECT_NE(server.siteFolder(), other.siteFolder());
    EXPECT_NE(readFile(saveDir.path() / other.siteFolder() / "index.html").find("other site"), std::string::npos);
    EXPECT_NE(saved("index.html").find("Page 0"), std::string::npos);
    EXPECT_EQ(saved("index.html").find("other site"), std::string::npos) << "the first site's copy is its own";
    EXPECT_NE(readFile(saveDir.path() / "Page 0.url").find(server.siteFolder() + "/index.html"), std::string::npos);
    EXPECT_NE(readFile(saveDir.path() / "Page 0 (2).url").find(other.siteFolder() + "/index.html"), std::string::npos);

    // A copy at the same name saved for another URL: no conditional request from it.
    const fs::path copy = saveDir.path() / other.siteFolder() / "index.html";
    std::ofstream(saveDir.path() / "vorrabine_index.txt", std::ios::app)
        << other.siteFolder() << "/index.html\thttp://elsewhere.example/\n";
    CrawlController third;
    UseTestSettings(third.settings(), saveDir.str());
    third.settings().modernPages = true;
    ASSERT_EQ(RunCrawl(third, other.url("/"), CrawlTimeout), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(conditional.load(), 0);
    EXPECT_FALSE(third.tree().root().hasFlags(LinkFlag::FromLocalCopy));
    other.stop();
}

// A partial copy is known as such after any interruption, a kill included: its journal
// line is written before its first byte. The next crawl completes it with a range when
// the server still sends the version it was begun from, and fetches it whole otherwise.
TEST_F(CrawlRecrawl, APartialCopyLeftByAKillIsResumedFromTheSameVersionOnly)
{
    std::string big(600 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 13 % 251);
    serve("/files/", R"(<html><body><a href="big.bin">big</a></body></html>)");
    serveWith("/files/big.bin", [&big](const httplib::Request&, httplib::Response& res) {
        res.set_header("Last-Modified", LastModified);
        res.set_content(big, "application/octet-stream");
    });
    startServer();
    const std::string relative = server.siteFolder() + "/files/big.bin";
    struct Case {
        const char* name;
        const char* journalVersion;
        bool resumed;
    };
    for (const Case c :
         {Case{"same version", LastModified, true}, Case{"other version", "Tue, 20 Oct 2015 07:28:00 GMT", false}}) {
        SCOPED_TRACE(c.name);
        const TempDir folder;
        fs::create_directories(folder.path() / server.siteFolder() / "files");
        // What a killed crawl leaves: half the body, the time of the kill, the journal line.
        std::ofstream(folder.path() / relative, std::ios::binary) << big.substr(0, 250000);
        std::ofstream(folder.path() / std::string(PartialCopies::FileName))
            << "+" << relative << "\t" << c.journalVersion << "\n";
        CrawlController again;
        UseTestSettings(again.settings(), folder.str());
        const std::size_t before = requestHeader("/files/big.bin", "Range").size();
        ASSERT_EQ(RunCrawl(again, server.url("/files/"), CrawlTimeout), CrawlOutcome::Complete) << log.dump();
        EXPECT_TRUE(readFile(folder.path() / relative) == big) << "the copy is the served body";
        const std::vector<std::string> ranges = requestHeader("/files/big.bin", "Range");
        const bool asked =
            std::find(ranges.begin() + static_cast<std::ptrdiff_t>(before), ranges.end(), "bytes=250000-")
            != ranges.end();
        EXPECT_EQ(asked, c.resumed);
        if (c.resumed) {
            EXPECT_EQ(requestHeader("/files/big.bin", "If-Range").back(), LastModified)
                << "the rest is asked for only from the version held";
        }
        const std::vector<std::string> since = requestHeader("/files/big.bin", "If-Modified-Since");
        EXPECT_EQ(since.back(), "") << "a partial copy never asks whether it changed";
        PartialCopies journal;
        journal.load(folder.str());
        EXPECT_FALSE(journal.versionOf(folder.str() + "/" + relative)) << "the whole copy is no longer partial";
    }
}

// The journal is written before the body: a transfer cut off while it runs leaves the
// copy listed as partial on disk.
TEST_F(CrawlRecrawl, TheJournalNamesACopyWhileItsBodyIsWritten)
{
    std::atomic<bool> release{false};
    serve("/files/", R"(<html><body><a href="slow.bin">slow</a></body></html>)");
    serveWith("/files/slow.bin", [&release](const httplib::Request&, httplib::Response& res) {
        res.set_header("Last-Modified", LastModified);
        res.set_content_provider(1 << 20, "application/octet-stream",
                                 [&release](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset > 0) {
                                         while (!release)
                                             std::this_thread::sleep_for(5ms);
                                         return false;
                                     }
                                     const std::string block(64 * 1024, 'x');
                                     return sink.write(block.data(), block.size());
                                 });
    });
    startServer();
    const fs::path journal = saveDir.path() / std::string(PartialCopies::FileName);
    std::thread crawler([this] { (void)RunCrawl(controller, server.url("/files/"), CrawlTimeout); });
    bool listed = false;
    for (int i = 0; i < 2000 && !listed; ++i) {
        listed =
            readFile(journal).find("+" + server.siteFolder() + "/files/slow.bin\t" + LastModified) != std::string::npos;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(listed) << readFile(journal);
    controller.stop(true);
    release = true;
    crawler.join();
    server.stop();
}

} // namespace
} // namespace vorrabine::test
