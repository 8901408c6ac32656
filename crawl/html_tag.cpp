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

// The attribute names that hold links on modern pages, with their flags, in the order they
// are looked up. Script in an event handler is no address: rewriting it would break the
// script, so onclick and onmouseover are not among them.
struct ModernLinkAttribute {
    HtmlTagProcessor::Known name;
    uint32_t addFlags;
};
constexpr std::array<ModernLinkAttribute, 9> ModernLinkAttributes{{
    {HtmlTagProcessor::Known::Background, FoundLinkFlags::Embedded},
    {HtmlTagProcessor::Known::Dynsrc, FoundLinkFlags::Embedded},
    {HtmlTagProcessor::Known::Src, FoundLinkFlags::Embedded},
    {HtmlTagProcessor::Known::Href, FoundLinkFlags::None},
    {HtmlTagProcessor::Known::Action, FoundLinkFlags::None},
    {HtmlTagProcessor::Known::Usemap, FoundLinkFlags::None},
    {HtmlTagProcessor::Known::Url, FoundLinkFlags::None},
    {HtmlTagProcessor::Known::Archive, FoundLinkFlags::None},
    {HtmlTagProcessor::Known::Code, FoundLinkFlags::None},
}};

// The names of HtmlTagProcessor::Known, in its order.
constexpr std::array<std::string_view, HtmlTagProcessor::KnownCount> KnownNames{
    "name",   "content", "property", "rel",  "style",    "background", "dynsrc",      "src",    "href", "action",
    "usemap", "url",     "archive",  "code", "data-src", "srcset",     "data-srcset", "poster", "data", "value"};
static_assert(!KnownNames.back().empty(), "a name for each of HtmlTagProcessor::Known");

constexpr std::size_t LongestKnownName = 11;

// The known names of each length, so that most names of a page (class, id, title) are
// told apart from them by their length and first letter.
struct NamesOfLength {
    std::array<uint8_t, HtmlTagProcessor::KnownCount> known{};
    std::size_t count = 0;
};

constexpr std::array<NamesOfLength, LongestKnownName + 1> KnownNamesByLength = [] {
    std::array<NamesOfLength, LongestKnownName + 1> table{};
    for (std::size_t i = 0; i < KnownNames.size(); ++i) {
        NamesOfLength& names = table[KnownNames[i].size()];
        names.known[names.count++] = static_cast<uint8_t>(i);
    }
    return table;
}();

// Which known name an attribute's name is; KnownCount for any other.
std::size_t KnownIndex(std::string_view name)
{
    if (name.size() > LongestKnownName)
        return HtmlTagProcessor::KnownCount;
    const NamesOfLength& names = KnownNamesByLength[name.size()];
    for (std::size_t i = 0; i < names.count; ++i) {
        const std::string_view known = KnownNames[names.known[i]];
        if (scan_ascii::lower(name.front()) == known.front() && scan_ascii::equalsIgnoreCase(name, known))
            return names.known[i];
    }
    return HtmlTagProcessor::KnownCount;
}

// The tags whose attributes mean more than their names say.
enum class TagKind : uint8_t { Other, Param, Meta, Link, Img, Source, Video, Object };

TagKind KindOfTag(std::string_view name)
{
    struct NamedKind {
        std::string_view name;
        TagKind kind;
    };
    static constexpr NamedKind Kinds[] = {
        {"param", TagKind::Param},   {"meta", TagKind::Meta},   {"link", TagKind::Link},    {"img", TagKind::Img},
        {"source", TagKind::Source}, {"video", TagKind::Video}, {"object", TagKind::Object}};
    for (const NamedKind& known : Kinds)
        if (scan_ascii::equalsIgnoreCase(name, known.name))
            return known.kind;
    return TagKind::Other;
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
    const TagKind tag = KindOfTag(TagName(tagText));
    const auto valueOf = [this](Known name) {
        const TagAttribute* found = attribute(name);
        return found ? found->value.value : std::string_view();
    };

    const std::string_view name = valueOf(Known::Name);
    if (scan_ascii::equalsIgnoreCase(name, "robots")
        && scan_ascii::equalsIgnoreCase(valueOf(Known::Content), "nofollow")) {
        m_sink.foundNoFollow();
        return;
    }
    // Decided before any value is rewritten, which moves the text they stand in.
    const bool movie = tag == TagKind::Param && scan_ascii::equalsIgnoreCase(name, "movie");
    const bool picture = tag == TagKind::Meta
        && (scan_ascii::equalsIgnoreCase(valueOf(Known::Property), "og:image")
            || scan_ascii::equalsIgnoreCase(name, "og:image"));
    bool shownLink = false;
    bool styleSheet = false;
    if (tag == TagKind::Link) {
        const std::string_view rel = valueOf(Known::Rel);
        for (const std::string_view kind : ShownLinkKinds)
            shownLink = shownLink || ListHoldsWord(rel, kind);
        styleSheet = ListHoldsWord(rel, "stylesheet");
    }

    rewriteStyle(tagText);
    for (const ModernLinkAttribute& attribute : ModernLinkAttributes) {
        uint32_t flags = attribute.addFlags;
        if (attribute.name == Known::Href && shownLink)
            flags = FoundLinkFlags::Embedded | (styleSheet ? FoundLinkFlags::StyleSheet : 0);
        rewriteModern(tagText, attribute.name, flags);
    }
    rewriteModern(tagText, Known::DataSrc, FoundLinkFlags::Embedded);
    if (tag == TagKind::Img || tag == TagKind::Source) {
        rewriteSrcset(tagText, Known::Srcset);
        rewriteSrcset(tagText, Known::DataSrcset);
    }
    if (tag == TagKind::Video)
        rewriteModern(tagText, Known::Poster, FoundLinkFlags::Embedded);
    if (tag == TagKind::Object)
        rewriteModern(tagText, Known::Data, FoundLinkFlags::Embedded);
    if (picture)
        rewriteModern(tagText, Known::Content, FoundLinkFlags::Embedded);
    if (movie)
        rewriteModern(tagText, Known::Value, FoundLinkFlags::FlashParameter);
}

