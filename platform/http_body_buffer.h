#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorrabine {

// The bytes of a response body between the network and the reader. It holds the bytes not
// read yet (the transfer pauses once PauseThreshold of them wait) and keeps up to
// RetainLimit bytes already read, so that a reader can step back a little (a type sniff
// reads three bytes and returns to 0; a reader takes at most a 4 KB block at a time)
// without asking the server again.
//
// The bytes lie in a ring that grows only to what is held at once, never to the size of
// the body, and is kept for the next response on the connection: a worker's body costs a
// fixed ~100 KB however large the files it fetches, and no byte is moved once written.
class HttpBodyBuffer {
public:
    static constexpr std::size_t PauseThreshold = std::size_t{64} * 1024;
    static constexpr std::size_t RetainLimit = std::size_t{16} * 1024;

    void clear();

    // Declares that the stream held and still to come begins at body offset origin and
    // that its first discard bytes are to be dropped (a server that ignored a range sends
    // the body from 0). Called once per response, as soon as its headers are known.
    void setOrigin(std::uint64_t origin, std::uint64_t discard);

    void append(const char* data, std::size_t size);

    std::size_t unread() const { return m_held - m_readIndex; }
    bool full() const { return unread() >= PauseThreshold; }

    // Copies up to size unread bytes into out and returns how many.
    std::size_t take(char* out, std::size_t size);
    // The next unread byte, without taking it; only when unread() > 0.
    char peek() const { return m_ring[ringIndex(m_readIndex)]; }

    // The body offset of the next byte to read.
    std::uint64_t position() const { return m_origin + m_readIndex; }

    // Moves the read position to offset when that lies within the bytes still held.
    [[nodiscard]] bool moveTo(std::uint64_t offset);

private:
    std::unique_ptr<char[]> m_ring;
    std::size_t m_capacity = 0;
    std::size_t m_first = 0;     // ring index of the oldest byte held
    std::size_t m_held = 0;      // bytes held: those kept after reading, then the unread ones
    std::size_t m_readIndex = 0; // bytes held before the next one to read
    std::uint64_t m_origin = 0;  // body offset of the oldest byte held
    std::uint64_t m_discard = 0; // bytes still to drop from the stream

    std::size_t ringIndex(std::size_t heldOffset) const
    {
        const std::size_t index = m_first + heldOffset;
        return index < m_capacity ? index : index - m_capacity;
    }
    // Forgets the count oldest bytes held.
    void dropOldest(std::size_t count);
    // Makes room for size more bytes: first by forgetting read bytes beyond RetainLimit,
    // then by growing the ring.
    void makeRoom(std::size_t size);
};

} // namespace vorrabine
