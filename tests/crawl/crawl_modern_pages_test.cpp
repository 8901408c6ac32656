/*
 * Checks that, with the modernPages setting on, a crawl saves every object a page refers to once
 * and rewrites each reference so that it opens from the save folder, and that with the setting off
 * the page is saved in its older form. AllReferences pulls the references out of saved text, and
 * expectResolves resolves each one against the saved file's folder. FileWatch records the inode of
 * each file at the moment its record completes. Comparing that inode with the one after the crawl
 * shows whether the end of the crawl wrote the file a second time. References to what failed, was
 * filtered or was refused by robots.txt lead to the live site. A later run that saves such a
 * target restores the relative reference from a list left in the save folder.
 */
#include "tests/crawl/crawl_fixture.h"

#include "crawl/filter_check.h"
#include "crawl/view_sink.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <set>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// Every reference a saved page or style sheet holds: link attributes, each srcset
// candidate, url(...) and quoted @import names.
std::vector<std::string> AllReferences(const std::string& text)
{
    // The leading whitespace or "<" makes a name match only as a whole attribute, so "data-src" is
    // not also read as "src". Only double-quoted values are captured, and the match ignores case.
    static const std::regex attribute(
        R"re([\s<](href|src|data-src|poster|data|content|srcset|data-srcset)="([^"]*)")re", std::regex::icase);
    // The quote is optional, and the capture stops at a quote or ")". For example,
    // url('../fonts/f.woff2') yields ../fonts/f.woff2.
    static const std::regex url(R"re(url\(\s*['"]?([^'")]+)['"]?\s*\))re", std::regex::icase);
    // Only a double-quoted @import name is taken here; an @import written with url(...) is caught
    // by the url pattern instead.
    static const std::regex import(R"re(@import\s+"([^"]+)")re", std::regex::icase);
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), attribute); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1].str();
        const std::string value = (*it)[2].str();
        if (name.find("srcset") == std::string::npos) {
            out.push_back(value);
            continue;
        }
        // Candidates are split at ", " (comma and space), not at a bare comma, so a file name
        // holding a comma survives. "img/a.png 1x, img/a,2x.png 2x" gives img/a.png and
        // img/a,2x.png once the descriptor after the first space is cut off.
        std::size_t start = 0;
        while (start < value.size()) {
            std::size_t end = value.find(", ", start);
            // When no separator is left, end is npos, and substr with npos takes the rest of the
            // value.
            const std::string candidate = value.substr(start, end == std::string::npos ? end : end - start);
            out.push_back(candidate.substr(0, candidate.find(' ')));
            // Steps past the two-character separator, or ends the loop after the last candidate.
            start = end == std::string::npos ? value.size() : end + 2;
        }
    }
    // Style sheet matches are appended after all attribute matches, so the result is not in
    // document order.
    for (const std::regex* pattern : {&url, &import})
        for (auto it = std::sregex_iterator(text.begin(), text.end(), *pattern); it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1].str());
    return out;
}

bool IsAbsolute(const std::string& reference)
{
    // Only http and https count as absolute; anything else, including a path starting with "/", is
    // checked as a reference to resolve.
    return reference.rfind("http://", 0) == 0 || reference.rfind("https://", 0) == 0;
}

// Rejects the URLs that hold one of its words.
class WordsFilter : public FilterCheck {
public:
    // The first word contained in the URL decides and is named in the reason. An empty list lets
    // every URL through.
    bool check(LinkRecord* record, std::string& reason) override
    {
        for (const std::string& word : words)
            if (record->url().find(word) != std::string::npos) {
                reason = "Filtered: " + word;
                return false;
            }
        return true;
    }
    void reset() override {}
    std::vector<std::string> words;
};

