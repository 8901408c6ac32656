#include "tests/crawl/crawl_fixture.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t Size = std::size_t{128} * 1024;
constexpr std::size_t Chunk = 4096;

class CrawlSharedFile : public CrawlFixture {};

// "/d/" and "/d/index.html" are both saved as d/index.html; read at the same time by two
// workers, the file ends as one whole body, not a mix of both.
TEST_F(CrawlSharedFile, TwoUrlsOfOneLocalFileLeaveOneWholeBody)
{
    const auto page = [](char fill) { return "<html><body>" + std::string(Size - 26, fill) + "</body></html>"; };
    const std::string first = page('a');
    const std::string second = page('b');
    serve("/", R"(<html><body><a href="d/">d</a> <a href="d/index.html">index</a></body></html>)");
    for (const auto& [path, body] :
         {std::pair{std::string("/d/"), first}, std::pair{std::string("/d/index.html"), second}}) {
        serveWith(path, [body = body](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(Size, "text/html",
                                     [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(2ms);
                                         return sink.write(body.data() + offset, std::min<std::size_t>(length, Chunk));
                                     });
        });
    }
    controller.settings().maxThreads = 2;
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    ASSERT_EQ(requests("/d/"), 1);
    ASSERT_EQ(requests("/d/index.html"), 1);
    const std::string held = saved("d/index.html");
    EXPECT_TRUE(held == first || held == second) << "a mix of " << held.size() << " bytes";
}

// A name hard-linked to another file (an alias left by a redirect) is written without
// changing the other name's file.
TEST_F(CrawlSharedFile, WritingAHardLinkedAliasLeavesTheOtherNameAlone)
{
    fs::create_directories(savedPath(""));
    {
        std::FILE* file = std::fopen(savedPath("orig.bin").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("ORIGINAL BYTES", file);
        std::fclose(file);
    }
    fs::create_hard_link(savedPath("orig.bin"), savedPath("alias.bin"));
    serve("/", R"(<html><body><img src="alias.bin"></body></html>)");
    serve("/alias.bin", "NEW", "application/x-data");
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(saved("alias.bin"), "NEW");
    EXPECT_EQ(saved("orig.bin"), "ORIGINAL BYTES");
}

} // namespace
} // namespace vorrabine::test
