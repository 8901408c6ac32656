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
    void page(const std::string& path, const std::string& body, const char* type)
    {
        server.server().Get(path, [this, path, body, type](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard guard(lock);
                ++requests[path];
            }
            res.set_content(body, type);
        });
    }

    // Crawls the site from "/" under the tree text; the outcome is checked here.
    void crawl(std::string_view treeText)
    {
        server.start();
        ASSERT_TRUE(filter.replaceFromTreeText(treeText));
        controller.setFilter(&filter);
        controller.settings().saveFolder = saveDir.str();
        controller.settings().workerPause = 0;
        ASSERT_EQ(RunCrawl(controller, server.url("/"), std::chrono::seconds(30)), CrawlOutcome::Complete);
    }

    test::TempDir saveDir;
    test::TestServer server;
    std::mutex lock;
    std::map<std::string, int> requests;
    FilterTree filter;
    CrawlController controller;
};

TEST_F(FilteredCrawl, DepthAndExtensionFiltersSkipRecordsWithTheirReasons)
{
    page("/", R"(<a href="d1.html">one</a> <a href="archive.zip">zip</a>)", "text/html");
    page("/d1.html", R"(<a href="d2.html">two</a>)", "text/html");
    page("/d2.html", R"(<a href="d3.html">three</a>)", "text/html");
    page("/d3.html", "deep", "text/html");
    page("/archive.zip", "PK", "application/zip");
    // Depth below 3, and no .zip files.
    ASSERT_NO_FATAL_FAILURE(crawl("{6;3;1{8;1;.zip}}"));

    EXPECT_EQ(requests["/d1.html"], 1);
    EXPECT_EQ(requests["/d2.html"], 1);
    EXPECT_EQ(requests["/d3.html"], 0);
    EXPECT_EQ(requests["/archive.zip"], 0);

    LinkRecord& root = controller.tree().root();
    LinkRecord* zip = FindByUrl(root, server.url("/archive.zip"));
    LinkRecord* deep = FindByUrl(root, server.url("/d3.html"));
    ASSERT_NE(zip, nullptr);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(zip->info(), "Filtered: Unwanted file extension.");
    EXPECT_EQ(deep->info(), "Filtered: Too deep.");
    EXPECT_TRUE(zip->hasFlags(LinkFlag::Excluded));
    EXPECT_EQ(zip->statusText(), "Skipped");
    EXPECT_EQ(root.pendingCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(saveDir.path() / server.siteFolder() / "archive.zip"));
}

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

} // namespace
} // namespace vorrabine
