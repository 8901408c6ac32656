#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// Where an attribute's value stands in a tag's text (the text between "<" and ">").
struct AttributeValue {
    std::string_view value; // as found, in its own letter case, without quotes
    std::size_t start = 0;  // position of the value's first byte in the tag text
    std::size_t end = 0;    // position just past its last byte
};

// Looks up an attribute the way the page rewriter always has: only the first occurrence
// of the name counts, even inside a longer word or another value, and only when it stands
// at the start of the tag or after a byte that is not visible. Spaces may surround "=";
// a quoted value runs to the same quote, an unquoted one to the next space. An empty
// value counts as none.
//   tag text `img alt="x" src = 'pic.gif'`, name "src" -> "pic.gif" at 19..26
//   tag text `img alt="src" src="pic.gif"`, name "src" -> none (first "src" follows a quote)
// lowerTagText is the tag text with ASCII letters lowered; name is lower case.
[[nodiscard]] std::optional<AttributeValue> findAttributeValue(std::string_view tagText, std::string_view lowerTagText,
                                                               std::string_view name);

// The contents of every url(...) in a style attribute's text, each running from the "(" of
// a function token "url(" (see CssScanner) to the next ")", as found; "url" inside a longer
// name (`--url-x: var(--y)`) is none. The quotes and blanks inside are left for the
// caller (see unquoteUrl).
//   `background:url('a.png'); list-style: URL(b.gif)` -> "'a.png'", "b.gif"
std::vector<std::string_view> styleUrls(std::string_view text);

// The part of a url(...) or @import text that is the URL itself: blanks around it and one
// pair of matching quotes are taken off, so that the rest of the text can be kept.
//   ` "img/a.png" ` -> "img/a.png" at 2..11
struct UrlInText {
    std::string_view url;
    std::size_t start = 0;
    std::size_t end = 0;
};
UrlInText unquoteUrl(std::string_view text);

} // namespace vorrabine

namespace vorrabine {

// An attribute's value as a browser reads it, with its character references decoded
// (see DecodeCharacterReferences; a named one counts only with its ";", so the "&copy=2"
// of a query stays). A value without "&" comes back as it stands.
//   "q&#46;html" -> "q.html"    "p.html?a=1&amp;b=2" -> "p.html?a=1&b=2"
std::string DecodeAttributeValue(std::string_view value);

// The text to write as a value so that a browser reads it back as text: "&" and the
// value's own quote ('"', '\'' or 0 for none) become references.
//   `a&b"c`, '"' -> `a&amp;b&quot;c`
std::string EncodeAttributeValue(std::string_view text, char quote);

// The quote that encloses a value found in a tag's text, or 0 when it has none.
char QuoteAround(std::string_view tagText, const AttributeValue& value);

} // namespace vorrabine
