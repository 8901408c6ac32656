#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

class LinkSink;
struct AttributeValue;

// Finds the links in one tag and rewrites their values in the tag's text. Kept by the page
// scanner for the whole page so that its lower-case buffer is reused from tag to tag.
//   `a href="/doc/x.html" onclick="go()"` -> the sink sees "/doc/x.html" and "go()"; the tag
//   becomes `a href="doc/x.html" onclick="go()"` when the sink answers "doc/x.html" for the first
class HtmlTagProcessor {
public:
    explicit HtmlTagProcessor(LinkSink& sink) : m_sink(sink) {}

    // tagText is the text between "<" and ">".
    void process(std::string& tagText);

private:
    // A tag has more "=" than this only in odd pages; then every name is looked up in full.
    static constexpr std::size_t MaxCandidates = 16;

    void collectCandidates(std::string_view tagText);
    std::optional<AttributeValue> lookup(std::string_view tagText, std::string_view name);
    void rewriteValue(std::string& tagText, const AttributeValue& found, uint32_t addFlags);

    LinkSink& m_sink;
    std::string m_lower;
    bool m_lowerCurrent = false;
    // The words that stand right before an "=": a name can be found only when it is one
    // of them, which spares the full lookup of most names in most tags.
    std::array<std::string_view, MaxCandidates> m_candidates;
    std::size_t m_candidateCount = 0;
    bool m_tooManyCandidates = false;
};

} // namespace vorrabine
