/*
 * Crawls small served sites and checks what is fetched, in what order and how it is saved. The
 * cases cover embedded objects before pages, nofollow pages, style sheet imports and url()
 * references, links inside Flash movies, plain byte streams, the save-type list, response headers,
 * escaped names, hostile paths and the worker pause. The helpers at the top build an uncompressed
 * movie byte by byte, low byte first, so the crawl has real actions to find and rewrite. Each test
 * serves pages through the fixture, runs a crawl and compares requests, records, saved files and
 * statistics.
 */
#include "tests/crawl/crawl_fixture.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// A Flash movie packed by hand: a frame of 550 x 400 pixels and one DoAction tag holding
// a get-URL action for each URL.
std::string u16(std::uint32_t v)
{
    // Two bytes, low byte first; bits above the lowest 16 are dropped.
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

std::string u32(std::uint32_t v)
{
    // Four bytes as two 16-bit halves, the low half first.
    return u16(v & 0xFFFF) + u16(v >> 16);
}

std::string flashMovie(const std::vector<std::string>& urls, const char* signature = "FWS")
{
    std::string actions;
    // Each record is the byte 0x83, a 16-bit length, then the URL and "_self", each ended by a
    // zero, so the length is url.size() + 1 + 5 + 1. For "third.html" that is 17; one zero byte
    // after the loop ends the list.
    for (const std::string& url : urls)
        actions += "\x83" + u16(static_cast<std::uint32_t>(url.size() + 7)) + url + '\0' + "_self" + '\0';
    actions += '\0';
    constexpr std::uint32_t DoAction = 12;
    // The tag header puts the code 12 above six low bits that are all set, then the list's length
    // as four bytes.
    const std::string doAction =
        u16((DoAction << 6) | 0x3F) + u32(static_cast<std::uint32_t>(actions.size())) + actions;
    // Frame rectangle 0..11000 x 0..8000 twips in fields of 15 bits.
    std::string rect;
    {
        const std::uint32_t fields[] = {15, 0, 11000, 0, 8000};
        const int widths[] = {5, 15, 15, 15, 15};
        // Packs the fields most significant bit first: a 5-bit field holding the width 15, then
        // four 15-bit values, 65 bits in all.
        unsigned current = 0;
        int used = 0;
        for (int f = 0; f < 5; ++f)
            for (int i = widths[f] - 1; i >= 0; --i) {
                current = (current << 1) | ((fields[f] >> i) & 1u);
                // Each full byte is flushed, which gives eight whole bytes from the first 64 bits.
                if (++used == 8) {
                    rect += static_cast<char>(current);
                    current = used = 0;
                }
            }
        // The one bit left over goes to the top of a ninth byte with zeros below it, so rect is 9
        // bytes.
        if (used > 0)
            rect += static_cast<char>(current << (8 - used));
    }
    const std::string body = rect + u16(12 << 8) + u16(1) + doAction + u16(0);
    // The header is the 3-character signature, one byte and a 32-bit length of the whole file,
    // hence 8 + body.size(). The Flash test reads that length back from bytes 4 to 7.
    return std::string(signature) + "\x06" + u32(static_cast<std::uint32_t>(8 + body.size())) + body;
}

class CrawlContent : public CrawlFixture {};

TEST_F(CrawlContent, EmbeddedObjectsAreFetchedBeforePages)
{
    serve("/", R"(<html><body><a href="p1.html">1</a><a href="p2.html">2</a><a href="p3.html">3</a>
<img src="i1.gif"></body></html>)");
    serve("/p1.html", R"(<html><body><img src="i2.gif"></body></html>)");
    serve("/p2.html", "<html>2</html>");
    serve("/p3.html", "<html>3</html>");
    serve("/i1.gif", "GIF89a-1", "image/gif");
    serve("/i2.gif", "GIF89a-2", "image/gif");
    // One worker makes the request order fixed.
    controller.settings().maxThreads = 1;

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    // The root comes first, then its image before any linked page, then p1, whose image i2 comes
    // before p2 and p3.
    const std::vector<std::string> expected = {"/", "/i1.gif", "/p1.html", "/i2.gif", "/p2.html", "/p3.html"};
    EXPECT_EQ(requestOrder(), expected);
}

TEST_F(CrawlContent, NoFollowPageHasItsLinksRewrittenButNotFetched)
{
    startServer();
    serve("/",
          "<html><head><meta name=\"robots\" content=\"nofollow\"></head><body>"
          "<a href=\""
              + server.url("/a.html") + "\">a</a><img src=\"pic.gif\"></body></html>");
    serve("/a.html", "<html>a</html>");
    serve("/pic.gif", "GIF89a", "image/gif");

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    // Nofollow stops both the page link and the image, so the root is the only completed record.
    EXPECT_EQ(requests("/a.html"), 0);
    EXPECT_EQ(requests("/pic.gif"), 0);
    ASSERT_NE(record("/a.html"), nullptr) << "the link was found";
    // The link is known to the tree but never fetched, so it stays Pending.
    EXPECT_EQ(record("/a.html")->state(), LinkState::Pending);
    const std::vector<std::string> refs = References(saved("index.html"));
    EXPECT_NE(std::find(refs.begin(), refs.end(), "a.html"), refs.end()) << saved("index.html");
    EXPECT_NE(std::find(refs.begin(), refs.end(), "pic.gif"), refs.end());
    EXPECT_EQ(controller.stats().completed(), 1);
    const std::string message =
        "'NoFollow' HTML tag prohibits Vorrabine from vorring links on page " + server.url("/") + ".";
    EXPECT_EQ(controller.tree().root().info(), message);
    EXPECT_NE(log.dump().find(message), std::string::npos) << log.dump();
}

TEST_F(CrawlContent, StyleSheetReferencesAndImportsAreFetchedAndRewritten)
{
    startServer();
    serve("/", R"(<html><head><link rel="stylesheet" href="css/main.css">
<style>@import "css/inline.css";</style></head><body>x</body></html>)");
    serve("/css/main.css",
          "@import \"print.css\";\n@import url(" + server.url("/css/abs.css")
              + ");\nbody { background: url(\"/img/bg.png\") }\n",
          "text/css");
    serve("/css/print.css", "h1 { background: url(../img/h.gif) }", "text/css");
    serve("/css/abs.css", "p { color: red }", "text/css");
    serve("/css/inline.css", "b { color: blue }", "text/css");
    serve("/img/bg.png", "PNG-bg", "image/png");
    serve("/img/h.gif", "GIF-h", "image/gif");

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    for (const char* file :
         {"css/main.css", "css/print.css", "css/abs.css", "css/inline.css", "img/bg.png", "img/h.gif"})
        EXPECT_TRUE(fs::exists(savedPath(file))) << file;
    const std::string main = saved("css/main.css");
    EXPECT_NE(main.find("@import \"print.css\";"), std::string::npos) << main;
    // The absolute URL of a sheet on the same server becomes a name relative to css/main.css.
    EXPECT_NE(main.find("url(abs.css)"), std::string::npos) << main;
    // The root-relative "/img/bg.png" is rewritten as seen from the css folder.
    EXPECT_NE(main.find("url(\"../img/bg.png\")"), std::string::npos) << main;
    EXPECT_EQ(saved("css/print.css"), "h1 { background: url(../img/h.gif) }");
    EXPECT_EQ(controller.stats().failed(), 0);
}

TEST_F(CrawlContent, FlashMoviesHaveTheirGetUrlActionsRewritten)
{
    startServer();
    const std::string movie = flashMovie({"movie/next.html", server.url("/other.html")});
    const std::string parameterMovie = flashMovie({"third.html"});
    serve("/", R"(<html><body><embed src="media/movie.swf">
<object><param name="movie" value="media/param.swf"></object></body></html>)");
    serve("/media/movie.swf", movie, "application/x-shockwave-flash");
    // Found as a movie parameter: the kind comes from the first bytes, not the type.
    serve("/media/param.swf", parameterMovie, "text/plain");
    serve("/media/movie/next.html", "<html>next</html>");
    serve("/other.html", "<html>other</html>");
    serve("/media/third.html", "<html>third</html>");

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    for (const char* page : {"/media/movie/next.html", "/other.html", "/media/third.html"}) {
        EXPECT_EQ(requests(page), 1) << page;
        EXPECT_TRUE(fs::exists(savedPath(std::string(page).substr(1)))) << page;
    }
    const std::string copy = saved("media/movie.swf");
    ASSERT_GE(copy.size(), 8u);
    EXPECT_EQ(copy.substr(0, 3), "FWS");
    EXPECT_NE(copy.find(std::string("movie/next.html") + '\0'), std::string::npos);
    EXPECT_NE(copy.find(std::string("../other.html") + '\0'), std::string::npos) << "the absolute URL is made relative";
    EXPECT_EQ(copy.find("http:"), std::string::npos);
    // The rewritten local URL is shorter than the served absolute one, so this length matches only
    // if the header was updated with the new size.
    const std::uint32_t declared = static_cast<unsigned char>(copy[4]) | static_cast<unsigned char>(copy[5]) << 8
        | static_cast<unsigned char>(copy[6]) << 16 | static_cast<unsigned char>(copy[7]) << 24;
    EXPECT_EQ(declared, copy.size()) << "the header's length follows the rewritten movie";
    ASSERT_NE(record("/media/param.swf"), nullptr);
    EXPECT_EQ(record("/media/param.swf")->kind(), LinkKind::Flash);
    EXPECT_EQ(record("/media/param.swf")->contentType(), "application/x-shockwave-flash");
    EXPECT_EQ(controller.stats().failed(), 0);
}

TEST_F(CrawlContent, CompressedMovieFailsAndOtherByteStreamsAreStoredAsTheyCame)
{
    // The same kind of movie, signed "CWS". The test expects it to fail, leave no file and have
    // none of its links fetched.
    const std::string compressed = flashMovie({"x.html"}, "CWS");
    const std::string data = std::string("PK\x03\x04", 4) + std::string(5000, 'z');
    serve("/",
          R"(<html><body><embed src="packed.swf"><a href="data.zip">zip</a><a href="tiny.dat">t</a></body></html>)");
    serve("/packed.swf", compressed, "application/x-shockwave-flash");
    serve("/data.zip", data, "application/octet-stream");
    serve("/tiny.dat", "ab", "application/octet-stream");

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    ASSERT_NE(record("/packed.swf"), nullptr);
    EXPECT_EQ(record("/packed.swf")->state(), LinkState::Failed);
    EXPECT_FALSE(fs::exists(savedPath("packed.swf"))) << "no empty file is left behind";
    EXPECT_EQ(requests("/x.html"), 0);
    EXPECT_TRUE(saved("data.zip") == data);
    EXPECT_EQ(record("/data.zip")->state(), LinkState::Complete);
    EXPECT_EQ(record("/data.zip")->kind(), LinkKind::Binary);
    EXPECT_EQ(saved("tiny.dat"), "ab");
    // packed.swf is the one failure. data.zip and tiny.dat both count as binary, the 2-byte file
    // included.
    EXPECT_EQ(controller.stats().failed(), 1);
    EXPECT_EQ(controller.stats().binary(), 2);
}

TEST_F(CrawlContent, SaveAllTypesSavesWhatTheTypeListLeavesOut)
{
    serve("/", R"(<html><body><img src="pic.gif"></body></html>)");
    serve("/pic.gif", "GIF89a", "image/gif");
    Settings& s = controller.settings();
    // Only HTML is on the type list, so the GIF is saved only once all types are.
    s.saveFileTypes = "text/html";

    s.setFlag(Settings::saveAllTypes, false);
    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);
    EXPECT_TRUE(fs::exists(savedPath("index.html")));
    EXPECT_FALSE(fs::exists(savedPath("pic.gif")));
    EXPECT_EQ(requests("/pic.gif"), 1) << "an object left unsaved is still read";

    CrawlController again;
    UseTestSettings(again.settings(), saveDir.str());
    again.settings().saveFileTypes = "text/html";
    again.settings().setFlag(Settings::saveAllTypes, true);
    EXPECT_EQ(RunCrawl(again, server.url("/"), CrawlTimeout), CrawlOutcome::Complete);
    EXPECT_EQ(saved("pic.gif"), "GIF89a");
}

