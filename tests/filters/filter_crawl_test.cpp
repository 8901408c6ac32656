// The filter tree deciding what a real crawl fetches.
#include "crawl/crawl_controller.h"
#include "crawl/crawl_run.h"
#include "filters/filter_tree.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

namespace vorrabine {
namespace {

// Searches depth-first from node through every child record and returns the first record whose URL
// equals url exactly, or nullptr if there is none.
LinkRecord* FindByUrl(LinkRecord& node, const std::string& url)
{
    if (node.url() == url)
        return &node;
    for (std::size_t i = 0; i < node.childCount(); ++i)
        if (LinkRecord* found = FindByUrl(*node.childRecord(i), url))
            return found;
    return nullptr;
}

// A small site on a local server, crawled under a filter tree.
class FilteredCrawl : public ::testing::Test {
protected:
    // Registers a handler that counts each request for path under the mutex, because the server
    // answers on its own threads. It then replies with the given body and content type.
    void page(const std::string& path, const std::string& body, const char* type)
    {
        // path, body and type are captured by value, so the handler does not depend on the
        // caller's strings after page returns.
        server.server().Get(path, [this, path, body, type](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard guard(lock);
                ++requests[path];
            }
            res.set_content(body, type);
        });
    }

    // Crawls the site from the start path under the tree text; the outcome is checked here.
    void crawl(std::string_view treeText, const std::string& start = "/")
    {
        // Steps run in this order: start the server, load the tree text, then point the controller
        // at the filter and the temporary save folder, with no pause between requests. An ASSERT
        // inside this void helper only returns from the helper, which is why tests wrap their
        // calls in ASSERT_NO_FATAL_FAILURE.
        server.start();
        ASSERT_TRUE(filter.replaceFromTreeText(treeText));
        controller.setFilter(&filter);
        controller.settings().saveFolder = saveDir.str();
        controller.settings().workerPause = 0;
        // RunCrawl gives up after 30 seconds. Any outcome other than Complete fails the test.
        ASSERT_EQ(RunCrawl(controller, server.url(start), std::chrono::seconds(30)), CrawlOutcome::Complete);
    }