void HtmlTagProcessor::rewriteModern(std::string& tagText, Known name, uint32_t addFlags)
{
    const TagAttribute* found = attribute(name);
    if (found && !found->value.value.empty())
        rewriteValue(tagText, found->value, addFlags);
}

void HtmlTagProcessor::rewriteSrcset(std::string& tagText, Known name)
{
    const TagAttribute* found = attribute(name);
    if (!found)
        return;
    const AttributeValue value = found->value;
    const std::string decoded = DecodeAttributeValue(value.value);
    std::string rewritten;
    bool changed = false;
    std::size_t copied = 0;
    for (const SrcsetUrl& url : SrcsetUrls(decoded)) {
        std::optional<std::string> replacement = rewriteFoundValue(
            m_sink, std::string_view(decoded).substr(url.start, url.end - url.start), FoundLinkFlags::Embedded);
        if (!replacement)
            continue;
        rewritten.append(decoded, copied, url.start - copied);
        rewritten += *replacement;
        copied = url.end;
        changed = true;
    }
    if (!changed)
        return;
    rewritten.append(decoded, copied);
    replaceValue(tagText, value, rewritten);
}

void HtmlTagProcessor::rewriteStyle(std::string& tagText)
{
    const TagAttribute* found = attribute(Known::Style);
    if (!found || found->value.value.empty())
        return;
    const AttributeValue value = found->value;
    const std::string decoded = DecodeAttributeValue(value.value);
    CssScanner scanner(m_sink, CssScanOptions{true, true});
    std::string rewritten;
    if (!scanner.scanBlock(decoded, rewritten) || !scanner.finish(rewritten))
        throw std::runtime_error(scanner.failure());
    if (rewritten == decoded)
        return;
    replaceValue(tagText, value, rewritten);
}

void HtmlTagProcessor::replaceValue(std::string& tagText, const AttributeValue& value, std::string_view text)
{
    // The new value is read back by browsers with its references decoded, as the old one was.
    tagText.replace(value.start, value.end - value.start, EncodeAttributeValue(text, QuoteAround(tagText, value)));
    refresh(tagText);
}

void HtmlTagProcessor::readAttributes(std::string_view tagText)
{
    ReadTagAttributes(tagText, m_attributes);
    m_known.fill(NoAttribute);
    for (std::size_t i = 0; i < m_attributes.size(); ++i) {
        const std::size_t known = KnownIndex(m_attributes[i].name);
        if (known < KnownCount && m_known[known] == NoAttribute)
            m_known[known] = static_cast<uint32_t>(i);
    }
}

const TagAttribute* HtmlTagProcessor::attribute(Known name) const
{
    const uint32_t at = m_known[static_cast<std::size_t>(name)];
    return at == NoAttribute ? nullptr : &m_attributes[at];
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

void HtmlTagProcessor::rewriteValue(std::string& tagText, const AttributeValue& found, uint32_t addFlags)
{
    const std::string value = DecodeAttributeValue(found.value);
    if (value.empty() || value.front() == '#')
        return;
    std::optional<std::string> baseReplacement;
    if (scan_ascii::startsWithIgnoreCase(tagText, "base "))
        baseReplacement = m_sink.foundBase(value);
    std::optional<std::string> replacement = rewriteFoundValue(m_sink, value, addFlags);
    if (baseReplacement)
        replacement = std::move(baseReplacement);
    if (!replacement)
        return;
    replaceValue(tagText, found, *replacement);
}

} // namespace vorrabine