TEST_F(CrawlContent, HeaderThatCannotBeAUrlDoesNotRenameTheRecord)
{
    serve("/", R"(<html><body><a href="a.html">a</a></body></html>)");
    serveWith("/a.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Link", "<http://elsewhere.example/style.css>; rel=preload");
        res.set_content("<html>a</html>", "text/html");
    });

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    ASSERT_NE(record("/a.html"), nullptr);
    EXPECT_EQ(record("/a.html")->url(), server.url("/a.html"));
    EXPECT_EQ(saved("a.html"), "<html>a</html>");
}

TEST_F(CrawlContent, PercentInANameIsEscapedInTheReference)
{
    // An escaped "%" stays escaped in the URL ("/100%25.html", which the server reads as
    // "/100%.html"); the local name is the URL's text.
    serve("/", R"(<html><body><a href="100%25.html">a</a></body></html>)");
    serve("/100%.html", "<html>full</html>");

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_EQ(saved("100%25.html"), "<html>full</html>");
    const std::vector<std::string> refs = References(saved("index.html"));
    ASSERT_EQ(refs.size(), 1u);
    // The local file's name holds a literal "%", so the reference escapes it as "%25", giving
    // "100%2525.html", which decodes back to "100%25.html".
    EXPECT_EQ(refs[0], "100%2525.html") << "a browser reads it as the file's own name";
}

