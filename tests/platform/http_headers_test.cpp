/*
 * Checks the header helpers with literal strings, so the expectations spell out the parsing rules.
 * RequestHeaders collects outgoing header lines, and free functions pick values out of a raw
 * response header block. Other free functions parse status lines, Content-Length, Content-Range
 * and unsatisfied-range values. Names match in any case, the first occurrence wins, and malformed
 * input yields nothing rather than a partial value.
 */
#include "platform/http_headers.h"

#include <gtest/gtest.h>

namespace vorrabine {
namespace {

// set puts Referer first. addIfNew then takes Accept and User-Agent but skips referer and the
// later user-agent, because names match in any case. Lines may end in CRLF or a bare LF, and a
// header with no value comes out as its name followed by a semicolon.
TEST(RequestHeaders, AddsOnlyHeadersNotYetThere)
{
    RequestHeaders headers;
    headers.set("Referer", "http://h/page.html");
    EXPECT_TRUE(headers.addIfNew("Accept: */*\r\nUser-Agent: Agent/1.0\r\nreferer: http://other/\r\n"));
    EXPECT_TRUE(headers.addIfNew("user-agent: Second\nX-Empty:\n\r\n"));
    const std::vector<std::string> expected = {"Referer: http://h/page.html", "Accept: */*", "User-Agent: Agent/1.0",
                                               "X-Empty;"};
    EXPECT_EQ(headers.lines(), expected);
}

// A line without a colon, a name containing a space, or an empty name is skipped while valid lines
// still go in, and the call then returns false. set drops the control byte from the Referer value.
TEST(RequestHeaders, SkipsLinesThatAreNotHeadersAndDropsControlBytes)
{
    RequestHeaders headers;
    EXPECT_FALSE(headers.addIfNew("no colon here\r\nBad Name: x\r\n: empty\r\nGood: yes\r\n"));
    headers.set("Referer", "http://h/\x01x");
    const std::vector<std::string> expected = {"Good: yes", "Referer: http://h/x"};
    EXPECT_EQ(headers.lines(), expected);
}

// Surrounding whitespace is trimmed from the value, and the first of two Set-Cookie headers wins.
// A folded continuation is joined with one space. Neither the status line nor an empty block
// matches any name.
TEST(FindResponseHeader, FindsTheFirstHeaderOfANameInAnyCase)
{
    const std::string raw = "HTTP/1.1 200 OK\r\n"
                            "content-type:  text/html; charset=utf-8 \r\n"
                            "Set-Cookie: a=1\r\n"
                            "Set-Cookie: b=2\r\n"
                            "X-Folded: first\r\n"
                            "  second\r\n"
                            "\r\n";
    EXPECT_EQ(FindResponseHeader(raw, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(FindResponseHeader(raw, "set-cookie"), "a=1");
    EXPECT_EQ(FindResponseHeader(raw, "X-Folded"), "first second");
    EXPECT_EQ(FindResponseHeader(raw, "Location"), std::nullopt);
    EXPECT_EQ(FindResponseHeader(raw, "HTTP/1.1 200 OK"), std::nullopt);
    EXPECT_EQ(FindResponseHeader("", "Content-Type"), std::nullopt);
}

TEST(HttpHeaderValues, ParseStrictly)
{
    EXPECT_EQ(ParseStatusLine("HTTP/1.1 404 Not Found\r\n"), 404);
    EXPECT_EQ(ParseStatusLine("HTTP/1.0 200\r\n"), 200);
    EXPECT_EQ(ParseStatusLine("HTTP/1.1 20x OK"), std::nullopt);
    EXPECT_EQ(ParseStatusLine("Content-Type: x"), std::nullopt);

    EXPECT_EQ(ParseContentLength(" 1234 "), 1234u);
    EXPECT_EQ(ParseContentLength("-1"), std::nullopt);
    EXPECT_EQ(ParseContentLength("12abc"), std::nullopt);
    EXPECT_EQ(ParseContentLength("99999999999999999999999"), std::nullopt);
    EXPECT_EQ(ParseContentLength(""), std::nullopt);

    const auto range = ParseContentRange("bytes 100-199/1000");
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->first, 100u);
    EXPECT_EQ(range->last, 199u);
    EXPECT_EQ(range->total, 1000u);
    const auto open = ParseContentRange("bytes 5-9/*");
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->total, std::nullopt);
    EXPECT_EQ(ParseContentRange("bytes 9-5/10"), std::nullopt);
    EXPECT_EQ(ParseContentRange("bytes 5-9/9"), std::nullopt);
    EXPECT_EQ(ParseContentRange("bytes */10"), std::nullopt);
    EXPECT_EQ(ParseContentRange("items 1-2/3"), std::nullopt);

    EXPECT_EQ(ParseUnsatisfiedRange("bytes */1000"), 1000u);
    EXPECT_EQ(ParseUnsatisfiedRange("bytes 0-1/1000"), std::nullopt);
    EXPECT_EQ(ParseUnsatisfiedRange("bytes */"), std::nullopt);
}

} // namespace
} // namespace vorrabine
