/*
 * Checks and repairs UTF-8 text. Utf8SequenceLength judges the one sequence at the front of a
 * view. IsValidUtf8 and MendedUtf8 walk a view by calling it again and again, dropping whatever it
 * accepted each time. AppendUtf8 encodes one code point, and MendedUtf8 uses it for the
 * replacement character. DropByteOrderMark shortens the caller's view in place and leaves the text
 * itself untouched.
 */
#include "output/text_encoding.h"

namespace vorrabine {

bool DropByteOrderMark(std::string_view& text)
{
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (!text.starts_with(ByteOrderMark))
        return false;
    text.remove_prefix(ByteOrderMark.size());
    return true;
}

std::size_t Utf8SequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // bounds of the second byte, which rule out overlong
    unsigned char high = 0xBF; // forms, surrogates and values beyond U+10FFFF
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0x80 to 0xBF are
    // continuation bytes, so all of them fall through to the final branch and give 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Example: after 0xE0 the second byte must be 0xA0 or more, so E0 80 80 (an overlong
        // U+0000) gives 0. After 0xED it must be 0x9F or less, so ED A0 80 (U+D800) gives 0.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text gives 0, never a partial length.
    if (text.size() < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        // Only the second byte has the narrowed range; every later byte may be any continuation
        // byte.
        const unsigned char min = k == 1 ? low : 0x80;
        const unsigned char max = k == 1 ? high : 0xBF;
        if (byte < min || byte > max)
            return 0;
    }
    return length;
}

bool IsValidUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        // Here code lies between 0x10000 and 0x10FFFF, so code >> 18 is at most 4 and the lead
        // byte stays within 0xF0 to 0xF4.
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string MendedUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            AppendUtf8(out, 0xFFFD);
            // Only one byte is dropped, so the bytes after a bad lead are judged again. Example:
            // E2 28 gives U+FFFD followed by "(".
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

} // namespace vorrabine