TEST_F(CrawlContent, HostilePathsStayUnderTheSaveFolder)
{
    TempDir outer;
    // The save folder sits four levels below the temporary folder, so short escapes land inside
    // outer, where the walk finds them. The loop over every parent of root catches longer ones.
    const fs::path root = outer.path() / "a" / "b" / "c" / "save";
    controller.settings().saveFolder = root.string();
    startServer();
    serve("/",
          "<html><body>"
          "<a href=\"/../../../esc1.html\">1</a>"
          "<a href=\"/%2e%2e/%2e%2e/%2e%2e/esc2.html\">2</a>"
          "<a href=\"/x/..%2f..%2f..%2f..%2fesc3.html\">3</a>"
          "<a href=\"/y/\\..\\..\\..\\..\\esc4.html\">4</a>"
          "<img src=\"/%2E%2E%5C%2E%2E%5Cesc5.gif\">"
          "<a href=\"/moved.html\">5</a>"
          "<a href=\"/located.html\">6</a>"
          "<a href=\"/located2.html\">7</a>"
          "</body></html>");
    serveWith("/moved.html", [this](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", server.url("/z/%2e%2e/%2e%2e/%2e%2e/%2e%2e/esc6.html"));
    });
    serveWith("/located.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Location", "../../../../../esc7.html");
        res.set_content("<html>7</html>", "text/html");
    });
    serveWith("/located2.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Location", "q/%2e%2e/%2e%2e/%2E%2E/%2e%2e/esc8.html");
        res.set_content("<html>8</html>", "text/html");
    });
    // Everything else the crawl asks for is a small page.
    server.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        count(req.path, req);
        res.set_content("<html>" + req.path + "</html>", "text/html");
    });

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(outer.path())) {
        if (!entry.is_regular_file())
            continue;
        names.insert(entry.path().filename().string());
        const fs::path relative = fs::relative(entry.path(), root);
        // fs::relative gives an empty path when no relative path exists, and one starting with
        // ".." for a file outside root; either counts as an escape.
        EXPECT_FALSE(relative.empty() || *relative.begin() == "..") << entry.path() << " is outside " << root;
    }
    for (fs::path up = root.parent_path(); up != up.parent_path(); up = up.parent_path())
        for (int i = 1; i <= 8; ++i) {
            const std::string name = "esc" + std::to_string(i);
            EXPECT_FALSE(fs::exists(up / (name + ".html")) || fs::exists(up / (name + ".gif"))) << up / name;
        }
    // Each hostile link was fetched and saved, inside the folder (an escaped "/" stays
    // part of the name: "..%2fesc3.html").
    for (int i = 1; i <= 8; ++i) {
        const std::string name = "esc" + std::to_string(i);
        const auto saved = std::count_if(names.begin(), names.end(), [&name](const std::string& file) {
            return file.ends_with(name + ".html") || file.ends_with(name + ".gif");
        });
        EXPECT_EQ(saved, 1) << name;
    }
}