// Notes the file (device and inode) of every record as it completes, before the end of
// the crawl can replace it.
class FileWatch : public ViewSink {
public:
    void notify(int code, LinkRecord* record) override
    {
        // Only RecordChanged notifications for completed records are noted; null records and other
        // codes are ignored.
        if (code != static_cast<int>(ViewCode::RecordChanged) || !record || record->state() != LinkState::Complete)
            return;
        struct stat info {};
        // A file that cannot be stat'ed at completion is not recorded.
        if (::stat(record->localPath().c_str(), &info) != 0)
            return;
        // The lock serialises notify against inodeAtCompletion, which the test calls after the
        // crawl.
        std::lock_guard lock(m_lock);
        // A later completion of the same path overwrites the inode noted earlier.
        m_inodes[record->localPath()] = info.st_ino;
    }
    ino_t inodeAtCompletion(const std::string& path)
    {
        std::lock_guard lock(m_lock);
        // operator[] yields 0 for a path never noted, the same value InodeOf returns for a missing
        // file.
        return m_inodes[path];
    }

private:
    std::mutex m_lock;
    std::map<std::string, ino_t> m_inodes;
};

ino_t InodeOf(const fs::path& path)
{
    struct stat info {};
    // Returns 0 when stat fails, so a missing file has inode 0.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class CrawlModernPages : public CrawlFixture {
protected:
    void SetUp() override
    {
        CrawlFixture::SetUp();
        // Applies to every test of this fixture; the later-run tests set both options again on
        // their own controller.
        controller.settings().modernPages = true;
        controller.settings().setFlag(Settings::showInfoEntries, true);
    }

    // Each reference of a saved file must lead to a saved file from the file's folder.
    void expectResolves(const fs::path& file, const std::vector<std::string>& references)
    {
        for (const std::string& reference : references) {
            if (reference == "./")
                continue; // the page's base element, which names its own folder
            // An absolute reference would lead to the live site instead of the copy.
            EXPECT_FALSE(IsAbsolute(reference)) << reference << " in " << file;
            const fs::path target = FileOfReference(file.parent_path(), reference);
            EXPECT_TRUE(fs::is_regular_file(target)) << reference << " in " << file << " -> " << target;
        }
    }

    void serveModernSite()
    {
        startServer();
        // The base element "/" makes the links resolve against the site root, not /sub/. So
        // img/a.png names /img/a.png, and the saved copy in sub/ must reach it through ../img/.
        const std::string page =
            "<html><head><base href=\"/\">\n"
            "<link rel=\"stylesheet\" href=\"css/theme.css?v=3\">\n"
            "<link rel=\"icon\" href=\"favicon.ico\">\n"
            "<meta property=\"og:image\" content=\"img/og.png\">\n"
            "<style>@import \"css/print.css\"; body { background: url(img/bg.png) }</style>\n"
            "</head><body style=\"background-image: url('img/body.png')\">\n"
            "<img src=\"img/a.png\" srcset=\"img/a.png 1x, img/a,2x.png 2x\">\n"
            "<picture><source srcset=\"img/p.webp\" type=\"image/webp\"><img src=\"img/p.png\"></picture>\n"
            "<img data-src=\"img/lazy.png\">\n"
            "<video poster=\"img/poster.png\" src=\"media/v.mp4\"></video>\n"
            "<object data=\"img/o.svg\"></object>\n"
            "<a href=\"list.php?page=2\">next</a> <a href=\"about\">about</a>\n"
            "<script>var app = \""
            + server.url("/js/app.js")
            + "\";</script>\n"
              "</body></html>";
        serve("/sub/page.html", page);
        serve("/", "<html><body>root</body></html>");
        serve("/css/theme.css",
              "@font-face { src: url(../fonts/f.woff2?#iefix) format(\"woff2\"), "
              "url('../fonts/f.woff2') }\nh1 { background: url(../img/h.png) }",
              "text/css");
        serve("/css/print.css", "p { color: black }", "text/css");
        serve("/list.php", "<html><body><a href=\"about\">about</a></body></html>");
        serve("/about", "<html><body>about</body></html>");
        // Each object has a neutral content type and a body naming its path, so the crawler can
        // find it only through the references.
        for (const char* path : {"/favicon.ico", "/img/og.png", "/img/bg.png", "/img/body.png", "/img/a.png",
                                 "/img/a,2x.png", "/img/p.webp", "/img/p.png", "/img/lazy.png", "/img/poster.png",
                                 "/img/o.svg", "/img/h.png", "/fonts/f.woff2", "/media/v.mp4", "/js/app.js"})
            serve(path, std::string("bytes of ") + path, "application/x-test");
    }

    // Every served object except the page itself and "/"; each must be requested exactly once.
    const std::vector<std::string> m_objects{"/favicon.ico",   "/img/og.png",     "/img/bg.png", "/img/body.png",
                                             "/img/a.png",     "/img/a,2x.png",   "/img/p.webp", "/img/p.png",
                                             "/img/lazy.png",  "/img/poster.png", "/img/o.svg",  "/img/h.png",
                                             "/fonts/f.woff2", "/media/v.mp4",    "/js/app.js",  "/css/theme.css",
                                             "/css/print.css", "/list.php",       "/about"};
};

