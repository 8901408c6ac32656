#include "platform/http_body_buffer.h"

#include <algorithm>
#include <cstring>

namespace vorrabine {

void HttpBodyBuffer::clear()
{
    m_data.clear();
    m_readIndex = 0;
    m_origin = 0;
    m_discard = 0;
}

void HttpBodyBuffer::setOrigin(std::uint64_t origin, std::uint64_t discard)
{
    // The dropped bytes lie before the first byte kept, which is the one at origin + discard.
    m_readIndex = 0;
    m_origin = origin + discard;
    const auto now = static_cast<std::size_t>(std::min<std::uint64_t>(discard, m_data.size()));
    m_data.erase(0, now);
    m_discard = discard - now;
}

void HttpBodyBuffer::drop(std::size_t count)
{
    m_data.erase(0, count);
    m_origin += count;
}

void HttpBodyBuffer::append(const char* data, std::size_t size)
{
    if (m_discard > 0) {
        const auto dropped = static_cast<std::size_t>(std::min<std::uint64_t>(m_discard, size));
        m_discard -= dropped;
        data += dropped;
        size -= dropped;
    }
    m_data.append(data, size);
}

std::size_t HttpBodyBuffer::take(char* out, std::size_t size)
{
    const std::size_t count = std::min(size, unread());
    if (count > 0)
        std::memcpy(out, m_data.data() + m_readIndex, count);
    m_readIndex += count;
    // Compacting only after twice the limit keeps the copying to about one byte per byte read.
    if (m_readIndex > 2 * RetainLimit) {
        const std::size_t excess = m_readIndex - RetainLimit;
        drop(excess);
        m_readIndex -= excess;
    }
    return count;
}

bool HttpBodyBuffer::moveTo(std::uint64_t offset)
{
    if (offset < m_origin || offset > m_origin + m_data.size())
        return false;
    m_readIndex = static_cast<std::size_t>(offset - m_origin);
    return true;
}

} // namespace vorrabine
