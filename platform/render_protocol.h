#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// The messages between the crawl and the page renderer (`vorrabine-render`), a program of
// its own so that a browser engine that crashes or hangs takes one page with it, never
// the crawl. Each message is a frame: a 4-byte big-endian length, then that many bytes of
// fields. A field is a 1-byte tag, a 4-byte big-endian length and the value; a list is the
// same tag repeated. Unknown tags are passed over, so either side may grow fields.
//
//   frame  00 00 00 0c | 01 00 00 00 07 "http://"  ...
//          length        tag length     value

// Neither side accepts a message longer than this: a rendered page, its links and the
// resources it asked for fit well within it.
inline constexpr std::size_t MaxRenderMessage = std::size_t{64} * 1024 * 1024;
inline constexpr std::size_t RenderFrameHeader = 4;

struct RenderRequest {
    std::string url;
    std::string body;    // the page as the crawl fetched it (UTF-8 or as declared)
    std::string cookies; // "name=value; name2=value2", what the crawl sends to url
    std::string userAgent;
    std::uint32_t maxScreens = 20;         // scroll steps of one window height
    std::uint32_t maxMilliseconds = 15000; // for the whole page
    std::uint32_t quietMilliseconds = 500; // no new request for this long: loaded
};

struct RenderAnswer {
    bool rendered = false;
    std::string failure;                // why not, when not rendered
    std::string html;                   // the rendered document, UTF-8, scripts inert
    std::vector<std::string> resources; // absolute URLs the page requested
    std::vector<std::string> links;     // absolute URLs of the rendered document's links
    std::vector<std::string> routes;    // URLs the page's router put on the history
};

std::string EncodeRenderRequest(const RenderRequest& request);
std::string EncodeRenderAnswer(const RenderAnswer& answer);

// The payload of one frame; nullopt for a malformed one (a field running past the end, a
// missing URL, a number of the wrong size).
std::optional<RenderRequest> DecodeRenderRequest(std::string_view payload);
std::optional<RenderAnswer> DecodeRenderAnswer(std::string_view payload);

// The payload in its frame.
std::string FrameRenderMessage(std::string_view payload);

// The length a frame header announces; nullopt past MaxRenderMessage.
std::optional<std::size_t> RenderFrameLength(const unsigned char (&header)[RenderFrameHeader]);

} // namespace vorrabine
