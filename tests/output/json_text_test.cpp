/*
 * Checks that JsonString returns text as a quoted JSON string. It escapes quotes, backslashes and
 * control characters, keeps valid UTF-8 and replaces each bad byte with U+FFFD. It also checks
 * that AppendJsonString adds the same form to an existing buffer.
 */
#include "output/json_text.h"

#include <gtest/gtest.h>

namespace vorrabine {
namespace {

TEST(JsonTextTest, EscapesWhatJsonRequiresAndMendsBadUtf8)
{
    struct Case {
        std::string_view text;
        std::string_view json;
    };
    // The zero-byte case gives its view a length of 4, so the zero and the z after it stay in the
    // input; a cut sequence yields one replacement per byte.
    static constexpr Case Cases[] = {
        {"", R"("")"},
        {"http://a/b?c=1&d=2", R"("http://a/b?c=1&d=2")"},
        {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
        {"line\nnext\r\ttab", R"("line\nnext\r\ttab")"},
        {std::string_view("\x01\x1f\0z", 4), R"("\u0001\u001f\u0000z")"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        // A lone high byte, a cut sequence and an overlong slash each become U+FFFD.
        {"a\xffz", "\"a\xef\xbf\xbdz\""},
        {"a\xe2\x82", "\"a\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const Case& c : Cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.text;

    std::string out = "[";
    AppendJsonString(out, "x");
    EXPECT_EQ(out, R"(["x")");
}

} // namespace
} // namespace vorrabine
