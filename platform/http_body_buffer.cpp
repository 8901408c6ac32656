/*
 * Holds a body in a ring indexed from m_first: the held bytes start with those already read, up to
 * m_readIndex, followed by the unread ones. append adds after the held bytes, take copies from the
 * read index, and moveTo steps back within what is still held. makeRoom first drops read bytes
 * beyond RetainLimit and reallocates only when that is not enough.
 */
#include "platform/http_body_buffer.h"

#include <algorithm>
#include <cstring>

namespace vorrabine {

namespace {

// libcurl hands the body over in blocks of up to 16 KB: a ring of this size holds the
// bytes kept after reading, a full pause threshold and one more block.
constexpr std::size_t SteadyCapacity =
    HttpBodyBuffer::RetainLimit + HttpBodyBuffer::PauseThreshold + std::size_t{16} * 1024;
// The first allocation is at least this large.
constexpr std::size_t SmallestCapacity = std::size_t{16} * 1024;

} // namespace

void HttpBodyBuffer::clear()
{
    m_first = 0;
    m_held = 0;
    m_readIndex = 0;
    m_origin = 0;
    m_discard = 0;
}

void HttpBodyBuffer::setOrigin(std::uint64_t origin, std::uint64_t discard)
{
    // The dropped bytes lie before the first byte kept, which is the one at origin + discard.
    m_readIndex = 0;
    m_origin = origin + discard;
    // Only held bytes can be dropped now; the rest of the discard comes off later appends. With
    // discard 100 and 40 held, 40 go now and m_discard becomes 60.
    const auto now = static_cast<std::size_t>(std::min<std::uint64_t>(discard, m_held));
    dropOldest(now);
    m_discard = discard - now;
}

void HttpBodyBuffer::dropOldest(std::size_t count)
{
    m_first = ringIndex(count);
    m_held -= count;
}

void HttpBodyBuffer::makeRoom(std::size_t size)
{
    if (m_held + size <= m_capacity)
        return;
    // Only read bytes past RetainLimit are dropped. With m_readIndex at 20 KB, 4 KB go and the
    // origin moves 4 KB forward.
    if (m_readIndex > RetainLimit) {
        const std::size_t excess = m_readIndex - RetainLimit;
        dropOldest(excess);
        m_readIndex -= excess;
        m_origin += excess;
        if (m_held + size <= m_capacity)
            return;
    }
    // The capacity doubles from at least 16 KB but stops at SteadyCapacity (96 KB) unless it is
    // already larger: 0 becomes 16 KB, and 64 KB becomes 96 KB.
    const std::size_t grown =
        std::min(std::max(2 * m_capacity, SmallestCapacity), std::max(m_capacity, SteadyCapacity));
    // One append larger than the grown size gets exactly the room it needs.
    const std::size_t capacity = std::max(m_held + size, grown);
    auto ring = std::make_unique_for_overwrite<char[]>(capacity);
    // The copy unwraps the ring so that the oldest byte lands at index 0. The empty first ring is
    // never read, because nothing is held then.
    const std::size_t firstPart = std::min(m_held, m_capacity - m_first);
    if (m_held > 0) {
        std::memcpy(ring.get(), m_ring.get() + m_first, firstPart);
        std::memcpy(ring.get() + firstPart, m_ring.get(), m_held - firstPart);
    }
    m_ring = std::move(ring);
    m_capacity = capacity;
    m_first = 0;
}

void HttpBodyBuffer::append(const char* data, std::size_t size)
{
    if (m_discard > 0) {
        const auto dropped = static_cast<std::size_t>(std::min<std::uint64_t>(m_discard, size));
        m_discard -= dropped;
        data += dropped;
        size -= dropped;
    }
    if (size == 0)
        return;
    makeRoom(size);
    const std::size_t end = ringIndex(m_held);
    const std::size_t firstPart = std::min(size, m_capacity - end);
    std::memcpy(m_ring.get() + end, data, firstPart);
    // This copies the part that wraps to the start of the ring; it copies nothing when the bytes
    // fit before the end.
    std::memcpy(m_ring.get(), data + firstPart, size - firstPart);
    m_held += size;
}

std::size_t HttpBodyBuffer::take(char* out, std::size_t size)
{
    const std::size_t count = std::min(size, unread());
    if (count == 0)
        return 0;
    const std::size_t start = ringIndex(m_readIndex);
    const std::size_t firstPart = std::min(count, m_capacity - start);
    std::memcpy(out, m_ring.get() + start, firstPart);
    std::memcpy(out + firstPart, m_ring.get(), count - firstPart);
    m_readIndex += count;
    return count;
}

bool HttpBodyBuffer::moveTo(std::uint64_t offset)
{
    // The end of the held bytes is a valid position, with nothing unread.
    if (offset < m_origin || offset > m_origin + m_held)
        return false;
    m_readIndex = static_cast<std::size_t>(offset - m_origin);
    return true;
}

} // namespace vorrabine
