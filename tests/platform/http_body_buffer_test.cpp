#include "platform/http_body_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace vorrabine {
namespace {

// The body as a reader must see it: the whole stream, the offset of the next byte to read.
struct WholeBody {
    std::string stream;
    std::uint64_t origin = 0;
    std::uint64_t position = 0;
    std::uint64_t furthest = 0; // the furthest read position so far
    std::uint64_t end() const { return origin + stream.size(); }
};

std::string Block(std::mt19937& random, std::size_t size)
{
    std::string block(size, '\0');
    for (char& c : block)
        c = static_cast<char>(random());
    return block;
}

// Random appends, reads, peeks and steps back, against the whole stream kept aside: what
// is read is always the stream's next bytes, whatever the ring's wrapping and growing, and
// a move back to within RetainLimit of the furthest read position always succeeds.
TEST(HttpBodyBuffer, ReadsTheStreamAsWrittenThroughEveryWrapAndGrowth)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        std::mt19937 random(seed);
        HttpBodyBuffer buffer;
        WholeBody body;
        const std::uint64_t startOffset = seed % 2 ? 0 : 5000;
        buffer.setOrigin(startOffset, 0);
        body.origin = body.position = body.furthest = startOffset;
        for (int step = 0; step < 4000; ++step) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
            // Mostly appends and reads, so that the stream runs through the ring many times.
            const unsigned pick = random() % 20;
            switch (pick < 8 ? 0 : pick < 17 ? 1 : pick < 18 ? 2 : 3) {
            case 0:
                if (!buffer.full()) {
                    const std::string block = Block(random, 1 + random() % (16 * 1024));
                    buffer.append(block.data(), block.size());
                    body.stream += block;
                }
                break;
            case 1: {
                std::string out(1 + random() % 9000, '\0');
                const std::size_t count = buffer.take(out.data(), out.size());
                const std::uint64_t expected = std::min<std::uint64_t>(out.size(), body.end() - body.position);
                ASSERT_EQ(count, expected);
                ASSERT_EQ(out.substr(0, count), body.stream.substr(body.position - body.origin, count));
                body.position += count;
                body.furthest = std::max(body.furthest, body.position);
                break;
            }
            case 2: {
                const std::uint64_t earliest = std::max(
                    startOffset, body.furthest - std::min(body.furthest, std::uint64_t(HttpBodyBuffer::RetainLimit)));
                const std::uint64_t target = earliest + random() % (body.end() - earliest + 1);
                ASSERT_TRUE(buffer.moveTo(target));
                body.position = target;
                body.furthest = std::max(body.furthest, body.position);
                break;
            }
            case 3:
                ASSERT_FALSE(buffer.moveTo(body.end() + 1 + random() % 100));
                if (body.position < body.end()) {
                    ASSERT_EQ(buffer.peek(), body.stream[body.position - body.origin]);
                }
                break;
            }
            ASSERT_EQ(buffer.position(), body.position);
            ASSERT_EQ(buffer.unread(), body.end() - body.position);
        }
    }
}

TEST(HttpBodyBuffer, DropsTheBytesBeforeTheRangeAServerIgnored)
{
    // Bytes already held, then the rest of the stream: 10 of them are to be dropped in all.
    HttpBodyBuffer buffer;
    buffer.append("0123", 4);
    buffer.setOrigin(100, 10);
    EXPECT_EQ(buffer.unread(), 0u);
    buffer.append("456789abcdef", 12);
    std::string out(16, '\0');
    out.resize(buffer.take(out.data(), out.size()));
    EXPECT_EQ(out, "abcdef");
    EXPECT_EQ(buffer.position(), 116u);
    EXPECT_FALSE(buffer.moveTo(109));
    EXPECT_TRUE(buffer.moveTo(110));
    EXPECT_EQ(buffer.peek(), 'a');
}

TEST(HttpBodyBuffer, StepsBackAfterAWholeLargeBodyWasRead)
{
    // A reader that reads far keeps its last RetainLimit bytes and no more than the ring.
    HttpBodyBuffer buffer;
    const std::string block(16 * 1024, 'x');
    std::string out(4096, '\0');
    std::uint64_t read = 0;
    for (int i = 0; i < 200; ++i) {
        buffer.append(block.data(), block.size());
        while (buffer.unread() > 0)
            read += buffer.take(out.data(), out.size());
    }
    EXPECT_EQ(read, 200u * block.size());
    EXPECT_TRUE(buffer.moveTo(read - HttpBodyBuffer::RetainLimit));
    EXPECT_FALSE(buffer.moveTo(0)) << "the start of a 3 MB body is long gone";
}

} // namespace
} // namespace vorrabine
