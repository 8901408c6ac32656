#include "tests/crawl/crawl_fixture.h"
#include "tests/support/compressed_body.h"

#include <filesystem>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* LastModified = "Wed, 21 Oct 2015 07:28:00 GMT";

// Text that compresses well, as pages and style sheets do.
std::string text(std::size_t size, std::string_view line)
{
    std::string out;
    for (std::size_t i = 0; out.size() < size; ++i)
        out += std::string(line) + " " + std::to_string(i) + "\n";
    out.resize(size);
    return out;
}

bool accepts(const httplib::Request& req, std::string_view coding)
{
    return req.get_header_value("Accept-Encoding").find(coding) != std::string::npos;
}

// Sends body exactly as given (the test server would otherwise compress text itself).
void sendAsIs(httplib::Response& res, std::string body, const std::string& type)
{
    auto held = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(held->size(), type.c_str(),
                             [held](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(held->data() + offset, std::min(length, held->size() - offset));
                             });
}

class CrawlCompression : public CrawlFixture {
protected:
    // Serves body coded with coding (gzip or br) to a client that offers it.
    void serveCoded(const std::string& path, const std::string& body, const std::string& type,
                    const std::string& coding)
    {
        const std::string coded = coding == "gzip" ? Gzip(body) : Brotli(body);
        serveWith(path, [body, coded, type, coding](const httplib::Request& req, httplib::Response& res) {
            if (!accepts(req, coding)) {
                sendAsIs(res, body, type);
                return;
            }
            res.set_header("Content-Encoding", coding);
            sendAsIs(res, coded, type);
        });
    }
};

// Compressed pages and style sheets are saved as the server's decoded body, byte for
// byte; the statistics count what crossed the network.
TEST_F(CrawlCompression, GzipAndBrotliBodiesAreSavedDecodedAndCountedCompressed)
{
    const std::string page = "<html><body><pre>" + text(96 * 1024, "a line of the page") + "</pre></body></html>";
    const std::string sheet = "body { color: black; }\n" + text(64 * 1024, "/* a rule */");
    serveWith("/", [](const httplib::Request&, httplib::Response& res) {
        sendAsIs(res, R"(<html><body><a href="gz.html">g</a><link rel="stylesheet" href="br.css"></body></html>)",
                 "text/html");
    });
    serveCoded("/gz.html", page, "text/html", "gzip");
    serveCoded("/br.css", sheet, "text/css", "br");

    EXPECT_EQ(crawl(), CrawlOutcome::Complete);

    EXPECT_TRUE(saved("gz.html") == page) << "saved " << saved("gz.html").size() << " bytes";
    EXPECT_TRUE(saved("br.css") == sheet) << "saved " << saved("br.css").size() << " bytes";
    EXPECT_EQ(record("/gz.html")->state(), LinkState::Complete);
    EXPECT_EQ(record("/br.css")->kind(), LinkKind::Css);
    for (const char* coding : {"gzip", "deflate", "br", "zstd"}) {
        SCOPED_TRACE(coding);
        EXPECT_NE(requestHeader("/gz.html", "Accept-Encoding").at(0).find(coding), std::string::npos);
    }
    const std::uint64_t coded = Gzip(page).size() + Brotli(sheet).size();
    EXPECT_GE(controller.stats().bytes(), coded);
    EXPECT_LT(controller.stats().bytes(), coded + 1024) << "the statistics count the bytes as sent";
}

// A large file cut off half-way while the server compressed it is finished by the next
// crawl from where the local copy ends: with a local copy the sizes and the range count
// the file's own bytes, so nothing is asked for compressed. A third crawl finds the copy
// complete by its size.
TEST_F(CrawlCompression, PartialFileFromACompressingServerIsResumedUncompressed)
{
    constexpr std::size_t Size = std::size_t{512} * 1024;
    const std::string body = text(Size, "a record of the data file");
    const std::string coded = Gzip(body);
    std::atomic<bool> cutOff{true};
    serve("/", R"(<html><body><a href="big.dat">big</a></body></html>)");
    serveWith("/big.dat", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Last-Modified", LastModified);
        if (!accepts(req, "gzip") || req.has_header("Range")) {
            res.set_content(body, "application/x-data"); // serves a Range as 206 by itself
            return;
        }
        res.set_header("Content-Encoding", "gzip");
        res.set_content_provider(coded.size(), "application/x-data",
                                 [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     const std::size_t end = cutOff ? coded.size() / 2 : coded.size();
                                     if (offset >= end)
                                         return false; // the connection drops
                                     return sink.write(coded.data() + offset, std::min(length, end - offset));
                                 });
    });

    EXPECT_EQ(crawl(), CrawlOutcome::Complete);
    ASSERT_EQ(record("/big.dat")->state(), LinkState::Failed);
    const std::uintmax_t held = fs::exists(savedPath("big.dat")) ? fs::file_size(savedPath("big.dat")) : 0;
    ASSERT_GT(held, 0u);
    ASSERT_LT(held, Size);
    EXPECT_TRUE(saved("big.dat") == body.substr(0, held)) << "the copy holds the decoded start";
    EXPECT_NE(requestHeader("/big.dat", "Accept-Encoding").at(0).find("gzip"), std::string::npos);

    cutOff = false;
    CrawlController again;
    UseTestSettings(again.settings(), saveDir.str());
    EXPECT_EQ(RunCrawl(again, server.url("/"), CrawlTimeout), CrawlOutcome::Complete) << log.dump();
    EXPECT_TRUE(saved("big.dat") == body) << "held " << saved("big.dat").size() << " bytes";
    EXPECT_EQ(log.countContaining("Resuming /big.dat ("), 1) << log.dump();
    const std::vector<std::string> codings = requestHeader("/big.dat", "Accept-Encoding");
    const std::vector<std::string> ranges = requestHeader("/big.dat", "Range");
    ASSERT_GE(codings.size(), 3u);
    for (std::size_t i = 1; i < codings.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(codings[i], "identity");
    }
    EXPECT_EQ(ranges.back(), "bytes=" + std::to_string(held) + "-");

    CrawlController third;
    UseTestSettings(third.settings(), saveDir.str());
    EXPECT_EQ(RunCrawl(third, server.url("/"), CrawlTimeout), CrawlOutcome::Complete);
    LinkRecord* copy = third.tree().registry().find(server.url("/big.dat"));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->hasFlags(LinkFlag::Unchanged)) << copy->info();
    EXPECT_TRUE(saved("big.dat") == body);
    server.stop(); // the handler reads this test's locals
}

} // namespace
} // namespace vorrabine::test
