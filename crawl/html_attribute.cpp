/*
 * Finds attribute values in a tag's text, the contents of url(...) in style text, and the URL
 * inside quoted text. It returns views into the text it was given, along with their positions, so
 * that a caller can splice a replacement in place. It also decodes and encodes attribute values
 * and finds the quote that encloses a value.
 */
#include "crawl/html_attribute.h"

#include "crawl/page_text.h"
#include "crawl/scan_ascii.h"

namespace vorrabine {

std::optional<AttributeValue> findAttributeValue(std::string_view tagText, std::string_view lowerTagText,
                                                 std::string_view name)
{
    // The search runs in the lowered copy but positions are shared with tagText, so both must have
    // the same length; the value is cut from tagText to keep its case.
    const std::size_t at = lowerTagText.find(name);
    // find() locates an empty name at 0, so an empty name is rejected here.
    if (at == std::string_view::npos || name.empty())
        return std::nullopt;
    // Only the first occurrence is tried: one glued to a visible byte ends the lookup rather than
    // starting a further search.
    if (at > 0 && scan_ascii::isVisible(lowerTagText[at - 1]))
        return std::nullopt;

    const std::size_t size = tagText.size();
    std::size_t i = at + name.size();
    while (i < size && tagText[i] == ' ')
        ++i;
    if (i >= size || tagText[i] != '=')
        return std::nullopt;
    ++i;
    while (i < size && tagText[i] == ' ')
        ++i;

    std::size_t start = i;
    std::size_t end = 0;
    // A quoted value ends at the same quote and none is found without it; `src=pic.gif` runs to
    // the next space or the end.
    if (i < size && (tagText[i] == '"' || tagText[i] == '\'')) {
        start = i + 1;
        end = tagText.find(tagText[i], start);
        if (end == std::string_view::npos)
            return std::nullopt;
    } else {
        end = tagText.find(' ', start);
        if (end == std::string_view::npos)
            end = size;
    }
    // Covers `src=""` and a "=" at the very end, where start and end meet.
    if (end <= start)
        return std::nullopt;
    return AttributeValue{tagText.substr(start, end - start), start, end};
}

std::vector<std::string_view> styleUrls(std::string_view text)
{
    std::vector<std::string_view> urls;
    std::size_t from = 0;
    while (from < text.size()) {
        // The function token "url(": "url" in any letter case that begins a name, with "("
        // right after it; compared in place instead of in a lower-case copy of the text.
        std::size_t at = std::string_view::npos;
        // i + 4 <= size keeps text[i + 3] inside the text.
        for (std::size_t i = from; i + 4 <= text.size(); ++i) {
            if (scan_ascii::lower(text[i]) == 'u' && scan_ascii::lower(text[i + 1]) == 'r'
                && scan_ascii::lower(text[i + 2]) == 'l' && text[i + 3] == '('
                && (i == 0 || !scan_ascii::isCssNameByte(text[i - 1]))) {
                at = i;
                break;
            }
        }
        if (at == std::string_view::npos)
            break;
        // open is the position of "("; the contents end at the first ")", so `url(a(b).png)` gives
        // "a(b".
        const std::size_t open = at + 3;
        const std::size_t close = text.find(')', open + 1);
        if (close == std::string_view::npos)
            break;
        urls.push_back(text.substr(open + 1, close - open - 1));
        // The next search starts inside the contents just taken, not after ")", so a "url(" within
        // them is found as well.
        from = open + 1;
    }
    return urls;
}

UrlInText unquoteUrl(std::string_view text)
{
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && scan_ascii::isSpace(text[start]))
        ++start;
    while (end > start && scan_ascii::isSpace(text[end - 1]))
        --end;
    // Quotes come off only when both ends hold the same one and at least two bytes remain, so a
    // lone `"` stays.
    if (end - start >= 2 && (text[start] == '"' || text[start] == '\'') && text[end - 1] == text[start]) {
        ++start;
        --end;
    }
    return UrlInText{text.substr(start, end - start), start, end};
}

} // namespace vorrabine

namespace vorrabine {

std::string DecodeAttributeValue(std::string_view value)
{
    if (value.find('&') == std::string_view::npos)
        return std::string(value);
    return DecodeCharacterReferences(value);
}

std::string EncodeAttributeValue(std::string_view text, char quote)
{
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        // "&" always becomes a reference, a quote only when it is the given one; with quote 0 only
        // "&" changes.
        if (c == '&')
            encoded += "&amp;";
        else if (c == quote && c == '"')
            encoded += "&quot;";
        else if (c == quote && c == '\'')
            encoded += "&#39;";
        else
            encoded += c;
    }
    return encoded;
}

char QuoteAround(std::string_view tagText, const AttributeValue& value)
{
    // A value at the tag's start or reaching its last byte leaves no room for a quote on both
    // sides.
    if (value.start == 0 || value.end >= tagText.size())
        return 0;
    const char before = tagText[value.start - 1];
    return (before == '"' || before == '\'') && tagText[value.end] == before ? before : '\0';
}

} // namespace vorrabine
