#pragma once

#include <cstdint>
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
    void rewriteValue(std::string& tagText, const AttributeValue& found, uint32_t addFlags);

    LinkSink& m_sink;
    std::string m_lower;
};

} // namespace vorrabine
