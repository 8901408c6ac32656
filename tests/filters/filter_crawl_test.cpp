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

TEST(FilterCrawl, DepthAndExtensionFiltersSkipRecordsWithTheirReasons)
{
    test::TempDir saveDir;
    test::TestServer server;
    std::mutex lock;
    std::map<std::string, int> requests;
    auto page = [&](const std::string& path, const std::string& body, const char* type) {
        server.server().Get(path, [&, path, body, type](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard guard(lock);
                ++requests[path];
            }
            res.set_content(body, type);
        });
    };
    page("/", R"(<a href="d1.html">one</a> <a href="archive.zip">zip</a>)", "text/html");
    page("/d1.html", R"(<a href="d2.html">two</a>)", "text/html");
    page("/d2.html", R"(<a href="d3.html">three</a>)", "text/html");
    page("/d3.html", "deep", "text/html");
    page("/archive.zip", "PK", "application/zip");
    server.start();

    CrawlController controller;
    FilterTree filter;
    // Depth below 3, and no .zip files.
    ASSERT_TRUE(filter.replaceFromTreeText("{6;3;1{8;1;.zip}}"));
    controller.setFilter(&filter);
    controller.settings().saveFolder = saveDir.str();
    controller.settings().workerPause = 0;

    ASSERT_EQ(RunCrawl(controller, server.url("/"), std::chrono::seconds(30)), CrawlOutcome::Complete);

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
    EXPECT_FALSE(std::filesystem::exists(saveDir.path() / "127.0.0.1" / "archive.zip"));
}

} // namespace
} // namespace vorrabine
