/*
 * Tests sitemap use, plus unit tests of the sitemap parsers. The fixture's robots.txt names a gzip
 * sitemap index that lists one plain and one gzip sitemap; no page links to the pages they list. A
 * crawl must fetch those pages as links of the root while obeying Disallow and ignoring other
 * hosts. Later crawls use new controllers on the same save directory and compare each lastmod with
 * the saved copy to decide whether to ask again. A mutex guards the lastmod, which the test
 * changes between crawls while server threads read it. The unit tests cover ParseSitemap,
 * ParseSitemapDate, SitemapLinesOf, InflateGzip and LooksGzipped.
 */
#include "tests/crawl/crawl_fixture.h"
#include "tests/support/compressed_body.h"

#include "crawl/sitemap_parse.h"

#include <chrono>

namespace vorrabine::test {
namespace {

// Builds a sitemap urlset; an empty lastmod leaves out the lastmod element for that entry.
std::string urlSet(const std::vector<std::pair<std::string, std::string>>& pages)
{
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                      "\n<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const auto& [loc, lastmod] : pages) {
        xml += "  <url><loc>" + loc + "</loc>";
        if (!lastmod.empty())
            xml += "<lastmod>" + lastmod + "</lastmod>";
        xml += "</url>\n";
    }
    return xml + "</urlset>\n";
}

// robots.txt names a gzip sitemap index of two sitemaps, one of them gzip too; no page
// links to the pages they list.
class CrawlSitemap : public CrawlFixture {
protected:
    void SetUp() override
    {
        // The base setup runs first so the controller and server exist before the handlers are
        // added.
        CrawlFixture::SetUp();
        controller.settings().useSitemaps = true;
        serve("/", "<html><body>nothing linked here</body></html>");
        for (const char* path : {"/a.html", "/b.html", "/c.html", "/private/p.html"})
            serve(path, std::string("<html><body>") + path + "</body></html>");
        // The handler builds the file at request time from server.url; the Sitemap line uses
        // lowercase and follows a comment line.
        serveWith("/robots.txt", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "User-agent: *\nDisallow: /private/\n# the index\nsitemap: " + server.url("/maps/index.xml.gz") + "\n",
                "text/plain");
        });
        serveWith("/maps/index.xml.gz", [this](const httplib::Request&, httplib::Response& res) {
            const std::string index = "<?xml version=\"1.0\"?>\n<sitemapindex><sitemap><loc>"
                + server.url("/maps/one.xml") + "</loc></sitemap>\n<sitemap><loc>" + server.url("/maps/two.xml.gz")
                + "</loc></sitemap></sitemapindex>";
            res.set_content(Gzip(index), "application/gzip");
        });
        serveWith("/maps/one.xml", [this](const httplib::Request&, httplib::Response& res) {
            // m_lastmod is read under the lock because setLastmod may change it from the test
            // thread between crawls.
            std::lock_guard lock(m_lock);
            // Lists a page that robots.txt refuses and a page on another host, next to one allowed
            // page.
            res.set_content(urlSet({{server.url("/a.html"), m_lastmod},
                                    {server.url("/private/p.html"), m_lastmod},
                                    {"http://elsewhere.invalid/x.html", m_lastmod}}),
                            "application/xml");
        });
        serveWith("/maps/two.xml.gz", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(m_lock);
            res.set_content(Gzip(urlSet({{server.url("/b.html"), m_lastmod}, {server.url("/c.html"), m_lastmod}})),
                            "application/gzip");
        });
    }

    void setLastmod(std::string date)
    {
        std::lock_guard lock(m_lock);
        m_lastmod = std::move(date);
    }

    CrawlOutcome crawlAgain(CrawlController& again)
    {
        // A new controller gets the test settings and the same save directory, so earlier copies
        // are found; useSitemaps must be set again because settings belong to each controller.
        UseTestSettings(again.settings(), saveDir.str());
        again.settings().useSitemaps = true;
        return RunCrawl(again, server.url("/"), CrawlTimeout);
    }

    std::mutex m_lock;
    std::string m_lastmod = "2020-01-02T03:04:05+00:00";
};

