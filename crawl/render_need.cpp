/*
 * Decides from the fetched HTML alone whether a page needs a browser engine that runs its scripts.
 * PageNeedsRendering makes one left-to-right pass over the text. Text between tags counts toward
 * the visible total only inside the body, and comments are skipped whole. The contents of script,
 * style, noscript, template and title are jumped over after two checks that can return true at
 * once. The helpers compare ASCII letters case-insensitively without the locale.
 */
#include "crawl/render_need.h"

#include <algorithm>
#include <array>
#include <string>

namespace vorrabine {
namespace {

// This runs on every page of a crawl: ASCII only, without the locale's character tables.
constexpr char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

constexpr bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// word is in lower case.
bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word)
{
    // Written as a subtraction so that at plus the word's size cannot overflow.
    if (at > text.size() || text.size() - at < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[at + i]) != word[i])
            return false;
    return true;
}

// word is in lower case and not empty.
std::size_t findNoCase(std::string_view text, std::size_t from, std::string_view word)
{
    const char first = word.front();
    // std::string_view::find has no case-insensitive form, so both cases of the first letter are
    // searched and the earlier hit is taken.
    const char upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
    while (from < text.size()) {
        std::size_t at = text.find(first, from);
        if (upper != first)
            at = std::min(at, text.substr(0, at == std::string_view::npos ? text.size() : at).find(upper, from));
        if (at == std::string_view::npos)
            return at;
        if (startsWithNoCase(text, at, word))
            return at;
        // After a mismatch the search resumes one past the candidate, so overlapping matches are
        // still found.
        from = at + 1;
    }
    return std::string_view::npos;
}

// The tag name that starts at text[at] (just after "<" or "</"), lower-cased.
std::string_view tagNameAt(std::string_view text, std::size_t at, std::array<char, 16>& buffer)
{
    std::size_t length = 0;
    // A name longer than 16 characters is cut to 16, which is longer than every name compared
    // below.
    while (at + length < text.size() && length < buffer.size()) {
        const char c = text[at + length];
        if (!isNameCharacter(c))
            break;
        buffer[length] = lower(c);
        ++length;
    }
    return std::string_view(buffer.data(), length);
}

// A tag with id="root", id='app' and the like (any attribute name ending in "id").
bool isAppRootTag(std::string_view tag)
{
    constexpr std::string_view Equals = "id=";
    for (std::size_t at = findNoCase(tag, 0, Equals); at != std::string_view::npos;
         at = findNoCase(tag, at + Equals.size(), Equals)) {
        // value is the index just past the opening quote: in <div id="root">, "id=" at 5 gives
        // value 9, and tag[8] is the quote.
        const std::size_t value = at + Equals.size() + 1;
        if (value > tag.size())
            break;
        const char quote = tag[value - 1];
        // Unquoted values are not matched.
        if (quote != '"' && quote != '\'')
            continue;
        for (std::string_view id : {"root", "app", "__next", "__nuxt"})
            if (startsWithNoCase(tag, value, id) && value + id.size() < tag.size() && tag[value + id.size()] == quote)
                return true;
    }
    return false;
}

} // namespace

bool PageNeedsRendering(std::string_view html)
{
    bool scripts = false;
    // A page with no <body> tag counts its text from the start.
    bool inBody = findNoCase(html, 0, "<body") == std::string_view::npos;
    std::size_t visible = 0;
    std::size_t at = 0;
    std::array<char, 16> name{};
    while (at < html.size()) {
        const char c = html[at];
        if (c != '<') {
            const std::size_t end = std::min(html.find('<', at), html.size());
            // Past the floor the count decides nothing any more.
            for (; inBody && visible < ScriptPageTextFloor && at < end; ++at)
                if (!isBlank(html[at]))
                    ++visible;
            at = end;
            continue;
        }
        // An unterminated comment takes the rest of the page.
        if (startsWithNoCase(html, at, "<!--")) {
            const std::size_t end = html.find("-->", at + 4);
            at = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const bool closing = at + 1 < html.size() && html[at + 1] == '/';
        const std::string_view tagName = tagNameAt(html, at + (closing ? 2 : 1), name);
        const std::size_t tagEnd = html.find('>', at);
        // A '<' with no later '>' ends the scan, and the text after it is not counted.
        if (tagEnd == std::string_view::npos)
            break;
        const std::string_view tag = html.substr(at, tagEnd + 1 - at);
        at = tagEnd + 1;
        // Closing tags are skipped, and so is a '<' not followed by a name character, such as
        // <!DOCTYPE.
        if (closing || tagName.empty())
            continue;
        if (tagName == "body")
            inBody = true;
        // An app root counts as empty when only blanks separate its tag from the next closing tag,
        // as in <div id="root"> </div>.
        if (isAppRootTag(tag)) {
            std::size_t next = at;
            while (next < html.size() && isBlank(html[next]))
                ++next;
            if (startsWithNoCase(html, next, "</"))
                return true;
        }
        // Elements whose content is no text a reader sees.
        if (tagName == "script" || tagName == "style" || tagName == "noscript" || tagName == "template"
            || tagName == "title") {
            std::string closeTag = "</";
            closeTag += tagName;
            // Without a closing tag the rest of the page is taken as the element's content.
            const std::size_t end = findNoCase(html, at, closeTag);
            const std::size_t contentEnd = end == std::string_view::npos ? html.size() : end;
            if (tagName == "script")
                scripts = true;
            // The search for "javascript" stops at the element's end, so text after the noscript
            // does not count.
            if (tagName == "noscript"
                && findNoCase(html.substr(0, contentEnd), at, "javascript") != std::string_view::npos)
                return true;
            at = contentEnd;
        }
    }
    return scripts && visible < ScriptPageTextFloor;
}

} // namespace vorrabine
