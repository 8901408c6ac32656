/*
 * Tests ArchiveWriter and ArchiveReader together. Numbers are written and read back little-endian,
 * and strings carry a length prefix whose size grows with the text. The reader also accepts a wide
 * form counted in 16-bit units and returns it as UTF-8. Any length reaching past the data makes
 * readString give nullopt.
 */
#include "app/archive_reader.h"
#include "app/archive_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace vorrabine {
namespace {

// Builds a byte string from values below 256, so cases can hold NUL and high bytes that a string
// literal would cut off or make hard to read.
std::string bytes(std::initializer_list<unsigned> values)
{
    std::string out;
    for (unsigned value : values) {
        out.push_back(static_cast<char>(value));
    }
    return out;
}

std::string encoded(const std::string& text)
{
    ArchiveWriter out;
    out.writeString(text);
    // Checked here so that a writer error fails the test at the encoding step, not only at the
    // later comparison.
    EXPECT_TRUE(out.ok());
    return out.bytes();
}

TEST(ArchiveTest, NumbersAreLittleEndian)
{
    ArchiveWriter out;
    out.writeU8(0x12);
    out.writeU16(0x3456);
    out.writeU32(0x89ABCDEF);
    EXPECT_EQ(out.bytes(), bytes({0x12, 0x56, 0x34, 0xEF, 0xCD, 0xAB, 0x89}));

    ArchiveReader in(out.bytes());
    EXPECT_EQ(in.readU8(), 0x12);
    EXPECT_EQ(in.readU16(), 0x3456);
    EXPECT_EQ(in.readU32(), 0x89ABCDEFu);
    // Reading past the last byte gives nullopt instead of a value.
    EXPECT_EQ(in.readU8(), std::nullopt);
}

// The prefix switches form at 255 bytes (0xFF is the marker) and again at 65534 bytes
// (0xFFFE and 0xFFFF are markers in the 16-bit length).
TEST(ArchiveTest, StringLengthPrefixGrowsAtTheFormatsLimits)
{
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // For 70000 (0x11170) the prefix is 0xFF, then the 16-bit marker 0xFFFF, then the length in 32
    // bits, low byte first: 0x70, 0x11, 0x01, 0x00. 65534 takes the same form because 0xFFFE is a
    // marker.
    const Case cases[] = {
        {0, bytes({0x00})},
        {254, bytes({0xFE})},
        {255, bytes({0xFF, 0xFF, 0x00})},
        {256, bytes({0xFF, 0x00, 0x01})},
        {65533, bytes({0xFF, 0xFD, 0xFF})},
        {65534, bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'a');
        // The last character differs, so a read that drops or shifts one byte of the body fails
        // the comparison.
        if (!text.empty()) {
            text.back() = 'z';
        }
        const std::string out = encoded(text);
        ASSERT_EQ(out.size(), c.prefix.size() + c.length);
        EXPECT_EQ(out.substr(0, c.prefix.size()), c.prefix);
        EXPECT_EQ(out.substr(c.prefix.size()), text);

        ArchiveReader in(out);
        EXPECT_EQ(in.readString(), text);
        // remaining() of 0 shows that the reader consumed the prefix and body exactly.
        EXPECT_EQ(in.remaining(), 0u);
    }
}

TEST(ArchiveTest, ReadsSixteenBitCharacterStringsAsUtf8)
{
    struct Case {
        const char* name;
        std::string data;
        std::string text;
    };
    const Case cases[] = {
        {"short", bytes({0xFF, 0xFE, 0xFF, 0x02, 'h', 0x00, 'i', 0x00}), "hi"},
        {"latin and euro", bytes({0xFF, 0xFE, 0xFF, 0x02, 0xE9, 0x00, 0xAC, 0x20}), "\xC3\xA9\xE2\x82\xAC"},
        {"surrogate pair", bytes({0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
        {"lone surrogate", bytes({0xFF, 0xFE, 0xFF, 0x01, 0x3D, 0xD8}), "\xEF\xBF\xBD"},
        {"16-bit count", bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x00, 'x', 0x00}), "x"},
        {"empty", bytes({0xFF, 0xFE, 0xFF, 0x00}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveReader in(c.data);
        EXPECT_EQ(in.readString(), c.text);
        EXPECT_EQ(in.remaining(), 0u);
    }

    // A count in the wide form is of 16-bit units: 300 units are 600 bytes.
    std::string wide = bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01});
    // The prefix above gives 0xFF followed by 0x012C, a 16-bit count of 300.
    for (int i = 0; i < 300; ++i) {
        wide += bytes({'w', 0x00});
    }
    ArchiveReader in(wide);
    EXPECT_EQ(in.readString(), std::string(300, 'w'));
}

TEST(ArchiveTest, LengthsBeyondTheDataFailWithoutReading)
{
    const std::string cases[] = {
        bytes({}),
        bytes({0x03, 'a', 'b'}),
        bytes({0xFF}),
        bytes({0xFF, 0x00}),
        bytes({0xFF, 0x00, 0x01, 'a'}),
        bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}), // 4 GiB announced
        bytes({0xFF, 0xFE, 0xFF}),
        bytes({0xFF, 0xFE, 0xFF, 0x02, 'h', 0x00, 'i'}),
        bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), // 2^31 units
    };
    // Each case announces more bytes or units than follow, or stops inside a prefix.
    for (const std::string& data : cases) {
        SCOPED_TRACE(testing::PrintToString(data));
        ArchiveReader in(data);
        EXPECT_EQ(in.readString(), std::nullopt);
    }
}

} // namespace
} // namespace vorrabine
