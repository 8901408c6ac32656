#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vorrabine {

// Undoes the content codings a request offers when bodies must reach the caller decoded
// while the bytes that crossed the network are kept as they came (a web archive).
class ContentDecoder {
public:
    enum class Coding { None, Gzip, Deflate, Unknown };
    // What the transfer offers the server when it decodes bodies itself.
    static constexpr const char* AcceptedCodings = "gzip, deflate";

    ContentDecoder();
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // The coding a Content-Encoding value names: "gzip", "x-gzip", "deflate", "identity"
    // or none ("") are known; "br, gzip" (two codings) and the like are not.
    [[nodiscard]] static Coding codingOf(std::string_view contentEncoding);

    // Starts a new body in that coding.
    void reset(Coding coding);
    // Decodes the next bytes of the body, handing each decoded piece to out; false when
    // they are not in the coding named (the body is broken or a lie).
    using Sink = std::function<void(const char* data, std::size_t size)>;
    [[nodiscard]] bool decode(std::string_view bytes, const Sink& out);

private:
    struct Stream;
    [[nodiscard]] bool inflateSome(std::string_view bytes, const Sink& out);
    [[nodiscard]] bool startStream(int windowBits);

    Coding m_coding = Coding::None;
    std::unique_ptr<Stream> m_stream;
    bool m_started = false;  // the stream is set up for this body
    bool m_produced = false; // the body has yielded decoded bytes already
    bool m_ended = false;    // the coded stream is over; what follows is ignored
    bool m_triedRaw = false; // "deflate" read as a bare deflate stream, as some servers send it
    // The bytes of a "deflate" body before the chunk at hand, kept until it yields output
    // (up to MaxStartBytes), so that a body read again as a bare stream starts at its start.
    std::string m_start;
    static constexpr std::size_t MaxStartBytes = 64;
};

} // namespace vorrabine