    test::TempDir saveDir;
    test::TestServer server;
    std::mutex lock;
    std::map<std::string, int> requests;
    FilterTree filter;
    CrawlController controller;
};

// The tree "{6;2;1{8;1;.zip}}" is a depth node allowing at most 2 pages, with an extension node
// under it that leaves out .zip files. d3.html is three pages from the root, so it is never
// requested, yet its record exists and carries the reason.
TEST_F(FilteredCrawl, DepthAndExtensionFiltersSkipRecordsWithTheirReasons)
{
    page("/", R"(<a href="d1.html">one</a> <a href="archive.zip">zip</a>)", "text/html");
    page("/d1.html", R"(<a href="d2.html">two</a>)", "text/html");
    page("/d2.html", R"(<a href="d3.html">three</a>)", "text/html");
    page("/d3.html", "deep", "text/html");
    page("/archive.zip", "PK", "application/zip");
    // No more than 2 pages away, and no .zip files.
    ASSERT_NO_FATAL_FAILURE(crawl("{6;2;1{8;1;.zip}}"));

    EXPECT_EQ(requests["/d1.html"], 1);
    EXPECT_EQ(requests["/d2.html"], 1);
    EXPECT_EQ(requests["/d3.html"], 0);
    EXPECT_EQ(requests["/archive.zip"], 0);

    LinkRecord& root = controller.tree().root();
    LinkRecord* zip = FindByUrl(root, server.url("/archive.zip"));
    LinkRecord* deep = FindByUrl(root, server.url("/d3.html"));
    ASSERT_NE(zip, nullptr);
    ASSERT_NE(deep, nullptr);
    // Each reason is the condition's rejection reason with "Filtered: " in front. The filtered
    // record is flagged Excluded and shows "Skipped", and no file is saved for it.
    EXPECT_EQ(zip->info(), "Filtered: Unwanted file extension.");
    EXPECT_EQ(deep->info(), "Filtered: Too deep.");
    EXPECT_TRUE(zip->hasFlags(LinkFlag::Excluded));
    EXPECT_EQ(zip->statusText(), "Skipped");
    // A pending count of 0 shows that filtered records are not left waiting at the end of the
    // crawl.
    EXPECT_EQ(root.pendingCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(saveDir.path() / server.siteFolder() / "archive.zip"));
}

// Parameterised by the depth limit in pages.
class DepthCrawl : public FilteredCrawl, public ::testing::WithParamInterface<int> {};

TEST_P(DepthCrawl, PagesUpToTheLimitAreSavedWithWhatTheyEmbed)
{
    const int limit = GetParam();
    page("/", R"(<link rel="stylesheet" href="s.css"><img src="p.png"><a href="d1.html">one</a>)", "text/html");
    page("/s.css", "body { background: url(bg.png) }", "text/css");
    page("/p.png", "png", "image/png");
    page("/bg.png", "png", "image/png");
    page("/d1.html", R"(<link rel="stylesheet" href="d1.css"><script src="d1.js"></script><a href="d2.html">two</a>)",
         "text/html");
    page("/d1.css", "p {}", "text/css");
    page("/d1.js", "var x;", "text/javascript");
    page("/d2.html", "two", "text/html");
    // For a limit of 1 this builds the tree text "{6;1;1}".
    ASSERT_NO_FATAL_FAILURE(crawl("{6;" + std::to_string(limit) + ";1}"));

    // Pages away from the root of each path; what a page embeds counts as the page.
    const std::map<std::string, int> away = {{"/s.css", 0},  {"/p.png", 0}, {"/bg.png", 0}, {"/d1.html", 1},
                                             {"/d1.css", 1}, {"/d1.js", 1}, {"/d2.html", 2}};
    // A path must be fetched exactly once when its depth is within the limit, and never otherwise.
    // Resources a page embeds count at that page's depth, so s.css, p.png and even bg.png, which
    // is named inside the style sheet, are fetched at limit 0.
    for (const auto& [path, depth] : away) {
        const bool wanted = depth <= limit;
        EXPECT_EQ(requests[path], wanted ? 1 : 0) << path << " at limit " << limit;
        // What a skipped page embeds is never found; the skipped records carry the reason.
        const LinkRecord* record = FindByUrl(controller.tree().root(), server.url(path));
        // At limit 0, d1.css and d1.js have no records because d1.html was never fetched, so only
        // records that exist are checked for the reason.
        if (!wanted && record) {
            EXPECT_EQ(record->info(), "Filtered: Too deep.") << path;
        }
    }
}

// "No more than 0 pages away" is the root page with its style sheet and pictures; 1 adds the
// pages it links to, with theirs.
INSTANTIATE_TEST_SUITE_P(Limits, DepthCrawl, ::testing::Values(0, 1));

// Parameterised by the modernPages setting.
class BelowRootCrawl : public FilteredCrawl, public ::testing::WithParamInterface<bool> {};

TEST_P(BelowRootCrawl, PagesBelowTheRootKeepTheirStyleSheetsAndScriptsOnModernPages)
{
    const bool modern = GetParam();
    controller.settings().modernPages = modern;
    page("/docs/",
         R"(<link rel="stylesheet" href="/static/site.css"><script src="/js/app.js"></script>)"
         R"(<a href="guide.html">guide</a> <a href="/other/page.html">other</a>)",
         "text/html");
    page("/static/site.css", "body { background: url(/img/bg.png) }", "text/css");
    page("/js/app.js", "var x;", "text/javascript");
    page("/img/bg.png", "png", "image/png");
    page("/docs/guide.html", "guide", "text/html");
    page("/other/page.html", "other", "text/html");
    // Only files in sub-directories of the root.
    ASSERT_NO_FATAL_FAILURE(crawl("{5;0;%root%}", "/docs/"));

    EXPECT_EQ(requests["/docs/guide.html"], 1);
    EXPECT_EQ(requests["/other/page.html"], 0);
    EXPECT_EQ(requests["/static/site.css"], modern ? 1 : 0);
    EXPECT_EQ(requests["/js/app.js"], modern ? 1 : 0);
    EXPECT_EQ(requests["/img/bg.png"], modern ? 1 : 0);
    LinkRecord* other = FindByUrl(controller.tree().root(), server.url("/other/page.html"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->info(), "Filtered: URL contents.");
}

INSTANTIATE_TEST_SUITE_P(ModernPages, BelowRootCrawl, ::testing::Bool());

// The allowed type "text/html" must match content types that add a charset parameter or differ in
// letter case, while image/png is filtered.
TEST_F(FilteredCrawl, MimeTypeFilterTakesPagesWhoseTypeCarriesACharset)
{
    page("/", R"(<a href="d1.html">one</a> <img src="p.png">)", "text/html; charset=utf-8");
    page("/d1.html", "page one", "TEXT/HTML; Charset=UTF-8");
    page("/p.png", "png", "image/png");
    ASSERT_NO_FATAL_FAILURE(crawl("{4;text/html}"));

    LinkRecord& root = controller.tree().root();
    LinkRecord* one = FindByUrl(root, server.url("/d1.html"));
    LinkRecord* png = FindByUrl(root, server.url("/p.png"));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(png, nullptr);
    EXPECT_FALSE(one->hasFlags(LinkFlag::Excluded)) << one->info();
    EXPECT_TRUE(std::filesystem::exists(saveDir.path() / server.siteFolder() / "d1.html"));
    EXPECT_EQ(png->info(), "Filtered: Unwanted MIME type.");
}

// A page answered "not modified" is read from its copy for the keyword conditions to see
// its text, not taken from the links an earlier crawl kept of it.
TEST_F(FilteredCrawl, AKeywordConditionReadsEveryUnchangedPageAgain)
{
    // Each handler sends the ETag "1" and answers 304 when the request carries that tag back, so
    // the second crawl sees every page as unchanged.
    for (const auto& [path, body] : std::map<std::string, std::string>{{"/", R"(needle <a href="a.html">a</a>)"},
                                                                       {"/a.html", R"(needle <a href="b.html">b</a>)"},
                                                                       {"/b.html", "needle"}}) {
        server.server().Get(path, [body = body](const httplib::Request& req, httplib::Response& res) {
            res.set_header("ETag", "\"1\"");
            if (req.get_header_value("If-None-Match") == "\"1\"")
                res.status = 304;
            else
                res.set_content(body, "text/html");
        });
    }
    ASSERT_NO_FATAL_FAILURE(crawl("{11;0;needle;0}"));
    ASSERT_EQ(controller.stats().completed(), 3);

    // A second controller uses the same filter and save folder. Because the tree has a keyword
    // condition, all three unchanged pages are read again from their saved copies and none is
    // replayed from stored links.
    CrawlController again;
    again.setFilter(&filter);
    again.settings().saveFolder = saveDir.str();
    again.settings().workerPause = 0;
    ASSERT_EQ(RunCrawl(again, server.url("/"), std::chrono::seconds(30)), CrawlOutcome::Complete);
    EXPECT_EQ(again.stats().unchanged(), 3);
    EXPECT_EQ(again.tree().pageLinks().copiesRescanned(), 3u);
    EXPECT_EQ(again.tree().pageLinks().pagesReplayed(), 0u);
}

} // namespace
} // namespace vorrabine
