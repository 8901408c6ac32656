/*
 * Checks that HtmlEscaped replaces only &, <, > and double quotes, leaves single quotes and UTF-8
 * bytes alone, and escapes an existing entity a second time.
 */
#include "output/html_text.h"

#include <gtest/gtest.h>

namespace vorrabine {
namespace {

TEST(HtmlTextTest, EscapesMarkupAndQuotesOnly)
{
    EXPECT_EQ(HtmlEscaped(""), "");
    EXPECT_EQ(HtmlEscaped("a.html?x=1&y=<2>"), "a.html?x=1&amp;y=&lt;2&gt;");
    EXPECT_EQ(HtmlEscaped("say \"hi\" & 'bye'"), "say &quot;hi&quot; &amp; 'bye'");
    EXPECT_EQ(HtmlEscaped("&amp;"), "&amp;amp;");
    EXPECT_EQ(HtmlEscaped("caf\xc3\xa9"), "caf\xc3\xa9");
}

} // namespace
} // namespace vorrabine