TEST_F(CrawlModernPages, EveryReferenceOfAModernPageIsSavedOnceAndResolvesFromDisk)
{
    serveModernSite();
    ASSERT_EQ(crawl("/sub/page.html"), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(controller.stats().failed(), 0) << log.dump();
    // One request each, even though img/a.png appears in both src and srcset and the font appears
    // twice in the sheet.
    for (const std::string& path : m_objects)
        EXPECT_EQ(requests(path), 1) << path;

    // Pages and style sheets are named so that they open as such from disk.
    EXPECT_TRUE(fs::is_regular_file(savedPath("list.php_page=2.html")));
    EXPECT_TRUE(fs::is_regular_file(savedPath("about.html")));
    // The "?" of theme.css?v=3 becomes "_", and ".css" is appended so the file opens as a style
    // sheet from disk.
    EXPECT_TRUE(fs::is_regular_file(savedPath("css/theme.css_v=3.css")));

    const fs::path page = savedPath("sub/page.html");
    const std::vector<std::string> pageReferences = AllReferences(saved("sub/page.html"));
    // The served page holds 18 matching references: 15 attribute values (counting the base and
    // both candidates of the first srcset), two url() and one @import. The copy must keep at least
    // that many.
    EXPECT_GE(pageReferences.size(), 18u) << saved("sub/page.html");
    expectResolves(page, pageReferences);
    const fs::path sheet = savedPath("css/theme.css_v=3.css");
    const std::vector<std::string> sheetReferences = AllReferences(readFile(sheet));
    EXPECT_EQ(sheetReferences.size(), 3u) << readFile(sheet);
    expectResolves(sheet, sheetReferences);
    expectResolves(savedPath("list.php_page=2.html"), AllReferences(saved("list.php_page=2.html")));
    // The srcset keeps its descriptors, and its second candidate now climbs out of sub/ to the
    // saved image.
    EXPECT_NE(saved("sub/page.html").find("1x, ../img/a,2x.png 2x\""), std::string::npos)
        << "descriptors stay: " << saved("sub/page.html");
}

TEST_F(CrawlModernPages, WithTheSettingOffThePageIsSavedAsBefore)
{
    controller.settings().modernPages = false;
    serveModernSite();
    ASSERT_EQ(crawl("/sub/page.html"), CrawlOutcome::Complete) << log.dump();
    // Each of these is named only by data-src, poster, object data, meta content or a later srcset
    // candidate, which the old form does not follow.
    for (const char* path : {"/img/lazy.png", "/img/poster.png", "/img/o.svg", "/img/og.png", "/img/a,2x.png"})
        EXPECT_EQ(requests(path), 0) << path;
    // With the base element ignored, img/a.png resolves against /sub/page.html, giving
    // /sub/img/a.png.
    EXPECT_NE(record("/sub/img/a.png"), nullptr) << "links resolve against the page, not its base element";
    EXPECT_EQ(record("/img/a.png"), nullptr);
    const std::string page = saved("sub/page.html");
    EXPECT_NE(page.find("<img data-src=\"img/lazy.png\">"), std::string::npos) << page;
    EXPECT_NE(page.find("srcset=\"img/a.png 1x, img/a,2x.png 2x\""), std::string::npos) << page;
    EXPECT_NE(page.find("url('img/body.png')"), std::string::npos) << "the style attribute stays" << page;
    // The link is renamed like its saved file, but without the .html the modern setting adds.
    EXPECT_NE(page.find("href=\"list.php_page=2\""), std::string::npos) << "no .html is added: " << page;
}

TEST_F(CrawlModernPages, LinksToWhatWasNotSavedLeadToTheLiveSite)
{
    // A second server on another port; its URL is one of the filter words, so any link to it is
    // rejected.
    TestServer other;
    other.server().Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>other</html>", "text/html");
    });
    other.start();
    WordsFilter filter;
    filter.words = {"filtered", other.url("/")};
    controller.setFilter(&filter);
    startServer();
    // Four targets are not saved: a page with no handler, a page refused by robots.txt, a filtered
    // image and a page on the other server. b.html and img/ok.png are saved.
    const std::string index = "<html><body><a href=\"missing.html#part\">404</a>\n"
                              "<a href=\"private/secret.html\">robots</a>\n"
                              "<img src=\"img/filtered.png\">\n"
                              "<a href=\""
        + other.url("/page.html")
        + "\">other</a>\n"
          "<a href=\"b.html\">b</a> <img src=\"img/ok.png\"></body></html>";
    serve("/", index);
    serve("/robots.txt", "User-agent: *\nDisallow: /private/\n", "text/plain");
    serve("/b.html", "<html><body><a href=\"/\">home</a><img src=\"img/ok.png\"></body></html>");
    serve("/img/ok.png", "png", "image/png");
    serve("/img/filtered.png", "png", "image/png");
    serve("/private/secret.html", "<html>secret</html>");

    FileWatch watch;
    // Only NothingToDo is ruled out, since the failed targets may change the outcome.
    ASSERT_NE(RunCrawl(controller, server.url("/"), CrawlTimeout, &watch), CrawlOutcome::NothingToDo);
    const std::string page = saved("index.html");
    // Expected in attribute order, with the link's own fragment kept after the live URL.
    const std::vector<std::string> expectedUrls = {server.url("/missing.html") + "#part",
                                                   server.url("/private/secret.html"), server.url("/img/filtered.png"),
                                                   other.url("/page.html")};
    std::vector<std::string> urls;
    // Absolute references are collected in order; every other reference must resolve to a saved
    // file.
    for (const std::string& reference : AllReferences(page)) {
        if (IsAbsolute(reference))
            urls.push_back(reference);
        else
            expectResolves(savedPath("index.html"), {reference});
    }
    EXPECT_EQ(urls, expectedUrls) << page;
    EXPECT_EQ(requests("/img/filtered.png") + requests("/private/secret.html"), 0);

    // The missing page fails after index.html completes, so the end of the crawl writes index.html
    // again under a new inode.
    EXPECT_NE(InodeOf(savedPath("index.html")), watch.inodeAtCompletion(savedPath("index.html").string()))
        << "the page with links to what failed was replaced";
    EXPECT_EQ(InodeOf(savedPath("b.html")), watch.inodeAtCompletion(savedPath("b.html").string()))
        << "a page with nothing to change is left alone";
    // robots.txt was read before the page: only the link to the missing page is mended.
    EXPECT_NE(log.dump().find("1 rewritten (1 to the live site, 0 to saved files)"), std::string::npos) << log.dump();
    // The filter is local to the test, so it is removed from the controller before it goes out of
    // scope.
    controller.setFilter(nullptr);
}

