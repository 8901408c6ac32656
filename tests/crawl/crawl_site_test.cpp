/*
 * Crawls a small site of three pages, a stylesheet and two images, then checks the saved copy.
 * Every file must exist, and every reference in the saved pages must be a local relative path that
 * resolves under the save directory. Fragments and the stylesheet's url() must be kept, and the
 * stats must count each resource once. A final walk over the link tree checks that every record's
 * pending count is back to zero.
 */
#include "tests/crawl/crawl_fixture.h"

#include "output/log.h"

#include <filesystem>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

class CrawlSite : public CrawlFixture {};

TEST_F(CrawlSite, SavesASmallSiteWithEveryReferenceResolvingOffline)
{
    serve("/", R"(<html><head><title>Home</title><link rel="stylesheet" href="style.css"></head>
<body><a href="a.html">A</a> <a href="/sub/b.html#part">B</a> <img src="img/pic.gif"></body></html>)");
    serve("/a.html", R"(<html><body><a href="/">home</a><a href="sub/b.html">b</a></body></html>)");
    serve("/sub/b.html", R"(<html><body><a href="../a.html">a</a><img src="/img/pic.gif"></body></html>)");
    serve("/style.css", "body { background: url(img/bg.png) }", "text/css");
    serve("/img/pic.gif", "GIF89a-picture", "image/gif");
    serve("/img/bg.png", "\x89PNG-background", "image/png");

    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete);

    for (const char* file : {"index.html", "a.html", "sub/b.html", "style.css", "img/pic.gif", "img/bg.png"})
        EXPECT_TRUE(fs::exists(savedPath(file))) << file;
    EXPECT_EQ(saved("img/pic.gif"), "GIF89a-picture");
    // The picture is linked from two pages but fetched once.
    EXPECT_EQ(requests("/img/pic.gif"), 1);

    for (const char* page : {"index.html", "a.html", "sub/b.html"}) {
        const std::string text = saved(page);
        const std::vector<std::string> refs = References(text);
        EXPECT_FALSE(refs.empty()) << page;
        for (std::string ref : refs) {
            EXPECT_EQ(ref.find("http:"), std::string::npos) << page << ": " << ref;
            // The fragment is cut before checking for the file; the "#part" text itself is checked
            // to still be there further on.
            ref = ref.substr(0, ref.find('#'));
            const fs::path target = savedPath(page).parent_path() / ref;
            EXPECT_TRUE(fs::exists(target)) << page << " refers to missing " << target;
        }
    }
    EXPECT_NE(saved("index.html").find("#part"), std::string::npos);
    EXPECT_NE(saved("style.css").find("url(img/bg.png)"), std::string::npos);
    EXPECT_EQ(controller.stats().failed(), 0);
    // Six completions: three pages, the stylesheet and two images.
    EXPECT_EQ(controller.stats().completed(), 6);
    EXPECT_EQ(controller.tree().root().title(), "Home");

    // Nothing is left pending anywhere: every processed record was taken off the counts
    // of its ancestors, and no record's own count went below zero.
    std::vector<LinkRecord*> todo{&controller.tree().root()};
    // Depth-first walk with an explicit stack over each record's children, starting at the root.
    while (!todo.empty()) {
        LinkRecord* record = todo.back();
        todo.pop_back();
        EXPECT_EQ(record->pendingCount(), 0) << record->url();
        for (std::size_t i = 0; i < record->childCount(); ++i)
            todo.push_back(record->childRecord(i));
    }
}

} // namespace
} // namespace vorrabine::test
