/*
 * Tests a second crawl into a save folder that already holds a copy of the site. The served pages
 * use a query string, a directory URL, a percent-encoded UTF-8 name, a name with a space and a
 * fragment, a redirect, an image and a style sheet whose url() names a second image. The server
 * logs every request target, so each later crawl's requests can be compared with the first's. Each
 * test runs twice, once with the server answering 304 to conditional requests and once reusing
 * local files while the server answers fully. Either way it checks that no new URL is asked for,
 * no new file appears besides the update report, and every local reference still opens a saved
 * file.
 */
#include "tests/crawl/crawl_fixture.h"

#include <filesystem>
#include <set>
#include <utility>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* LastModified = "Wed, 21 Oct 2015 07:28:00 GMT";

// A second crawl into the same save folder reads pages from their copies, whose links
// are local references: it must find the URLs they stood for, not invent new ones.
class CrawlUpdate : public CrawlFixture {
protected:
    void SetUp() override
    {
        CrawlFixture::SetUp();
        // The logger runs on the server's threads, hence the lock. Collecting into a set records
        // each distinct target once.
        server.server().set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard lock(m_targetLock);
            m_targets.insert(req.target);
        });
        // The links cover the cases whose local references must map back to the right URL:
        // "x.php?id=3", "sub/", "caf%C3%A9.html", "my%20page.html#top", a redirecting "old.html",
        // and an image.
        page("/",
             R"(<html><head><link rel="stylesheet" href="s.css"></head><body>)"
             R"(<a href="x.php?id=3">x</a> <a href="sub/">sub</a> <a href="caf%C3%A9.html">cafe</a> )"
             R"(<a href="my%20page.html#top">mine</a> <a href="old.html">old</a> <img src="img/p.gif">)"
             R"(</body></html>)");
        page("/x.php", R"(<html><body><a href="/">home</a> <a href="sub/">sub</a></body></html>)");
        page("/sub/", R"(<html><body><a href="../x.php?id=3">x</a> <a href="../my page.html">mine</a></body></html>)");
        page("/caf\xC3\xA9.html", "<html><body>cafe</body></html>");
        page("/my page.html", R"(<html><body><a name="top">top</a></body></html>)");
        page("/new.html", "<html><body>new</body></html>");
        page("/s.css", "body { background: url(img/bg.png) }", "text/css");
        page("/img/p.gif", "GIF89a-p", "image/gif");
        page("/img/bg.png", "PNG-bg", "image/png");
        // /old.html answers a 301 to /new.html, so /new.html is fetched through the redirect and
        // not through a link of its own.
        serveWith("/old.html", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server.url("/new.html"), 301);
        });
    }

    // Answers an If-Modified-Since with 304 when the test says so.
    void page(const std::string& path, const std::string& body, const std::string& type = "text/html")
    {
        serveWith(path, [this, body, type](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Last-Modified", LastModified);
            // Each page sends Last-Modified. Only when the test sets m_answerNotModified and the
            // client sends If-Modified-Since does it get a 304; otherwise it gets the full body.
            if (m_answerNotModified && req.has_header("If-Modified-Since"))
                res.status = 304;
            else
                res.set_content(body, type.c_str());
        });
    }

    std::set<std::string> takeTargets()
    {
        std::lock_guard lock(m_targetLock);
        // Returns the targets seen so far and empties the set, so each crawl's requests are
        // checked apart from the earlier ones.
        return std::exchange(m_targets, {});
    }

    std::set<std::string> savedFiles() const
    {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(saveDir.path()))
            if (entry.is_regular_file())
                files.insert(fs::relative(entry.path(), saveDir.path()).string());
        return files;
    }

    // Every local reference of every saved page and style sheet names a saved file.
    void expectReferencesResolve()
    {
        // Image files are skipped because their bytes are not text to scan for references.
        for (const auto& entry : fs::recursive_directory_iterator(savedPath("")))
            if (entry.is_regular_file() && entry.path().extension() != ".gif" && entry.path().extension() != ".png")
                for (const std::string& ref : localReferences(readFile(entry.path()))) {
                    // A reference is resolved against the directory of the file that holds it.
                    // "../x.php?id=3" in sub/index is an example.
                    const fs::path target = FileOfReference(entry.path().parent_path(), ref);
                    EXPECT_TRUE(fs::is_regular_file(target)) << entry.path() << " refers to " << ref;
                }
    }

    static std::vector<std::string> localReferences(const std::string& text)
    {
        std::vector<std::string> out;
        // Absolute URLs (containing "://"), empty references and fragment-only references such as
        // "#top" are not local files, so they are left out.
        for (std::string ref : References(text))
            if (ref.find("://") == std::string::npos && !ref.empty() && ref.front() != '#')
                out.push_back(ref);
        // Picks up the text inside each "url(" up to the next ')', for example "img/bg.png" from
        // the style sheet.
        for (std::size_t at = text.find("url("); at != std::string::npos; at = text.find("url(", at + 1))
            out.push_back(text.substr(at + 4, text.find(')', at) - at - 4));
        return out;
    }

    // Atomic because the handlers read it on the server's threads while the test thread writes it.
    std::atomic<bool> m_answerNotModified{false};

private:
    std::mutex m_targetLock;
    std::set<std::string> m_targets;
};

TEST_F(CrawlUpdate, AnUnchangedSiteCrawledAgainAsksForNothingNewAndCreatesNoFile)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(controller.stats().failed(), 0) << log.dump();
    const std::set<std::string> firstTargets = takeTargets();
    const std::set<std::string> firstFiles = savedFiles();
    expectReferencesResolve();

    struct Case {
        const char* name;
        bool notModified;
        bool resumeLocalFiles;
    };
    // Both ways of updating must give the same result: conditional requests answered 304, or local
    // copies reused while the server still answers in full.
    for (const Case c : {Case{"304", true, false}, Case{"local files", false, true}}) {
        SCOPED_TRACE(c.name);
        m_answerNotModified = c.notModified;
        CrawlController again;
        UseTestSettings(again.settings(), saveDir.str());
        again.settings().setFlag(Settings::resumeLocalFiles, c.resumeLocalFiles);
        ASSERT_EQ(RunCrawl(again, server.url("/"), CrawlTimeout), CrawlOutcome::Complete) << log.dump();
        // A target the first crawl never asked for would mean a local reference was turned into a
        // URL that never existed.
        for (const std::string& target : takeTargets())
            EXPECT_EQ(firstTargets.count(target), 1u) << "new request " << target;
        // Only the update report is new.
        std::set<std::string> files = savedFiles();
        // erase returns how many it removed, so a sum of 2 shows both report files were written.
        // After that the remaining files must equal the first crawl's.
        EXPECT_EQ(files.erase("vorrabine_changes.json") + files.erase("vorrabine_changes.html"), 2u);
        EXPECT_EQ(files, firstFiles);
        expectReferencesResolve();
        EXPECT_EQ(again.stats().failed(), 0) << log.dump();
    }
}

} // namespace
} // namespace vorrabine::test
