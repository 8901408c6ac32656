#include "tests/crawl/crawl_fixture.h"

#include <filesystem>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// Titles as a browser's tab shows them: in the tree, the details list, the shortcut and the
// favourites, which all show the record's title.
class CrawlTitle : public CrawlFixture {
protected:
    // The names of the shortcuts the crawl wrote, without ".url".
    std::vector<std::string> shortcuts() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(saveDir.path()))
            if (entry.path().extension() == ".url")
                names.push_back(entry.path().stem().string());
        return names;
    }
};

TEST_F(CrawlTitle, ReferencesAreDecodedAndTheServersCharacterSetIsRead)
{
    // Latin-1 bytes, as the server says.
    serveWith("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><head><title>Caf\xe9 &#8212; cr\xe8me &amp; &hellip; &#x2019;s</title></head>"
                        "<body><a href=\"a.html\">a</a></body></html>",
                        "text/html; charset=ISO-8859-1");
    });
    serve("/a.html",
          "<html><head><meta charset=\"windows-1252\"><title>\x93Quoted\x94 &ndash; &copy; 2024"
          "</title></head><body>a</body></html>");

    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();

    const std::string home = "Caf\xc3\xa9 \xe2\x80\x94 cr\xc3\xa8me & \xe2\x80\xa6 \xe2\x80\x99s";
    EXPECT_EQ(controller.tree().root().title(), home);
    ASSERT_NE(record("/a.html"), nullptr);
    EXPECT_EQ(record("/a.html")->title(), "\xe2\x80\x9cQuoted\xe2\x80\x9d \xe2\x80\x93 \xc2\xa9 2024");
    EXPECT_EQ(shortcuts(), std::vector<std::string>{home});
    // The copy keeps the page's own bytes.
    EXPECT_NE(saved("index.html").find("Caf\xe9 &#8212;"), std::string::npos);
}

TEST_F(CrawlTitle, ThePythonManualsTitleReadsAsInABrowser)
{
    serve("/",
          "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\" />\n"
          "<title>About these documents &#8212; Python 3.11.2 documentation</title>\n"
          "</head><body><svg><title>Copy</title></svg></body></html>");

    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();

    EXPECT_EQ(controller.tree().root().title(), "About these documents \xe2\x80\x94 Python 3.11.2 documentation");
}

} // namespace
} // namespace vorrabine::test