TEST_F(CrawlSitemap, ListedPagesAreFetchedWithinTheRulesAndAnUnchangedListIsNotAskedAgain)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    for (const char* path : {"/a.html", "/b.html", "/c.html"}) {
        EXPECT_EQ(requests(path), 1) << path << log.dump();
        EXPECT_EQ(saved(std::string(path).substr(1)), std::string("<html><body>") + path + "</body></html>");
        const LinkRecord* page = record(path);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->parentRecord(), &controller.tree().root()) << "a link of the root";
    }
    EXPECT_EQ(requests("/private/p.html"), 0) << "robots.txt refuses it";
    EXPECT_FALSE(controller.tree().registry().find("http://elsewhere.invalid/x.html")) << "another server's page";
    // The gzip sitemap's two entries are reported after it is inflated.
    EXPECT_TRUE(log.contains("Read the sitemap " + server.url("/maps/two.xml.gz") + ": 2 URLs")) << log.dump();

    // The sitemaps date every page before its copy: none of them is asked for again.
    CrawlController again;
    ASSERT_EQ(crawlAgain(again), CrawlOutcome::Complete) << log.dump();
    for (const char* path : {"/a.html", "/b.html", "/c.html"})
        EXPECT_EQ(requests(path), 1) << path;
    // The 2020 lastmod is older than the copies just saved, so at least the three pages count as
    // unchanged without a request.
    EXPECT_GE(again.stats().unchanged(), 3) << again.stats().summaryText();

    // A later date than the copy's asks again.
    setLastmod("2999-01-01");
    CrawlController third;
    ASSERT_EQ(crawlAgain(third), CrawlOutcome::Complete) << log.dump();
    for (const char* path : {"/a.html", "/b.html", "/c.html"})
        EXPECT_EQ(requests(path), 2) << path << log.dump();
}

TEST_F(CrawlSitemap, WithoutSitemapLinesTheUsualNameIsReadAndSwitchedOffNothingIs)
{
    startServer();
    // A second server: robots.txt names no sitemap, so "/sitemap.xml" is read.
    TestServer plain;
    plain.server().Get(
        "/", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html></html>", "text/html"); });
    plain.server().Get("/listed.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>listed</html>", "text/html");
    });
    plain.server().Get("/sitemap.xml", [&plain](const httplib::Request&, httplib::Response& res) {
        // A plain-text sitemap with one URL per line; found only because robots.txt names no
        // sitemap.
        res.set_content(plain.url("/listed.html") + "\n", "text/plain");
    });
    plain.start();
    ASSERT_EQ(RunCrawl(controller, plain.url("/"), CrawlTimeout), CrawlOutcome::Complete) << log.dump();
    EXPECT_TRUE(controller.tree().registry().find(plain.url("/listed.html"))) << log.dump();

    // "off" gets only the test settings, without useSitemaps, and as asserted next, no sitemap or
    // listed page is requested.
    CrawlController off;
    UseTestSettings(off.settings(), saveDir.str());
    ASSERT_EQ(RunCrawl(off, server.url("/"), CrawlTimeout), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(requests("/maps/index.xml.gz"), 0);
    EXPECT_EQ(requests("/a.html"), 0);
    plain.stop();
}

TEST(SitemapParse, UrlSetsIndexesAndTextAreRead)
{
    // The commented entry, the "ftp" entry and the empty url element are dropped, leaving 3 pages.
    // The loc is trimmed and its entity decoded, CDATA is read, and a bad lastmod leaves
    // lastModified empty.
    const SitemapContent set =
        ParseSitemap("\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- <url><loc>http://h/commented</loc></url> -->\n"
                     "<sm:urlset xmlns:sm=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
                     "<sm:url><sm:loc> http://h/a?x=1&amp;y=2 </sm:loc><sm:lastmod>2024-03-07</sm:lastmod></sm:url>"
                     "<url><loc><![CDATA[http://h/b]]></loc><lastmod>not a date</lastmod></url>"
                     "<url><loc>ftp://h/c</loc></url><url><loc>http://h/caf&#xE9;</loc></url><url/></sm:urlset>");
    ASSERT_EQ(set.pages.size(), 3u);
    EXPECT_EQ(set.pages[0].url, "http://h/a?x=1&y=2");
    ASSERT_TRUE(set.pages[0].lastModified);
    EXPECT_EQ(*set.pages[0].lastModified, std::chrono::sys_days{std::chrono::year{2024} / 3 / 7});
    EXPECT_EQ(set.pages[1].url, "http://h/b");
    EXPECT_FALSE(set.pages[1].lastModified);
    // The numeric character reference becomes its UTF-8 bytes.
    EXPECT_EQ(set.pages[2].url, "http://h/caf\xC3\xA9");
    EXPECT_TRUE(set.sitemaps.empty());

    const SitemapContent index = ParseSitemap("<sitemapindex><sitemap><loc>https://h/1.xml.gz</loc></sitemap>"
                                              "<sitemap><loc>https://h/2.xml</loc></sitemap></sitemapindex>");
    EXPECT_EQ(index.sitemaps, (std::vector<std::string>{"https://h/1.xml.gz", "https://h/2.xml"}));
    EXPECT_TRUE(index.pages.empty());

    // Blank lines are skipped, spaces are trimmed and the "mailto" line is dropped, leaving 2
    // pages.
    const SitemapContent text = ParseSitemap("http://h/1\r\n\r\n  https://h/2  \nmailto:x@h\n");
    ASSERT_EQ(text.pages.size(), 2u);
    EXPECT_EQ(text.pages[1].url, "https://h/2");

    EXPECT_TRUE(ParseSitemap("<html><body>not found</body></html>").pages.empty());
    // A document cut off inside an element yields no pages at all, not a partial list.
    EXPECT_TRUE(ParseSitemap("<urlset><url><loc>http://h/cut").pages.empty()) << "an element left open";
}

