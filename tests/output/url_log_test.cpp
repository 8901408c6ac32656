/*
 * UrlLog opens its file for appending when constructed and writes one line per URL. appendLine
 * joins the URL and local name with a tab and percent-encodes control characters in both.
 * writeLine takes a composed line, keeping its tabs but encoding line breaks. A file that cannot
 * be opened makes every write do nothing, and lines written from several threads stay whole.
 */
#include "output/url_log.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vorrabine {
namespace {

using test::readFile;
using test::TempDir;

TEST(UrlLog, AppendsAcrossRuns)
{
    TempDir dir;
    const auto path = (dir.path() / UrlLog::DefaultFileName).string();
    {
        UrlLog log(path);
        ASSERT_TRUE(log.isOpen());
        log.appendLine("http://example.com/", "example.com/index.html");
    }
    {
        UrlLog log(path);
        log.appendLine("http://example.com/a.gif", "example.com/a.gif");
    }
    // The second object appends after the first line instead of truncating the file.
    EXPECT_EQ(readFile(path),
              "http://example.com/\texample.com/index.html\n"
              "http://example.com/a.gif\texample.com/a.gif\n");
}

TEST(UrlLog, UnopenableFileIsSilentlyIgnored)
{
    TempDir dir;
    UrlLog log((dir.path() / "missing" / UrlLog::DefaultFileName).string());
    EXPECT_FALSE(log.isOpen());
    log.appendLine("http://example.com/", "example.com/index.html");
    // The missing folder is not created, and the write after the failed open does nothing.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

TEST(UrlLog, ControlCharactersCannotBreakTheLineLayout)
{
    TempDir dir;
    const auto path = (dir.path() / UrlLog::DefaultFileName).string();
    {
        UrlLog log(path);
        log.appendLine("http://example.com/a\nfake\tline", "dir\tname\r\x7f");
    }
    // Each tab inside a field is encoded as %09, so the only raw tab left is the separator; line
    // feed, carriage return and DEL become %0A, %0D and %7F.
    EXPECT_EQ(readFile(path), "http://example.com/a%0Afake%09line\tdir%09name%0D%7F\n");
}

TEST(UrlLog, ComposedLinesKeepTheirTabButNoLineBreak)
{
    TempDir dir;
    const auto path = (dir.path() / UrlLog::DefaultFileName).string();
    {
        UrlLog log(path);
        log.writeLine("http://example.com/\texample.com/index.html");
        log.writeLine("http://example.com/x\texample.com/x\nforged\tline");
    }
    // In writeLine the tabs stay raw, but the line feed is encoded, so one call still gives one
    // line.
    EXPECT_EQ(readFile(path),
              "http://example.com/\texample.com/index.html\n"
              "http://example.com/x\texample.com/x%0Aforged\tline\n");
}

TEST(UrlLog, LinesFromManyThreadsStayWhole)
{
    constexpr int Threads = 4;
    constexpr int LinesEach = 250;
    TempDir dir;
    const auto path = (dir.path() / UrlLog::DefaultFileName).string();
    {
        UrlLog log(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([&log, t] {
                for (int i = 0; i < LinesEach; ++i) {
                    const std::string id = std::to_string(t) + "-" + std::to_string(i);
                    log.appendLine("http://example.com/" + id, "local/" + id);
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
    }
    const std::string content = readFile(path);
    int lines = 0;
    for (int t = 0; t < Threads; ++t) {
        for (int i = 0; i < LinesEach; ++i) {
            const std::string id = std::to_string(t) + "-" + std::to_string(i);
            const std::string line = "http://example.com/" + id + "\tlocal/" + id + "\n";
            // Each thread's id makes its line unique, so finding every line whole and counting
            // exactly 1000 newlines shows none was split or merged.
            EXPECT_NE(content.find(line), std::string::npos) << line;
            ++lines;
        }
    }
    EXPECT_EQ(static_cast<int>(std::count(content.begin(), content.end(), '\n')), lines);
}

} // namespace
} // namespace vorrabine
