#include "crawl/html_tag.h"

#include "crawl/found_value.h"
#include "crawl/html_attribute.h"
#include "crawl/link_sink.h"
#include "crawl/scan_ascii.h"

#include <array>

namespace vorrabine {
namespace {

struct LinkAttribute {
    std::string_view name;
    uint32_t addFlags;
};

// The attributes that hold links, in the order they are looked up.
constexpr std::array<LinkAttribute, 11> LinkAttributes{{
    {"background", FoundLinkFlags::Embedded},
    {"dynsrc", FoundLinkFlags::Embedded},
    {"src", FoundLinkFlags::Embedded},
    {"href", FoundLinkFlags::None},
    {"action", FoundLinkFlags::None},
    {"usemap", FoundLinkFlags::None},
    {"url", FoundLinkFlags::None},
    {"archive", FoundLinkFlags::None},
    {"code", FoundLinkFlags::None},
    {"onclick", FoundLinkFlags::None},
    {"onmouseover", FoundLinkFlags::None},
}};

} // namespace

void HtmlTagProcessor::process(std::string& tagText)
{
    // Every lookup needs an "=", and most tags (all end tags) have none.
    if (tagText.find('=') == std::string::npos)
        return;
    collectCandidates(tagText);

    // A <param name="movie" value="..."> names a Flash movie. What decides it is the value
    // of the last lookup below that found anything, which for such a tag is the name.
    bool lastFoundIsMovie = false;
    const auto note = [&lastFoundIsMovie](const AttributeValue& found) {
        lastFoundIsMovie = scan_ascii::equalsIgnoreCase(found.value, "movie");
    };

    if (const auto name = lookup(tagText, "name")) {
        note(*name);
        if (scan_ascii::equalsIgnoreCase(name->value, "robots")) {
            if (const auto content = lookup(tagText, "content")) {
                note(*content);
                if (scan_ascii::equalsIgnoreCase(content->value, "nofollow")) {
                    m_sink.foundNoFollow();
                    return;
                }
            }
        }
    }

    // Pictures named in a style attribute are fetched; the attribute itself is kept.
    if (const auto style = lookup(tagText, "style")) {
        note(*style);
        for (const std::string_view text : styleUrls(style->value)) {
            const UrlInText inText = unquoteUrl(text);
            if (!inText.url.empty())
                (void)rewriteFoundUrl(m_sink, inText.url, FoundLinkFlags::Embedded);
        }
    }

    for (const LinkAttribute& attribute : LinkAttributes) {
        if (const auto found = lookup(tagText, attribute.name)) {
            note(*found);
            rewriteValue(tagText, *found, attribute.addFlags);
        }
    }

    if (lastFoundIsMovie) {
        if (const auto value = lookup(tagText, "value"))
            rewriteValue(tagText, *value, FoundLinkFlags::FlashParameter);
    }
}

void HtmlTagProcessor::collectCandidates(std::string_view tagText)
{
    m_lowerCurrent = false;
    m_candidateCount = 0;
    m_tooManyCandidates = false;
    for (std::size_t equals = tagText.find('='); equals != std::string_view::npos;
         equals = tagText.find('=', equals + 1)) {
        std::size_t end = equals;
        while (end > 0 && tagText[end - 1] == ' ')
            --end;
        std::size_t start = end;
        while (start > 0 && scan_ascii::isVisible(tagText[start - 1]))
            --start;
        if (start == end)
            continue;
        if (m_candidateCount == MaxCandidates) {
            m_tooManyCandidates = true;
            return;
        }
        m_candidates[m_candidateCount++] = tagText.substr(start, end - start);
    }
}

std::optional<AttributeValue> HtmlTagProcessor::lookup(std::string_view tagText, std::string_view name)
{
    // A name that is found stands, whole, between an invisible byte and the "=".
    bool possible = m_tooManyCandidates;
    for (std::size_t i = 0; i < m_candidateCount && !possible; ++i)
        possible = scan_ascii::equalsIgnoreCase(m_candidates[i], name);
    if (!possible)
        return std::nullopt;
    if (!m_lowerCurrent) {
        scan_ascii::assignLower(m_lower, tagText);
        m_lowerCurrent = true;
    }
    return findAttributeValue(tagText, m_lower, name);
}

void HtmlTagProcessor::rewriteValue(std::string& tagText, const AttributeValue& found,
                                    uint32_t addFlags)
{
    if (found.value.front() == '#')
        return;
    std::optional<std::string> baseReplacement;
    if (scan_ascii::startsWithIgnoreCase(tagText, "base "))
        baseReplacement = m_sink.foundBase(found.value);
    std::optional<std::string> replacement = rewriteFoundValue(m_sink, found.value, addFlags);
    if (baseReplacement)
        replacement = std::move(baseReplacement);
    if (!replacement)
        return;
    tagText.replace(found.start, found.end - found.start, *replacement);
    collectCandidates(tagText);
}

} // namespace vorrabine