TEST_F(CrawlModernPages, PagesReadAfterATargetFailedNeedNoSecondWriting)
{
    startServer();
    serve("/", "<html><body><a href=\"a.html\">a</a></body></html>");
    serve("/a.html", "<html><body><a href=\"missing.html\">404</a> <a href=\"b.html\">b</a></body></html>");
    serve("/b.html", "<html><body><a href=\"c.html\">c</a></body></html>");
    serve("/c.html", "<html><body><a href=\"missing.html#top\">404</a> <a href=\"/\">home</a></body></html>");
    controller.settings().maxThreads = 1; // the failure is known before c.html is read

    FileWatch watch;
    ASSERT_NE(RunCrawl(controller, server.url("/"), CrawlTimeout, &watch), CrawlOutcome::NothingToDo);
    const std::string page = saved("c.html");
    EXPECT_NE(page.find("href=\"" + server.url("/missing.html") + "#top\""), std::string::npos) << page;
    EXPECT_NE(page.find("href=\"index.html\""), std::string::npos) << page;
    // The failure was already known when c.html was read, so c.html is written once and keeps its
    // inode.
    EXPECT_EQ(InodeOf(savedPath("c.html")), watch.inodeAtCompletion(savedPath("c.html").string()));
    // a.html was read before the failure, so its link is the single one mended at the end of the
    // crawl.
    EXPECT_NE(saved("a.html").find("href=\"" + server.url("/missing.html") + "\""), std::string::npos);
    EXPECT_NE(log.dump().find("1 rewritten (1 to the live site, 0 to saved files)"), std::string::npos) << log.dump();
}

