/*
 * Tests the reading of Netscape-format cookie files. ReadCookieFileLine sorts one line into blank,
 * comment, cookie or damaged, and can hand back the line as it is to be stored. LoadCookieFile
 * reads a whole file into a CookieJar and reports whether the file was readable, how many cookies
 * it added and the numbers of the damaged lines.
 */
#include "platform/cookie_file.h"
#include "platform/cookie_jar.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vorrabine {
namespace {

TEST(CookieFile, LinesAreToldApart)
{
    // A cookie line is seven tab-separated fields: domain, subdomain flag, path, secure flag,
    // expiry, name, value. The cases show that the value may be empty or absent, a trailing CR is
    // allowed, the flags accept "TRUE", "FALSE" and "true", and a "#HttpOnly_" prefix makes a line
    // a cookie, not a comment.
    const struct {
        const char* line;
        CookieLineKind kind;
    } cases[] = {
        {"", CookieLineKind::Blank},
        {" \t ", CookieLineKind::Blank},
        {"# Netscape HTTP Cookie File", CookieLineKind::Comment},
        {".example.org\tTRUE\t/\tFALSE\t1767225600\tsid\tabc123", CookieLineKind::Cookie},
        {".example.org\tTRUE\t/\tFALSE\t1767225600\tsid\tabc123\r", CookieLineKind::Cookie},
        {"#HttpOnly_example.org\tFALSE\t/app\ttrue\t0\tsid\tabc", CookieLineKind::Cookie},
        {"example.org\tFALSE\t/\tFALSE\t0\tempty\t", CookieLineKind::Cookie},
        {"example.org\tFALSE\t/\tFALSE\t0\tnovalue", CookieLineKind::Cookie},
        {"example.org FALSE / FALSE 0 sid abc", CookieLineKind::Damaged}, // blanks, not tabs
        {"example.org\tFALSE\t/\tFALSE\t0", CookieLineKind::Damaged},     // no name
        {"example.org\tFALSE\t/\tFALSE\t0\tsid\tabc\textra", CookieLineKind::Damaged},
        {"example.org\tMAYBE\t/\tFALSE\t0\tsid\tabc", CookieLineKind::Damaged},
        {"example.org\tFALSE\tdir\tFALSE\t0\tsid\tabc", CookieLineKind::Damaged}, // path without "/"
        {"example.org\tFALSE\t/\tFALSE\tsoon\tsid\tabc", CookieLineKind::Damaged},
        {"example.org\tFALSE\t/\tFALSE\t-1\tsid\tabc", CookieLineKind::Damaged},
        {"example.org\tFALSE\t/\tFALSE\t1234567890123456789\tsid\tabc", CookieLineKind::Damaged},
        {"\tFALSE\t/\tFALSE\t0\tsid\tabc", CookieLineKind::Damaged}, // no domain
        {"...\tFALSE\t/\tFALSE\t0\tsid\tabc", CookieLineKind::Damaged},
        {"exa mple.org\tFALSE\t/\tFALSE\t0\tsid\tabc", CookieLineKind::Damaged},
        {"example.org\tFALSE\t/\tFALSE\t0\ts=id\tabc", CookieLineKind::Damaged},
        {"example.org\tFALSE\t/\tFALSE\t0\tsid\ta;b", CookieLineKind::Damaged},
        {"example.org\tFALSE\t/\tFALSE\t0\tsid\ta\x01z", CookieLineKind::Damaged},
        {"example.org\tFALSE\t/\tFALSE\t0\t\tabc", CookieLineKind::Damaged}, // empty name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
        EXPECT_EQ(ReadCookieFileLine(c.line), c.kind);
    }
    // A value of MaxCookieLineLength characters alone already pushes the whole line past the
    // limit.
    const std::string longLine = "example.org\tFALSE\t/\tFALSE\t0\tsid\t" + std::string(MaxCookieLineLength, 'v');
    EXPECT_EQ(ReadCookieFileLine(longLine), CookieLineKind::Damaged);
}

TEST(CookieFile, StoredLineLeavesOutAnEmptyValueAndTheLineEnd)
{
    std::string stored;
    // The stored form drops the trailing CR.
    ASSERT_EQ(ReadCookieFileLine("#HttpOnly_example.org\tFALSE\t/\tFALSE\t0\tsid\tabc\r", &stored),
              CookieLineKind::Cookie);
    EXPECT_EQ(stored, "#HttpOnly_example.org\tFALSE\t/\tFALSE\t0\tsid\tabc");
    // An empty value drops its trailing tab, so the stored line has six fields.
    ASSERT_EQ(ReadCookieFileLine("example.org\tFALSE\t/\tFALSE\t0\tsid\t", &stored), CookieLineKind::Cookie);
    EXPECT_EQ(stored, "example.org\tFALSE\t/\tFALSE\t0\tsid");
}

TEST(CookieFile, LoadingSkipsDamagedLinesByNumberAndKeepsTheRest)
{
    const test::TempDir folder;
    const std::string path = (folder.path() / "cookies.txt").string();
    // Written in binary so the "\r\n" on the fifth line reaches the reader as is.
    std::ofstream(path, std::ios::binary) << "# header\n"
                                             "example.org\tFALSE\t/\tFALSE\t0\ta\t1\n"
                                             "broken line\n"
                                             "\n"
                                             "example.org\tFALSE\t/\tFALSE\t0\tb\t2\r\n"
                                             "example.org\tFALSE\t/\tFALSE\tx\tc\t3\n";
    CookieJar jar;
    ASSERT_TRUE(jar.usable());
    const CookieFileOutcome outcome = LoadCookieFile(path, jar);
    EXPECT_TRUE(outcome.readable);
    EXPECT_EQ(outcome.added, 2u);
    EXPECT_EQ(outcome.damaged, (std::vector<std::size_t>{3, 6}));
    EXPECT_EQ(jar.size(), 2u);

    CookieJar empty;
    // An absent file reports itself unreadable and leaves the jar empty.
    EXPECT_FALSE(LoadCookieFile((folder.path() / "missing.txt").string(), empty).readable);
    EXPECT_EQ(empty.size(), 0u);
}

} // namespace
} // namespace vorrabine
