/*
 * Table-driven tests of FormatSize, FormatDuration and FormatRate. Each row gives one input and
 * the exact text expected, with rows on both sides of each rounding and unit boundary and for
 * inputs no counter or clock normally produces.
 */
#include "output/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vorrabine {
namespace {

TEST(FormatSize, EveryRowAndLimit)
{
    struct Case {
        std::int64_t bytes;
        const char* expected;
    };
    // Rows sit on both sides of each switch. One decimal gives way to whole, cut-off Kb between
    // 101277 and 101278 bytes, and Kb gives way to Mb at 524288 bytes, half a megabyte, shown as
    // 0.5Mb.
    const Case cases[] = {
        {0, "0b"},
        {1, "1b"},
        {1023, "1023b"},
        {1024, "1.0Kb"},
        {1536, "1.5Kb"},
        {1075, "1.0Kb"}, // 1.0498: rounds down
        {1076, "1.1Kb"}, // 1.0508: rounds up
        {101277, "98.9Kb"},
        {101278, "98Kb"}, // whole Kb, cut off, not rounded
        {102399, "99Kb"},
        {102400, "100Kb"},
        {524287, "511Kb"},
        {524288, "0.5Mb"},
        {10485760, "10.0Mb"},
        {536870911, "512.0Mb"},
        {536870912, "0.5Gb"},
        {5368709120, "5.0Gb"},
        {std::numeric_limits<std::int64_t>::max(), "8589934592.0Gb"},
        {-1, "-1b"},
        {-1024, "-1024b"},
        // Negative counts show as their low 32 bits, signed.
        {-4294967297, "-1b"},
        {std::numeric_limits<std::int64_t>::min(), "0b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSize(c.bytes), c.expected) << "bytes = " << c.bytes;
}

TEST(FormatDuration, EveryRowAndLimit)
{
    struct Case {
        double seconds;
        const char* expected;
    };
    // Below one second one decimal is rounded, so 0.96 gives 1.0s, while from one second whole
    // seconds are cut off, so 1.9 gives 1s. Larger values show only their two largest units. NaN
    // reads as zero, and infinity is clamped to a finite count of about 1e15 seconds.
    const Case cases[] = {
        {0, "0.0s"},
        {0.4, "0.4s"},
        {0.96, "1.0s"},
        {1, "1s"},
        {1.9, "1s"},
        {59.9, "59s"},
        {60, "1m 0s"},
        {125.7, "2m 5s"},
        {3599.9, "59m 59s"},
        {3600, "1h 0m"},
        {3661, "1h 1m"},
        {86399, "23h 59m"},
        {86400, "1dy 0hr"},
        {90000, "1dy 1hr"},
        {10 * 86400.0 + 23 * 3600.0 + 3599, "10dy 23hr"},
        {-0.5, "-0.5s"},
        {-120, "-120.0s"},
        // Values no clock produces still give a defined text.
        {std::nan(""), "0.0s"},
        {std::numeric_limits<double>::infinity(), "11574074074dy 1hr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDuration(c.seconds), c.expected) << "seconds = " << c.seconds;
}

TEST(FormatRate, BytesPerSecondAsASize)
{
    struct Case {
        std::int64_t bytes;
        double seconds;
        const char* expected;
    };
    // The rate is bytes divided by seconds, shown as a size. For example, 3000000 / 12.5 = 240000
    // bytes, which is 234.375Kb, cut to 234Kb. A zero or NaN interval gives 0b, and a near-zero
    // one is clamped to the largest size.
    const Case cases[] = {
        {3000000, 12.5, "234Kb"}, // 240000 bytes per second
        {3000000, 0, "0b"},
        {0, 0, "0b"},
        {1023, 1, "1023b"},
        {1999, 2, "999b"},             // 999.5 cut off
        {5000, 5000 * 0.001, "1000b"}, // milliseconds converted by the caller
        {10485760, 1, "10.0Mb"},
        {1, 1e-300, "8589934592.0Gb"}, // absurd interval: clamped, not undefined
        {1, std::nan(""), "0b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatRate(c.bytes, c.seconds), c.expected) << c.bytes << " bytes in " << c.seconds << " s";
}

} // namespace
} // namespace vorrabine