// What is known of a target when the page is read decides its reference at once: a link
// to a page named ".html" with a query gets the name the page is saved under, and a link
// that the robots.txt read before the page refuses gets its URL. The end of the crawl then
// writes no page again. An embedded object with such a name is not taken for a page.
TEST_F(CrawlModernPages, TargetsKnownWhenThePageIsReadAreWrittenRightTheFirstTime)
{
    startServer();
    serve("/robots.txt", "User-agent: *\nDisallow: /private/\n", "text/plain");
    serve("/",
          "<html><body><a href=\"list.html?page=2\">2</a> <a href=\"private/secret.html\">secret</a>\n"
          "<img src=\"pic.htm?size=2\"> <a href=\"b.html\">b</a></body></html>");
    serve("/list.html", "<html><body><a href=\"/\">home</a></body></html>");
    serve("/b.html", "<html><body><a href=\"private/other.html\">other</a></body></html>");
    serve("/pic.htm", "png", "image/png");
    serve("/private/secret.html", "<html>secret</html>");

    FileWatch watch;
    ASSERT_NE(RunCrawl(controller, server.url("/"), CrawlTimeout, &watch), CrawlOutcome::NothingToDo);
    const std::string page = saved("index.html");
    // The "?" becomes "_", and ".html" is appended because the target is a linked page.
    EXPECT_NE(page.find("href=\"list.html_page=2.html\""), std::string::npos) << page;
    EXPECT_NE(saved("list.html_page=2.html").find("href=\"index.html\""), std::string::npos)
        << "the page is saved under the name written";
    EXPECT_NE(page.find("href=\"" + server.url("/private/secret.html") + "\""), std::string::npos) << page;
    EXPECT_NE(saved("b.html").find("href=\"" + server.url("/private/other.html") + "\""), std::string::npos);
    // Embedded through img and served as image/png, so no .html is appended.
    EXPECT_NE(page.find("src=\"pic.htm_size=2\""), std::string::npos) << page;
    EXPECT_TRUE(fs::is_regular_file(savedPath("pic.htm_size=2")));
    EXPECT_EQ(requests("/private/secret.html") + requests("/private/other.html"), 0);
    for (const char* name : {"index.html", "b.html"})
        EXPECT_EQ(InodeOf(savedPath(name)), watch.inodeAtCompletion(savedPath(name).string())) << name;
    // The leading space keeps a count such as "10 rewritten" from matching.
    EXPECT_NE(log.dump().find(" 0 rewritten (0 to the live site, 0 to saved files)"), std::string::npos) << log.dump();
}

TEST_F(CrawlModernPages, AResumedCrawlThatSavesATargetRestoresItsRelativeReference)
{
    // The target answers 404 until this flag is set, so the first crawl records it as failed.
    std::atomic<bool> available{false};
    serve("/", "<html><body><a href=\"later.html\">later</a> <a href=\"now.html\">now</a></body></html>");
    serve("/now.html", "<html>now</html>");
    serveWith("/later.html", [&available](const httplib::Request&, httplib::Response& res) {
        if (available)
            res.set_content("<html>later</html>", "text/html");
        else
            res.status = 404;
    });
    controller.settings().maxThreads = 1;
    crawl("/");
    EXPECT_NE(saved("index.html").find("href=\"" + server.url("/later.html") + "\""), std::string::npos)
        << saved("index.html");
    // The failed target stays on the resume list, so the second crawl on the same controller
    // fetches it again.
    ASSERT_GT(controller.resumeListSize(), 0u) << log.dump();

    available = true;
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    const std::string page = saved("index.html");
    EXPECT_NE(page.find("href=\"later.html\""), std::string::npos) << page;
    EXPECT_NE(page.find("href=\"now.html\""), std::string::npos) << page;
    // No reference of the rewritten copy may lead to the live site any more.
    expectResolves(savedPath("index.html"), AllReferences(page));
}

} // namespace
} // namespace vorrabine::test