TEST(SitemapParse, AFileListsAtMostFiftyThousandUrls)
{
    std::string text;
    // Writes MaxSitemapUrls + 1 lines, one more than the limit.
    for (std::size_t i = 0; i <= MaxSitemapUrls; ++i)
        text += "http://h/" + std::to_string(i) + "\n";
    const SitemapContent content = ParseSitemap(text);
    // The first MaxSitemapUrls are kept and cut records that the rest were dropped.
    EXPECT_EQ(content.pages.size(), MaxSitemapUrls);
    EXPECT_TRUE(content.cut);
}

TEST(SitemapParse, DatesAsSitemapsWriteThem)
{
    using namespace std::chrono;
    const auto day = sys_days{year{2024} / 3 / 7};
    struct Case {
        std::string_view text;
        std::optional<FileTime> when;
    };
    // Offsets are subtracted to get UTC: "+01:00" turns 10:15:30 into 9:15:30, and "-00:30" turns
    // it into 10:45:30, with the fraction dropped. An impossible day or hour, a time without a
    // zone, unpadded fields, an offset without a colon, year 0999 and the empty string all give
    // nullopt.
    const Case cases[] = {
        {"2024-03-07", day},
        {"2024-03-07T10:15Z", day + 10h + 15min},
        {"2024-03-07T10:15:30+01:00", day + 9h + 15min + 30s},
        {"2024-03-07T10:15:30.25-00:30", day + 10h + 45min + 30s},
        {" 2024-03-07 ", day},
        {"2024-02-30", std::nullopt},
        {"2024-03-07T25:00Z", std::nullopt},
        {"2024-03-07T10:15", std::nullopt},
        {"2024-3-7", std::nullopt},
        {"2024-03-07T10:15:30+0100", std::nullopt},
        {"2999-01-01", FileTime::max()},
        {"0999-01-01", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSitemapDate(c.text), c.when) << c.text;
}

TEST(SitemapParse, RobotsLinesAndGzipStreams)
{
    // Field names match in any case, with space allowed before the colon, and trailing comments
    // are cut. "sitemaps:" and a relative URL are not taken.
    EXPECT_EQ(SitemapLinesOf("User-agent: *\r\nSitemap: http://h/a.xml\r\nSITEMAP :https://h/b.xml # b\n"
                             "sitemaps: http://h/no.xml\nSitemap: /relative.xml\nDisallow: /x\n"),
              (std::vector<std::string>{"http://h/a.xml", "https://h/b.xml"}));

    const std::string body = "<urlset></urlset>";
    EXPECT_EQ(InflateGzip(Gzip(body), 1000), body);
    // Concatenated gzip members inflate to the joined text.
    EXPECT_EQ(InflateGzip(Gzip("one ") + Gzip("two"), 1000), "one two") << "concatenated members";
    // 5000 inflated bytes against a limit of 4999 fail instead of being cut.
    EXPECT_FALSE(InflateGzip(Gzip(std::string(5000, 'x')), 4999)) << "past the limit";
    std::string damaged = Gzip(body);
    // Flipping bits in the middle damages the stream, and InflateGzip gives no result.
    damaged[damaged.size() / 2] ^= 0x55;
    EXPECT_FALSE(InflateGzip(damaged, 1000));
    EXPECT_FALSE(InflateGzip(Gzip(body).substr(0, 12), 1000)) << "cut short";
    EXPECT_FALSE(LooksGzipped(body));
}

} // namespace
} // namespace vorrabine::test
