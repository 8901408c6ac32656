#include "crawl/render_need.h"

#include <array>
#include <cctype>
#include <string>

namespace vorrabine {
namespace {

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[at + i]) != word[i])
            return false;
    return true;
}

std::size_t findNoCase(std::string_view text, std::size_t from, std::string_view word)
{
    for (std::size_t at = from; at < text.size(); ++at)
        if (startsWithNoCase(text, at, word))
            return at;
    return std::string_view::npos;
}

// The tag name that starts at text[at] (just after "<" or "</"), lower-cased.
std::string_view tagNameAt(std::string_view text, std::size_t at, std::array<char, 16>& buffer)
{
    std::size_t length = 0;
    while (at + length < text.size() && length < buffer.size()) {
        const char c = text[at + length];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            break;
        buffer[length] = lower(c);
        ++length;
    }
    return std::string_view(buffer.data(), length);
}

bool isAppRootTag(std::string_view tag)
{
    for (std::string_view id : {"root", "app", "__next", "__nuxt"}) {
        for (char quote : {'"', '\''}) {
            std::string needle = "id=";
            needle += quote;
            needle += id;
            needle += quote;
            if (findNoCase(tag, 0, needle) != std::string_view::npos)
                return true;
        }
    }
    return false;
}

} // namespace

bool PageNeedsRendering(std::string_view html)
{
    bool scripts = false;
    bool inBody = findNoCase(html, 0, "<body") == std::string_view::npos;
    std::size_t visible = 0;
    std::size_t at = 0;
    std::array<char, 16> name{};
    while (at < html.size()) {
        const char c = html[at];
        if (c != '<') {
            if (inBody && !std::isspace(static_cast<unsigned char>(c)))
                ++visible;
            ++at;
            continue;
        }
        if (startsWithNoCase(html, at, "<!--")) {
            const std::size_t end = html.find("-->", at + 4);
            at = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const bool closing = at + 1 < html.size() && html[at + 1] == '/';
        const std::string_view tagName = tagNameAt(html, at + (closing ? 2 : 1), name);
        const std::size_t tagEnd = html.find('>', at);
        if (tagEnd == std::string_view::npos)
            break;
        const std::string_view tag = html.substr(at, tagEnd + 1 - at);
        at = tagEnd + 1;
        if (closing || tagName.empty())
            continue;
        if (tagName == "body")
            inBody = true;
        if (isAppRootTag(tag)) {
            std::size_t next = at;
            while (next < html.size() && std::isspace(static_cast<unsigned char>(html[next])))
                ++next;
            if (startsWithNoCase(html, next, "</"))
                return true;
        }
        // Elements whose content is no text a reader sees.
        if (tagName == "script" || tagName == "style" || tagName == "noscript" || tagName == "template"
            || tagName == "title") {
            std::string closeTag = "</";
            closeTag += tagName;
            const std::size_t end = findNoCase(html, at, closeTag);
            const std::size_t contentEnd = end == std::string_view::npos ? html.size() : end;
            if (tagName == "script")
                scripts = true;
            if (tagName == "noscript"
                && findNoCase(html.substr(0, contentEnd), at, "javascript") != std::string_view::npos)
                return true;
            at = contentEnd;
        }
    }
    return scripts && visible < ScriptPageTextFloor;
}

} // namespace vorrabine
