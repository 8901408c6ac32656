/*
 * Checks that references rewritten for offline browsing reach the right saved file, whatever form
 * the link takes. The forms covered are percent escapes and raw bytes in a windows-1252 page,
 * spaces, "#" and "'" in names, character references in attribute values, and a base element
 * naming another folder. Each test crawls a served page and extracts the saved copy's references
 * with References. It resolves each reference with FileOfReference against the folder a browser
 * would use, then compares the bodies reached with those served.
 */
#include "tests/crawl/crawl_fixture.h"

#include "crawl/html_attribute.h"

#include <filesystem>
#include <set>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

class CrawlOfflineReference : public CrawlFixture {};

TEST_F(CrawlOfflineReference, EveryRewrittenReferenceReachesTheSavedFile)
{
    // A windows-1252 page: "%E9" and a raw 0xE9 byte both name "caf\xE9.html".
    serveWith("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><head><meta charset=\"windows-1252\"></head><body>"
                        "<a href=\"caf%E9.html\">1</a> <a href=\"caf\xE9.html#part\">2</a> "
                        "<a href=\"caf%C3%A9.html\">3</a> <a href=\"my%20page.html\">4</a> "
                        "<a href=\"a%23b.html\">5</a> <a href=\"it's.html\">6</a>"
                        "</body></html>",
                        "text/html; charset=windows-1252");
    });
    // Each file has its own body, so the set of bodies reached shows which link led where. Links 1
    // and 2 share one file, giving six links and five files.
    const std::pair<std::string, std::string> files[] = {
        {"/caf\xE9.html", "latin"}, {"/caf\xC3\xA9.html", "utf8"}, {"/my page.html", "space"},
        {"/a#b.html", "hash"},      {"/it's.html", "quote"},
    };
    for (const auto& [path, body] : files)
        serve(path, "<html><body>" + body + "</body></html>");

    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(controller.stats().failed(), 0) << log.dump();
    const std::string page = saved("index.html");
    const std::vector<std::string> refs = References(page);
    ASSERT_EQ(refs.size(), 6u) << page;
    std::set<std::string> reached;
    for (const std::string& ref : refs) {
        // Every byte of a rewritten reference must be printable ASCII other than space and the
        // apostrophe, so raw bytes, spaces and quotes end up escaped.
        for (const char c : ref)
            EXPECT_TRUE(static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F && c != '\'')
                << "byte " << int(static_cast<unsigned char>(c)) << " in " << ref;
        const fs::path file = FileOfReference(savedPath("index.html").parent_path(), ref);
        ASSERT_TRUE(fs::is_regular_file(file)) << ref << " -> " << file;
        reached.insert(readFile(file));
    }
    for (const auto& [path, body] : files)
        EXPECT_EQ(reached.count("<html><body>" + body + "</body></html>"), 1u) << path;
    EXPECT_NE(page.find("#part\""), std::string::npos) << "the link's own fragment stays";
}

TEST_F(CrawlOfflineReference, CharacterReferencesInLinksAreReadAsBrowsersReadThem)
{
    // The character references decode to ".", "&", "<" and ">", so the links name /q.html,
    // /p.html?a=1&b=2, /d<e>.html and /s&t.html.
    serve("/",
          "<html><body><a href=\"q&#46;html\">1</a> <a href=\"p.html?a=1&#38;b=2\">2</a> "
          "<a href=\"d&lt;e&gt;.html\">3</a> <a href='s&amp;t.html'>4</a></body></html>");
    serve("/q.html", "<html><body>q</body></html>");
    // Echoes both query parameters, so the body "a=1 b=2" shows that "&#38;" was sent as a
    // separator.
    serveWith("/p.html", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("<html><body>a=" + req.get_param_value("a") + " b=" + req.get_param_value("b")
                            + "</body></html>",
                        "text/html");
    });
    serve("/d<e>.html", "<html><body>d</body></html>");
    serve("/s&t.html", "<html><body>s</body></html>");

    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(controller.stats().failed(), 0) << log.dump();
    for (const char* path : {"/q.html", "/p.html", "/d<e>.html", "/s&t.html"})
        EXPECT_EQ(requests(path), 1) << path;
    const std::string page = saved("index.html");
    std::set<std::string> reached;
    for (const std::string& ref : References(page))
        reached.insert(readFile(FileOfReference(savedPath("index.html").parent_path(), ref)));
    // The single-quoted link is left out here and checked separately below.
    EXPECT_EQ(reached,
              (std::set<std::string>{"<html><body>q</body></html>", "<html><body>a=1 b=2</body></html>",
                                     "<html><body>d</body></html>"}))
        << page;
    const std::size_t single = page.find("href='");
    ASSERT_NE(single, std::string::npos) << page;
    // The offset 6 skips href=' and the value is decoded before resolving, since the copy may hold
    // character references.
    const std::string ref = DecodeAttributeValue(page.substr(single + 6, page.find('\'', single + 6) - single - 6));
    EXPECT_EQ(readFile(FileOfReference(savedPath("index.html").parent_path(), ref)), "<html><body>s</body></html>");
}

TEST_F(CrawlOfflineReference, APageWithABaseElementKeepsItsLinksOffline)
{
    startServer();
    serve("/dir/page.html",
          "<html><head><base href=\"" + server.url("/other/")
              + "\"></head><body>"
                "<a href=\"x.html\">x</a> <img src=\"/img/p.gif\"></body></html>");
    serve("/dir/x.html", "<html><body>x</body></html>");
    serve("/img/p.gif", "GIF89a", "image/gif");
    serve("/other/", "<html><body>other</body></html>");
    ASSERT_EQ(crawl("/dir/page.html"), CrawlOutcome::Complete) << log.dump();

    const std::string page = saved("dir/page.html");
    const std::size_t at = page.find("<base href=\"");
    ASSERT_NE(at, std::string::npos) << page;
    // The offset 12 skips <base href=".
    const std::size_t start = at + 12;
    const std::string base = page.substr(start, page.find('"', start) - start);
    // A browser takes the folder of what the base names.
    fs::path folder = FileOfReference(savedPath("dir/page.html").parent_path(), base);
    // A base not ending in "/" names a file, so its folder is the parent.
    if (base.empty() || base.back() != '/')
        folder = folder.parent_path();
    int checked = 0;
    for (const std::string& ref : References(page)) {
        // The base's own value is among the references and is not a target.
        if (ref == base)
            continue;
        const fs::path file = FileOfReference(folder, ref);
        EXPECT_TRUE(fs::is_regular_file(file)) << ref << " against base " << base << " -> " << file;
        ++checked;
    }
    // Exactly two targets: x.html and /img/p.gif.
    EXPECT_EQ(checked, 2) << page;
    EXPECT_EQ(readFile(FileOfReference(folder, "x.html")), "<html><body>x</body></html>");
}

} // namespace
} // namespace vorrabine::test
