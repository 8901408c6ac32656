#include "platform/url_escape.h"

#include <optional>

namespace vorrabine {
namespace {

constexpr std::string_view UnsafePrintable = "\"<>\\^`{|}";
constexpr std::string_view Reserved = ":/?#[]@!$&'()*+,;=%";
constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;

std::optional<unsigned> hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

bool isControl(unsigned char byte)
{
    return byte < FirstPrintable || byte == Delete;
}

// Every well-formed %XX escape whose byte the caller takes becomes that byte.
template <typename Takes>
std::string decodeEscapes(std::string_view text, Takes takes)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hexValue(text[i + 1]);
            const auto low = hexValue(text[i + 2]);
            if (high && low) {
                const auto byte = static_cast<unsigned char>(*high * 16 + *low);
                if (takes(byte)) {
                    out += static_cast<char>(byte);
                    i += 2;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::string PercentEncodeUnsafe(std::string_view text, std::string_view alsoEncode)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unsafe = byte <= FirstPrintable || byte >= Delete
            || UnsafePrintable.find(c) != std::string_view::npos || alsoEncode.find(c) != std::string_view::npos;
        if (unsafe) {
            out += '%';
            out += HexDigits[byte >> 4];
            out += HexDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::string PercentDecodeAll(std::string_view text)
{
    return decodeEscapes(text, [](unsigned char) { return true; });
}

std::string PercentDecode(std::string_view text)
{
    return decodeEscapes(text, [](unsigned char byte) {
        return !isControl(byte) && Reserved.find(static_cast<char>(byte)) == std::string_view::npos;
    });
}

} // namespace vorrabine