TEST_F(CrawlContent, WorkerPauseChangesNothingButTime)
{
    const std::string home =
        R"(<html><body><a href="a.html">a</a><a href="b/c.html">c</a><img src="i.gif"></body></html>)";
    serve("/", home);
    serve("/a.html", R"(<html><a href="b/c.html">c</a></html>)");
    serve("/b/c.html", R"(<html><a href="../a.html">a</a><img src="../i.gif"></html>)");
    serve("/i.gif", "GIF89a", "image/gif");
    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    TempDir other;
    CrawlController paused;
    UseTestSettings(paused.settings(), other.str());
    // The same site is crawled into another folder with workerPause at its default.
    paused.settings().workerPause = Settings::DefaultWorkerPause;
    EXPECT_EQ(RunCrawl(paused, server.url("/"), CrawlTimeout), CrawlOutcome::Complete);

    for (const char* file : {"index.html", "a.html", "b/c.html", "i.gif"})
        EXPECT_EQ(saved(file), readFile(other.path() / server.siteFolder() / file)) << file;
    EXPECT_EQ(paused.stats().completed(), controller.stats().completed());
    // Four files complete: the root, a.html, b/c.html and i.gif, each fetched once though several
    // pages link to it.
    EXPECT_EQ(paused.stats().completed(), 4);
}

} // namespace
} // namespace vorrabine::test
