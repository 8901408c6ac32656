#include "tests/crawl/crawl_fixture.h"

#include "crawl/site_index.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace vorrabine::test {
namespace {

// A server that sends no dates, only entity tags, as many do for generated pages.
class CrawlEntityTag : public CrawlFixture {
protected:
    void SetUp() override
    {
        CrawlFixture::SetUp();
        page("/",
             R"(<html><head><link rel="stylesheet" href="s.css"></head><body>)"
             R"(<a href="a.html">a</a> <img src="p.gif"></body></html>)");
        page("/a.html", "<html><body>a</body></html>");
        page("/s.css", "body { color: red }", "text/css");
        page("/p.gif", "GIF89a-p", "image/gif");
    }

    void page(const std::string& path, const std::string& body, const std::string& type = "text/html")
    {
        {
            std::lock_guard lock(m_lock);
            m_bodies[path] = body;
        }
        serveWith(path, [this, path, type](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_lock);
            const std::string tag = tagOf(path);
            res.set_header("ETag", tag);
            if (req.get_header_value("If-None-Match") == tag) {
                res.status = 304;
                return;
            }
            ++m_bodiesSent;
            res.set_content(m_bodies[path], type.c_str());
        });
    }

    // Strong tags, and a weak one for the picture; a change of body changes the tag.
    std::string tagOf(const std::string& path)
    {
        const std::string tag = "\"" + std::to_string(std::hash<std::string>{}(m_bodies[path])) + "\"";
        return path == "/p.gif" ? "W/" + tag : tag;
    }

    void change(const std::string& path, const std::string& body)
    {
        std::lock_guard lock(m_lock);
        m_bodies[path] = body;
    }

    int takeBodiesSent()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_bodiesSent, 0);
    }

    CrawlOutcome crawlAgain(CrawlController& again)
    {
        UseTestSettings(again.settings(), saveDir.str());
        return RunCrawl(again, server.url("/"), CrawlTimeout);
    }

    std::mutex m_lock;
    std::map<std::string, std::string> m_bodies;
    int m_bodiesSent = 0;
};

TEST_F(CrawlEntityTag, ASecondCrawlAsksWithTheTagsAndGetsNoBody)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(takeBodiesSent(), 4);
    const std::string firstPage = saved("index.html");

    CrawlController again;
    ASSERT_EQ(crawlAgain(again), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(takeBodiesSent(), 0) << log.dump();
    EXPECT_EQ(again.stats().unchanged(), 4) << again.stats().summaryText();
    EXPECT_EQ(again.stats().failed(), 0) << log.dump();
    for (const char* path : {"/", "/a.html", "/s.css", "/p.gif"}) {
        std::lock_guard lock(m_lock);
        EXPECT_EQ(requestHeader(path, "If-None-Match").back(), tagOf(path)) << path;
        EXPECT_EQ(requestHeader(path, "If-Modified-Since").back(), "") << "no date the server did not send";
    }
    EXPECT_EQ(saved("index.html"), firstPage);
    EXPECT_EQ(saved("a.html"), "<html><body>a</body></html>");
}

TEST_F(CrawlEntityTag, AChangedObjectIsFetchedAndItsNewTagKept)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    (void)takeBodiesSent();
    change("/a.html", "<html><body>a, changed</body></html>");

    CrawlController again;
    ASSERT_EQ(crawlAgain(again), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(takeBodiesSent(), 1) << log.dump();
    EXPECT_EQ(saved("a.html"), "<html><body>a, changed</body></html>");

    // The index now holds the new tag: a third crawl asks with it and gets nothing.
    CrawlController third;
    ASSERT_EQ(crawlAgain(third), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(takeBodiesSent(), 0) << log.dump();
    EXPECT_EQ(saved("a.html"), "<html><body>a, changed</body></html>");
}

TEST(SiteIndexLine, FieldsAreReadInTheirPlaces)
{
    struct Case {
        std::string_view line;
        bool read;
        std::string_view name, url, tag;
    };
    const Case cases[] = {
        {"h/a.html\thttp://h/a.html", true, "h/a.html", "http://h/a.html", ""},
        {"h/a.html\thttp://h/a.html\t\"x1\"", true, "h/a.html", "http://h/a.html", "\"x1\""},
        {"h/a.html\thttp://h/a.html\tW/\"x1\"", true, "h/a.html", "http://h/a.html", "W/\"x1\""},
        {"h/a.html\thttp://h/a.html\t", true, "h/a.html", "http://h/a.html", ""},
        {"h/a.html\thttp://h/a.html\tx\ty", false, {}, {}, {}},
        {"\thttp://h/", false, {}, {}, {}},
        {"h/a.html\t", false, {}, {}, {}},
        {"h/a.html\t\t\"x\"", false, {}, {}, {}},
        {"no tab at all", false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const std::optional<IndexLine> read = ReadIndexLine(c.line);
        ASSERT_EQ(read.has_value(), c.read) << c.line;
        if (!read)
            continue;
        EXPECT_EQ(read->name, c.name);
        EXPECT_EQ(read->url, c.url);
        EXPECT_EQ(read->tag, c.tag);
    }
}

TEST(SiteIndexTags, ATagBelongsToTheUrlItWasSavedForAndSurvivesALoad)
{
    const TempDir folder;
    const std::string file = folder.str() + "/h/a.html";
    {
        SiteIndex index;
        index.load(folder.str());
        index.add(file, "http://h/a.html");
        index.setEntityTag(file, "http://h/a.html", "\"one\"");
        index.setEntityTag(folder.str() + "/h/b.html", "http://h/b.html", "\"b\"");
        index.setEntityTag(folder.str() + "/h/b.html", "http://h/b.html", "");
    }
    SiteIndex index;
    index.load(folder.str());
    EXPECT_EQ(index.entityTagOf(file, "http://h/a.html"), "\"one\"");
    EXPECT_FALSE(index.entityTagOf(file, "http://h/other.html"));
    EXPECT_FALSE(index.entityTagOf(folder.str() + "/h/b.html", "http://h/b.html")) << "a copy saved without a tag";
    // Another URL taking the name takes it without the old tag, now and after a load.
    index.add(file, "http://h/other.html");
    EXPECT_FALSE(index.entityTagOf(file, "http://h/other.html"));
    SiteIndex reloaded;
    reloaded.load(folder.str());
    EXPECT_FALSE(reloaded.entityTagOf(file, "http://h/other.html"));
    EXPECT_EQ(reloaded.urlOf(file), "http://h/other.html");
}

} // namespace
} // namespace vorrabine::test
