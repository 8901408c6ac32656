#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorrabine {

// The bytes of a response body between the network and the reader. It holds the bytes not
// read yet (the transfer pauses once PauseThreshold of them wait) and keeps up to
// RetainLimit bytes already read, so that a reader can step back a little (a type sniff
// reads three bytes and returns to 0) without asking the server again.
class HttpBodyBuffer {
public:
    static constexpr std::size_t PauseThreshold = 64 * 1024;
    static constexpr std::size_t RetainLimit = 64 * 1024;

    void clear();

    // Declares that the stream held and still to come begins at body offset origin and
    // that its first discard bytes are to be dropped (a server that ignored a range sends
    // the body from 0). Called once per response, as soon as its headers are known.
    void setOrigin(std::uint64_t origin, std::uint64_t discard);

    void append(const char* data, std::size_t size);

    std::size_t unread() const { return m_data.size() - m_readIndex; }
    bool full() const { return unread() >= PauseThreshold; }

    // Copies up to size unread bytes into out and returns how many.
    std::size_t take(char* out, std::size_t size);
    // The next unread byte, without taking it; only when unread() > 0.
    char peek() const { return m_data[m_readIndex]; }

    // The body offset of the next byte to read.
    std::uint64_t position() const { return m_origin + m_readIndex; }

    // Moves the read position to offset when that lies within the bytes still held.
    [[nodiscard]] bool moveTo(std::uint64_t offset);

private:
    std::string m_data;
    std::size_t m_readIndex = 0;
    std::uint64_t m_origin = 0;   // body offset of m_data[0]
    std::uint64_t m_discard = 0;  // bytes still to drop from the stream

    void drop(std::size_t count);
};

} // namespace vorrabine
