/*
 * Tests crawls of a site whose server answers some addresses with 301 redirects. The fixture
 * builds a small site from served pages and redirecting addresses, then runs a crawl into the
 * fixture's save folder. The tests then check the saved tree: each rewritten reference resolves,
 * and each old name holds a forwarding page or a copy. The tests also check that files already at
 * old names are kept, and that no forwarding stubs are made when link adjustment is off.
 */
#include "tests/crawl/crawl_fixture.h"

#include <filesystem>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// Adds redirect helpers to CrawlFixture; each test registers its routes before calling crawl.
class CrawlRedirect : public CrawlFixture {
protected:
    // A folder that redirects to its slashed form, a page moved to another name, an alias
    // of a page that has a record of its own, and a moved download.
    void serveMovedSite()
    {
        // The home page reaches "docs" by a relative link without a slash, so the crawler must
        // follow the folder redirect before the page's own "../" and "page.html" links make sense.
        serve("/",
              R"(<html><body><a href="docs">docs</a> <a href="/old.html">old</a> )"
              R"(<a href="/alias.html">alias</a> <a href="/new.html">new</a> <img src="logo.png"></body></html>)");
        // Expected to leave docs.html at the old name, forwarding to docs/index.html.
        moved("/docs", "/docs/");
        serve("/docs/", R"(<html><body><a href="../">up</a> <a href="page.html">page</a></body></html>)");
        serve("/docs/page.html", "<html><body>page</body></html>");
        moved("/old.html", "/new.html");
        // Another name for /new.html, which the home page also links directly, so two old names
        // meet one saved page.
        moved("/alias.html", "/new.html");
        serve("/new.html", "<html><body>new</body></html>");
        // A moved binary: the tests expect the content under both logo.png and img/logo.png.
        moved("/logo.png", "/img/logo.png");
        serve("/img/logo.png", std::string(500, 'L'), "image/png");
    }

    // Registers a handler that answers every request for from with a 301 to the absolute URL of to
    // on the test server.
    void moved(const std::string& from, const std::string& to)
    {
        // Captures to by value, because the handler outlives this call.
        serveWith(from, [this, to](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server.url(to), 301);
        });
    }

    // Follows a forwarding page to the file it leads to.
    fs::path followed(const fs::path& file)
    {
        const std::string text = readFile(file);
        // A forwarding page is recognised only by the text url=' ; a file without it is taken as
        // the target itself.
        const std::size_t at = text.find("url='");
        if (at == std::string::npos)
            return file;
        // 5 is the length of url='. For text holding url='new.html' at position p, this takes the
        // bytes from p+5 up to the next quote, giving new.html. If no closing quote follows, the
        // rest of the text is taken.
        const std::string target = text.substr(at + 5, text.find('\'', at + 5) - at - 5);
        // The target is resolved against the forwarding file's folder, as a browser resolves a
        // relative URL.
        return file.parent_path() / target;
    }
};

TEST_F(CrawlRedirect, EveryReferenceOfAPageSavedBeforeTheRedirectsStillResolves)
{
    serveMovedSite();
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();

    // The home page and the folder page are saved with rewritten references. Each reference is
    // checked, and it must exist as a file next to the page that makes it.
    for (const char* page : {"index.html", "docs/index.html"}) {
        const std::vector<std::string> refs = References(saved(page));
        ASSERT_FALSE(refs.empty()) << page;
        for (const std::string& ref : refs) {
            const fs::path target = savedPath(page).parent_path() / ref;
            EXPECT_TRUE(fs::is_regular_file(target)) << page << " refers to missing " << target;
        }
    }
    // The old names lead to what the server moved there.
    const std::string home = saved("index.html");
    for (const char* oldName : {"docs.html", "old.html", "alias.html"})
        EXPECT_NE(home.find(std::string("\"") + oldName + "\""), std::string::npos) << home;
    EXPECT_EQ(readFile(followed(savedPath("docs.html"))), saved("docs/index.html"));
    EXPECT_EQ(readFile(followed(savedPath("old.html"))), "<html><body>new</body></html>");
    EXPECT_EQ(readFile(followed(savedPath("alias.html"))), "<html><body>new</body></html>");
    EXPECT_EQ(saved("logo.png"), std::string(500, 'L'));
    EXPECT_EQ(saved("img/logo.png"), std::string(500, 'L'));
    // No redirect may count as a failed object.
    EXPECT_EQ(controller.stats().failed(), 0);
}

TEST_F(CrawlRedirect, ARootThatRedirectsLeavesAnIndexLeadingToTheSite)
{
    // The root itself redirects, so the saved index.html can only be a forwarding page into en/.
    moved("/", "/en/");
    serve("/en/", R"(<html><head><title>Home</title></head><body><a href="a.html">a</a></body></html>)");
    serve("/en/a.html", "<html><body>a</body></html>");
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(readFile(followed(savedPath("index.html"))), saved("en/index.html"));
    EXPECT_EQ(saved("en/a.html"), "<html><body>a</body></html>");
}

// The crawl must not overwrite a user's file at a redirected name with a forwarding stub or a
// copy. The target of the redirect is still saved.
TEST_F(CrawlRedirect, AFileAlreadyAtTheOldNameIsKept)
{
    serveMovedSite();
    writeFile(savedPath("old.html"), "kept by the user");
    writeFile(savedPath("logo.png"), "kept too");
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(saved("old.html"), "kept by the user");
    EXPECT_EQ(saved("logo.png"), "kept too");
    EXPECT_EQ(saved("new.html"), "<html><body>new</body></html>");
}

TEST_F(CrawlRedirect, WithoutRewrittenLinksNoStubIsMade)
{
    // With links left as fetched, nothing refers to the old names, so neither a stub page nor a
    // copy of the binary is made for them.
    controller.settings().setFlag(Settings::adjustLinks, false);
    serveMovedSite();
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    EXPECT_TRUE(fs::exists(savedPath("new.html")));
    EXPECT_FALSE(fs::exists(savedPath("old.html")));
    EXPECT_FALSE(fs::exists(savedPath("logo.png")));
}

} // namespace
} // namespace vorrabine::test
