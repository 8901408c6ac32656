#pragma once

#include "crawl/html_attribute.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace vorrabine {

// One attribute of a tag, read the way browsers read it.
struct TagAttribute {
    std::string_view name; // as written; compare without case
    AttributeValue value;  // empty when the attribute has none
};

// The name a tag's text starts with: `img src=a.gif` -> "img".
std::string_view TagName(std::string_view tagText);

// Reads every attribute of a tag's text (the text between "<" and ">") as browsers do:
// names end at blanks, "=" and "/"; a value in quotes runs to the same quote (or to the
// end when it is never closed), a bare value to the next blank. Text inside a value is
// never taken for a name.
//   `img alt="src=x" src=a.gif` -> alt "src=x", src "a.gif"
void ReadTagAttributes(std::string_view tagText, std::vector<TagAttribute>& out);

// The first attribute of that name (lower case), or null.
const TagAttribute* FindTagAttribute(const std::vector<TagAttribute>& attributes, std::string_view name);

// Whether a blank-separated list (a rel attribute) holds the word, in any letter case.
bool ListHoldsWord(std::string_view list, std::string_view word);

} // namespace vorrabine
