/*
 * Checks that a jar filled from cookie-file lines builds the Cookie header for a URL only from
 * cookies whose domain, subdomain flag, path, secure flag and expiry fit it. An HttpOnly cookie is
 * still sent, and the test compares sets because the header's order is the store's.
 */
#include "platform/cookie_jar.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorrabine {
namespace {

TEST(CookieJarHeader, ARequestGetsTheCookiesThatMatchItsUrl)
{
    CookieJar jar;
    ASSERT_TRUE(jar.usable());
    for (const char* line : {
             "example.com\tFALSE\t/\tFALSE\t0\thost\th1",
             ".example.com\tTRUE\t/\tFALSE\t0\twide\tw1",
             "example.com\tFALSE\t/app\tFALSE\t0\tapp\ta1",
             "example.com\tFALSE\t/\tTRUE\t0\tsecure\ts1",
             "example.com\tFALSE\t/\tFALSE\t1000\told\to1",
             "#HttpOnly_example.com\tFALSE\t/\tFALSE\t0\tonly\tx1",
             "other.org\tFALSE\t/\tFALSE\t0\tother\tz1",
         })
        ASSERT_TRUE(jar.addFileLine(line)) << line;

    // The order of the cookies is the store's; the sets are what counts.
    auto names = [&jar](const char* url) {
        std::set<std::string> found;
        const std::string header = jar.headerFor(url);
        std::size_t start = 0;
        while (start < header.size()) {
            const std::size_t end = header.find("; ", start);
            found.insert(header.substr(start, end == std::string::npos ? end : end - start));
            start = end == std::string::npos ? header.size() : end + 2;
        }
        return found;
    };
    using Set = std::set<std::string>;
    // Only "wide" has the subdomain flag, so it alone reaches www; "app" needs a path under /app,
    // and "secure" needs https.
    EXPECT_EQ(names("http://example.com/"), (Set{"host=h1", "wide=w1", "only=x1"}));
    EXPECT_EQ(names("http://example.com/app/items/1"), (Set{"host=h1", "wide=w1", "app=a1", "only=x1"}));
    EXPECT_EQ(names("https://example.com/"), (Set{"host=h1", "wide=w1", "secure=s1", "only=x1"}));
    EXPECT_EQ(names("http://www.example.com/"), (Set{"wide=w1"}));
    // A domain match is on whole labels, so notexample.com does not match example.com.
    EXPECT_EQ(names("http://notexample.com/"), Set{});
    EXPECT_EQ(names("not a url"), Set{});
}

} // namespace
} // namespace vorrabine
