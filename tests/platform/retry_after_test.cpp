#include "platform/retry_after.h"

#include <gtest/gtest.h>

namespace vorrabine {
namespace {

using std::chrono::seconds;
using Clock = std::chrono::system_clock;

TEST(RetryAfter, SecondsAndDatesGiveThePauseAsOfNow)
{
    const Clock::time_point now = Clock::from_time_t(1445412480); // Wed, 21 Oct 2015 07:28:00 GMT
    const struct {
        const char* value = nullptr;
        std::optional<seconds> pause;
    } cases[] = {
        {"2", seconds(2)},
        {" 120 ", seconds(120)},
        {"0", seconds(0)},
        {"99999999999999999999", seconds(999'999'999)},
        {"Wed, 21 Oct 2015 07:28:30 GMT", seconds(30)},
        {"Wednesday, 21-Oct-15 07:29:00 GMT", seconds(60)},
        {"Wed, 21 Oct 2015 07:00:00 GMT", seconds(0)}, // already passed
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"2.5", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ParseRetryAfter(c.value, now), c.pause);
    }
    EXPECT_EQ(ParseRetryAfter("Wed, 21 Oct 2015 07:28:01 GMT", now - std::chrono::milliseconds(10)), seconds(2))
        << "a part of a second counts as a whole one";
}

} // namespace
} // namespace vorrabine