namespace vorrabine::test {
namespace {

// A later run of the program knows nothing of the links an earlier run wrote, except what
// that run left in the save folder.
class CrawlModernPagesLaterRun : public CrawlModernPages {
protected:
    // The first run: the home page links a page that fails and one that is saved; the end
    // of the crawl writes the failed page's URL into the saved home page.
    void crawlWithTheTargetMissing()
    {
        serveWith("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<html><body><a href=\"later.html#top\">later</a> <a href=\"now.html\">now</a></body></html>",
                "text/html");
        });
        serve("/now.html", "<html>now</html>");
        // Reads the member flag at request time, so tests can decide whether later.html fails.
        serveWith("/later.html", [this](const httplib::Request&, httplib::Response& res) {
            if (available)
                res.set_content("<html>later</html>", "text/html");
            else
                res.status = 404;
        });
        ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
        ASSERT_NE(saved("index.html").find("href=\"" + server.url("/later.html") + "#top\""), std::string::npos)
            << saved("index.html");
        ASSERT_TRUE(fs::exists(listPath()));
        // Set only after the first run, so the target fails there and succeeds in a later run
        // unless a test resets it.
        available = true;
        // Kept so the later run can check that rewriting the copy leaves its modification time
        // unchanged.
        pageTime = fs::last_write_time(savedPath("index.html"));
    }

    // The list a run leaves of saved copies that still lead to the live site; a later run reads it
    // to know which copies to mend.
    fs::path listPath() const { return saveDir.path() / "vorrabine_live_links.txt"; }

    std::atomic<bool> available{false};
    fs::file_time_type pageTime;
};

TEST_F(CrawlModernPagesLaterRun, SavingTheTargetAloneRestoresTheRelativeReference)
{
    crawlWithTheTargetMissing();
    // A new controller and tree, as a new run of the program has, fetches the page that
    // failed on its own: the home page is not read in this run.
    CrawlController again;
    // The same save folder, so this controller sees only the files and list the first run left.
    UseTestSettings(again.settings(), saveDir.str());
    again.settings().modernPages = true;
    again.settings().setFlag(Settings::showInfoEntries, true);
    ASSERT_EQ(RunCrawl(again, server.url("/later.html"), CrawlTimeout), CrawlOutcome::Complete) << log.dump();
    // "/" was requested once in total, by the first run; the later run mends index.html without
    // fetching it.
    EXPECT_EQ(requests("/"), 1);

    const std::string page = saved("index.html");
    EXPECT_NE(page.find("href=\"later.html#top\""), std::string::npos) << page;
    expectResolves(savedPath("index.html"), AllReferences(page));
    EXPECT_EQ(fs::last_write_time(savedPath("index.html")), pageTime) << "the copy keeps its time";
    EXPECT_NE(log.dump().find("1 rewritten (0 to the live site, 1 to saved files)"), std::string::npos) << log.dump();
    // The list is removed once no saved copy in it still leads to the live site.
    EXPECT_FALSE(fs::exists(listPath())) << "no saved copy leads to the live site any more";
}

TEST_F(CrawlModernPagesLaterRun, ACopyStillLeadingToTheLiveSiteIsLeftAlone)
{
    available = false;
    crawlWithTheTargetMissing();
    // crawlWithTheTargetMissing sets the flag at its end, so it is cleared again to make
    // later.html fail in this run too.
    available = false;
    const auto inode = InodeOf(savedPath("index.html"));
    CrawlController again;
    UseTestSettings(again.settings(), saveDir.str());
    again.settings().modernPages = true;
    again.settings().setFlag(Settings::showInfoEntries, true);
    // The outcome is not checked, since the target still fails.
    RunCrawl(again, server.url("/later.html"), CrawlTimeout);

    EXPECT_EQ(InodeOf(savedPath("index.html")), inode) << "a copy with nothing to change is not written";
    EXPECT_NE(saved("index.html").find("href=\"" + server.url("/later.html") + "#top\""), std::string::npos);
    EXPECT_TRUE(fs::exists(listPath())) << "the copy still leads to the live site";
}

} // namespace
} // namespace vorrabine::test
