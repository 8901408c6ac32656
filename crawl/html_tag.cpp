#include "crawl/html_tag.h"

#include "crawl/css_scanner.h"
#include "crawl/found_value.h"
#include "crawl/html_attribute.h"
#include "crawl/link_sink.h"
#include "crawl/scan_ascii.h"
#include "crawl/srcset.h"

#include <array>
#include <stdexcept>

namespace vorrabine {
namespace {

// Letters have a bit each; any other first character, or none, shares the last one.
uint32_t InitialBit(std::string_view name)
{
    const char first = name.empty() ? '\0' : scan_ascii::lower(name.front());
    return first >= 'a' && first <= 'z' ? uint32_t{1} << (first - 'a') : uint32_t{1} << 31;
}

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

// Kinds of <link rel=...> whose target the page needs in order to show: fetched with
// the page like its pictures.
constexpr std::array<std::string_view, 5> ShownLinkKinds{"stylesheet", "icon", "apple-touch-icon", "mask-icon",
                                                         "preload"};

bool isScriptHandler(std::string_view name)
{
    return name == "onclick" || name == "onmouseover";
}

} // namespace

void HtmlTagProcessor::process(std::string& tagText)
{
    // Every lookup needs an "=", and most tags (all end tags) have none.
    if (tagText.find('=') == std::string::npos)
        return;
    if (m_modern) {
        processModern(tagText);
        return;
    }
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
                m_sink.foundUnwrittenLink(inText.url, FoundLinkFlags::Embedded);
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

void HtmlTagProcessor::processModern(std::string& tagText)
{
    readAttributes(tagText);
    // Most tags of a page carry no attribute at all, and without one there is nothing to find.
    if (m_attributes.empty())
        return;
    std::string tag(TagName(tagText));
    scan_ascii::assignLower(tag, tag);
    const auto valueOf = [this](std::string_view name) {
        const TagAttribute* found = attribute(name);
        return found ? found->value.value : std::string_view();
    };

    const std::string_view name = valueOf("name");
    if (scan_ascii::equalsIgnoreCase(name, "robots") && scan_ascii::equalsIgnoreCase(valueOf("content"), "nofollow")) {
        m_sink.foundNoFollow();
        return;
    }
    // Decided before any value is rewritten, which moves the text they stand in.
    const bool movie = tag == "param" && scan_ascii::equalsIgnoreCase(name, "movie");
    const bool picture = tag == "meta"
        && (scan_ascii::equalsIgnoreCase(valueOf("property"), "og:image") || scan_ascii::equalsIgnoreCase(name, "og:image"));
    bool shownLink = false;
    bool styleSheet = false;
    if (tag == "link") {
        for (const std::string_view kind : ShownLinkKinds)
            shownLink = shownLink || ListHoldsWord(valueOf("rel"), kind);
        styleSheet = ListHoldsWord(valueOf("rel"), "stylesheet");
    }

    rewriteStyle(tagText);
    for (const LinkAttribute& attribute : LinkAttributes) {
        // Script in an event handler is no address: rewriting it would break the script.
        if (isScriptHandler(attribute.name))
            continue;
        uint32_t flags = attribute.addFlags;
        if (attribute.name == "href" && shownLink)
            flags = FoundLinkFlags::Embedded | (styleSheet ? FoundLinkFlags::StyleSheet : 0);
        rewriteModern(tagText, attribute.name, flags);
    }
    rewriteModern(tagText, "data-src", FoundLinkFlags::Embedded);
    if (tag == "img" || tag == "source") {
        rewriteSrcset(tagText, "srcset");
        rewriteSrcset(tagText, "data-srcset");
    }
    if (tag == "video")
        rewriteModern(tagText, "poster", FoundLinkFlags::Embedded);
    if (tag == "object")
        rewriteModern(tagText, "data", FoundLinkFlags::Embedded);
    if (picture)
        rewriteModern(tagText, "content", FoundLinkFlags::Embedded);
    if (movie)
        rewriteModern(tagText, "value", FoundLinkFlags::FlashParameter);
}

void HtmlTagProcessor::rewriteModern(std::string& tagText, std::string_view name, uint32_t addFlags)
{
    const TagAttribute* found = attribute(name);
    if (found && !found->value.value.empty())
        rewriteValue(tagText, found->value, addFlags);
}

void HtmlTagProcessor::rewriteSrcset(std::string& tagText, std::string_view name)
{
    const TagAttribute* found = attribute(name);
    if (!found)
        return;
    const AttributeValue value = found->value;
    std::string rewritten;
    bool changed = false;
    std::size_t copied = 0;
    for (const SrcsetUrl& url : SrcsetUrls(value.value)) {
        std::optional<std::string> replacement =
            rewriteFoundValue(m_sink, value.value.substr(url.start, url.end - url.start), FoundLinkFlags::Embedded);
        if (!replacement)
            continue;
        rewritten.append(value.value.substr(copied, url.start - copied));
        rewritten += *replacement;
        copied = url.end;
        changed = true;
    }
    if (!changed)
        return;
    rewritten.append(value.value.substr(copied));
    tagText.replace(value.start, value.end - value.start, rewritten);
    refresh(tagText);
}

void HtmlTagProcessor::rewriteStyle(std::string& tagText)
{
    const TagAttribute* found = attribute("style");
    if (!found || found->value.value.empty())
        return;
    const AttributeValue value = found->value;
    CssScanner scanner(m_sink, CssScanOptions{true, true});
    std::string rewritten;
    if (!scanner.scanBlock(value.value, rewritten) || !scanner.finish(rewritten))
        throw std::runtime_error(scanner.failure());
    if (rewritten == value.value)
        return;
    tagText.replace(value.start, value.end - value.start, rewritten);
    refresh(tagText);
}

void HtmlTagProcessor::readAttributes(std::string_view tagText)
{
    ReadTagAttributes(tagText, m_attributes);
    m_initials = 0;
    for (const TagAttribute& found : m_attributes)
        m_initials |= InitialBit(found.name);
}

const TagAttribute* HtmlTagProcessor::attribute(std::string_view name) const
{
    // A tag is asked for some twenty names; the initials answer most of them at once.
    if ((m_initials & InitialBit(name)) == 0)
        return nullptr;
    return FindTagAttribute(m_attributes, name);
}

void HtmlTagProcessor::refresh(std::string_view tagText)
{
    if (m_modern)
        readAttributes(tagText);
    else
        collectCandidates(tagText);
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
    refresh(tagText);
}

} // namespace vorrabine
