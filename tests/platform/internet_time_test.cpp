/*
 * Checks that FormatInternetTime writes GMT dates in the fixed day-name form, and that
 * ParseHttpDate reads that form and the two older HTTP forms. It also checks that formatted text
 * parses back to the same second, and that ParseHttpDate returns an empty optional for text that
 * is no date or lies beyond what system_clock can hold.
 */
#include "platform/internet_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vorrabine {
namespace {

using Clock = std::chrono::system_clock;

constexpr std::time_t KnownDate = 784111777; // Sun, 06 Nov 1994 08:49:37 GMT

TEST(InternetTime, FormatsInGmt)
{
    EXPECT_EQ(FormatInternetTime(KnownDate), "Sun, 06 Nov 1994 08:49:37 GMT");
    // Both overloads, one taking time_t and one taking a system_clock time_point, must give the
    // same text for the same second.
    EXPECT_EQ(FormatInternetTime(Clock::from_time_t(KnownDate)), "Sun, 06 Nov 1994 08:49:37 GMT");
    // The epoch itself and a leap day check the calendar arithmetic at its edges, not only a
    // mid-month date.
    EXPECT_EQ(FormatInternetTime(std::time_t{0}), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(FormatInternetTime(std::time_t{951782400}), "Tue, 29 Feb 2000 00:00:00 GMT");
    EXPECT_EQ(FormatInternetTime(std::time_t{4102444799}), "Thu, 31 Dec 2099 23:59:59 GMT");
}

TEST(InternetTime, ParsesTheThreeHttpForms)
{
    const struct {
        const char* text;
        std::time_t expected;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", KnownDate}, {"Sunday, 06-Nov-94 08:49:37 GMT", KnownDate},
        {"Sun Nov  6 08:49:37 1994", KnownDate},      {"Thu, 01 Jan 1970 00:00:01 GMT", 1},
        {"Tue, 29 Feb 2000 00:00:00 GMT", 951782400},
    };
    for (const auto& c : cases) {
        std::optional<Clock::time_point> parsed = ParseHttpDate(c.text);
        ASSERT_TRUE(parsed) << c.text;
        // Results are compared as time_t, so each form is checked to the second against the one
        // expected value.
        EXPECT_EQ(Clock::to_time_t(*parsed), c.expected) << c.text;
    }
}

TEST(InternetTime, FormatAndParseRoundTrip)
{
    // 2147483648 is 2 to the 31st, one past the largest signed 32-bit value, so the round trip
    // also covers a time that needs more than 32 bits.
    for (std::time_t time : {std::time_t{1}, KnownDate, std::time_t{1700000000}, std::time_t{2147483648}}) {
        std::optional<Clock::time_point> parsed = ParseHttpDate(FormatInternetTime(time));
        ASSERT_TRUE(parsed) << time;
        EXPECT_EQ(Clock::to_time_t(*parsed), time);
    }
}

TEST(InternetTime, RejectsWhatIsNoDate)
{
    using namespace std::string_literals;
    // The s-suffixed literal keeps the embedded NUL, so the parser must see the trailing text and
    // refuse it instead of accepting the valid prefix.
    for (const std::string& text :
         {""s, "yesterday"s, "not a date at all"s, "Sun, 06 Nov 1994 08:49:37 GMT\0x"s, std::string(1000, '9'),
          // Dates the clock cannot hold: they must not wrap round.
          "2Nov8894"s, "Sun, 02 Nov 8894 00:00:00 GMT"s, "Sat, 01 Jan 2263 00:00:00 GMT"s})
        EXPECT_FALSE(ParseHttpDate(text)) << text;
    // The far end of what it can hold is still a date.
    const auto late = ParseHttpDate("Wed, 01 Jan 2262 00:00:00 GMT");
    ASSERT_TRUE(late);
    // Formatting the parsed value back to the same text shows that the latest accepted date did
    // not wrap round.
    EXPECT_EQ(FormatInternetTime(*late), "Wed, 01 Jan 2262 00:00:00 GMT");
}

} // namespace
} // namespace vorrabine
