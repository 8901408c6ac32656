#pragma once

#include "crawl/tag_attributes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

class LinkSink;

// Finds the links in one tag and rewrites their values in the tag's text. Kept by the page
// scanner for the whole page so that its lower-case buffer is reused from tag to tag.
//   `a href="/doc/x.html" onclick="go()"` -> the sink sees "/doc/x.html" and "go()"; the tag
//   becomes `a href="doc/x.html" onclick="go()"` when the sink answers "doc/x.html" for the first
//
// For modern pages the attributes are read as browsers read them (see ReadTagAttributes),
// and more of them hold links: every candidate of srcset and data-srcset, data-src,
// poster, object data, the og:image picture, and the references inside style attributes,
// which are rewritten through the style-sheet scanner.
class HtmlTagProcessor {
public:
    explicit HtmlTagProcessor(LinkSink& sink, bool modern = false) : m_sink(sink), m_modern(modern) {}

    // The attribute names a modern tag is read for.
    enum class Known : uint8_t {
        Name,
        Content,
        Property,
        Rel,
        Style,
        Background,
        Dynsrc,
        Src,
        Href,
        Action,
        Usemap,
        Url,
        Archive,
        Code,
        DataSrc,
        Srcset,
        DataSrcset,
        Poster,
        Data,
        Value
    };
    static constexpr std::size_t KnownCount = static_cast<std::size_t>(Known::Value) + 1;

    // tagText is the text between "<" and ">".
    void process(std::string& tagText);

private:
    void processModern(std::string& tagText);
    void rewriteModern(std::string& tagText, Known name, uint32_t addFlags);
    void rewriteSrcset(std::string& tagText, Known name);
    void rewriteStyle(std::string& tagText);
    // Writes text, encoded for the value's quotes, in place of the value.
    void replaceValue(std::string& tagText, const AttributeValue& value, std::string_view text);
    // The tag text changed: the positions found before are stale.
    void refresh(std::string_view tagText);

    // A tag has more "=" than this only in odd pages; then every name is looked up in full.
    static constexpr std::size_t MaxCandidates = 16;

    void collectCandidates(std::string_view tagText);
    void readAttributes(std::string_view tagText);
    const TagAttribute* attribute(Known name) const;
    std::optional<AttributeValue> lookup(std::string_view tagText, std::string_view name);
    void rewriteValue(std::string& tagText, const AttributeValue& found, uint32_t addFlags);

    LinkSink& m_sink;
    bool m_modern;
    // A tag's attributes are read once and the known names among them noted, so that the
    // twenty-odd names asked of every tag of a modern page are answered without a search.
    static constexpr uint32_t NoAttribute = 0xFFFFFFFF;
    std::vector<TagAttribute> m_attributes;     // of modern pages
    std::array<uint32_t, KnownCount> m_known{}; // where each known name stands among them
    std::string m_lower;
    bool m_lowerCurrent = false;
    // The words that stand right before an "=": a name can be found only when it is one
    // of them, which spares the full lookup of most names in most tags.
    std::array<std::string_view, MaxCandidates> m_candidates;
    std::size_t m_candidateCount = 0;
    bool m_tooManyCandidates = false;
};

} // namespace vorrabine
