/*
 * Encodes render requests and answers as tagged fields and wraps payloads in length frames. Each
 * field is appended as a tag byte, a 4-byte big-endian length and the value, and a number is a
 * field whose value is its own 4-byte big-endian form. Decoding runs forEachField over the payload
 * and fills a request or answer from each field, passing over unknown tags. The whole payload is
 * rejected when a field runs past the end or a number is not exactly 4 bytes.
 */
#include "platform/render_protocol.h"

namespace vorrabine {
namespace {

enum Tag : unsigned char {
    Url = 1,
    Body = 2,
    Cookies = 3,
    UserAgent = 4,
    MaxScreens = 5,
    MaxMilliseconds = 6,
    QuietMilliseconds = 7,
    Rendered = 20,
    Failure = 21,
    Html = 22,
    Resource = 23,
    Link = 24,
    Route = 25,
};

// Only the low 32 bits of value are kept, most significant byte first: 300 gives 00 00 01 2C.
void putLength(std::string& out, std::size_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads the first four bytes as big-endian; each caller ensures at least four are there.
std::uint32_t getLength(std::string_view bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return value;
}

void putField(std::string& out, Tag tag, std::string_view value)
{
    out.push_back(static_cast<char>(tag));
    putLength(out, value.size());
    out.append(value);
}

// A number field is always 9 bytes: tag, length 00 00 00 04, then the number, so 15000 gives 06 00
// 00 00 04 00 00 3A 98.
void putNumber(std::string& out, Tag tag, std::uint32_t number)
{
    std::string value;
    putLength(value, number);
    putField(out, tag, value);
}

// Calls take(tag, value) for every field; false when a field runs past the end.
template <typename Take>
bool forEachField(std::string_view payload, Take take)
{
    constexpr std::size_t FieldHeader = 5;
    while (!payload.empty()) {
        // Fewer than five bytes left cannot hold a tag and length, so a trailing fragment fails
        // the payload.
        if (payload.size() < FieldHeader)
            return false;
        const auto tag = static_cast<unsigned char>(payload[0]);
        const std::uint32_t length = getLength(payload.substr(1, 4));
        payload.remove_prefix(FieldHeader);
        // Checked after the header is dropped, so the value must fit in what follows the header.
        if (length > payload.size())
            return false;
        // A field the callback refuses, such as a number of the wrong size, stops the walk and
        // fails the whole payload.
        if (!take(tag, payload.substr(0, length)))
            return false;
        payload.remove_prefix(length);
    }
    return true;
}

bool takeNumber(std::string_view value, std::uint32_t& number)
{
    if (value.size() != 4)
        return false;
    number = getLength(value);
    return true;
}

} // namespace

std::string EncodeRenderRequest(const RenderRequest& request)
{
    std::string out;
    putField(out, Url, request.url);
    putField(out, Body, request.body);
    putField(out, Cookies, request.cookies);
    putField(out, UserAgent, request.userAgent);
    putNumber(out, MaxScreens, request.maxScreens);
    putNumber(out, MaxMilliseconds, request.maxMilliseconds);
    putNumber(out, QuietMilliseconds, request.quietMilliseconds);
    return out;
}

std::string EncodeRenderAnswer(const RenderAnswer& answer)
{
    std::string out;
    putNumber(out, Rendered, answer.rendered ? 1 : 0);
    putField(out, Failure, answer.failure);
    putField(out, Html, answer.html);
    for (const std::string& url : answer.resources)
        putField(out, Resource, url);
    for (const std::string& url : answer.links)
        putField(out, Link, url);
    for (const std::string& url : answer.routes)
        putField(out, Route, url);
    return out;
}

std::optional<RenderRequest> DecodeRenderRequest(std::string_view payload)
{
    RenderRequest request;
    // A single-value tag that is repeated keeps the last value seen.
    const bool whole = forEachField(payload, [&request](unsigned char tag, std::string_view value) {
        switch (tag) {
        case Url:
            request.url = value;
            return true;
        case Body:
            request.body = value;
            return true;
        case Cookies:
            request.cookies = value;
            return true;
        case UserAgent:
            request.userAgent = value;
            return true;
        case MaxScreens:
            return takeNumber(value, request.maxScreens);
        case MaxMilliseconds:
            return takeNumber(value, request.maxMilliseconds);
        case QuietMilliseconds:
            return takeNumber(value, request.quietMilliseconds);
        default:
            return true;
        }
    });
    // Well-formed fields are not enough: a request without a URL is refused.
    if (!whole || request.url.empty())
        return std::nullopt;
    return request;
}

std::optional<RenderAnswer> DecodeRenderAnswer(std::string_view payload)
{
    RenderAnswer answer;
    bool sawOutcome = false;
    const bool whole = forEachField(payload, [&](unsigned char tag, std::string_view value) {
        switch (tag) {
        case Rendered: {
            std::uint32_t flag = 0;
            // A later Rendered field overrides an earlier one, and a malformed one fails the walk
            // at once.
            sawOutcome = takeNumber(value, flag);
            answer.rendered = flag != 0;
            return sawOutcome;
        }
        case Failure:
            answer.failure = value;
            return true;
        case Html:
            answer.html = value;
            return true;
        case Resource:
            answer.resources.emplace_back(value);
            return true;
        case Link:
            answer.links.emplace_back(value);
            return true;
        case Route:
            answer.routes.emplace_back(value);
            return true;
        default:
            return true;
        }
    });
    // Failure, html and the lists may be absent, but an answer without a valid Rendered field is
    // malformed.
    if (!whole || !sawOutcome)
        return std::nullopt;
    return answer;
}

std::string FrameRenderMessage(std::string_view payload)
{
    std::string frame;
    frame.reserve(RenderFrameHeader + payload.size());
    putLength(frame, payload.size());
    frame.append(payload);
    return frame;
}

std::optional<std::size_t> RenderFrameLength(const unsigned char (&header)[RenderFrameHeader])
{
    const std::uint32_t length = getLength(std::string_view(reinterpret_cast<const char*>(header), RenderFrameHeader));
    // With the 64 MiB limit, header 04 00 00 00 passes and 04 00 00 01 is refused before any
    // payload buffer is sized.
    if (length > MaxRenderMessage)
        return std::nullopt;
    return length;
}

} // namespace vorrabine
