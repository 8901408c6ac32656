/*
 * Splits the text of an HTML tag (its name first) into attributes the way browsers do. Each
 * attribute keeps its name and an optional value with offsets into the tag text. Lookup by name
 * and a check for a word in a blank-separated list ignore case.
 */
#include "crawl/tag_attributes.h"

#include "crawl/scan_ascii.h"

namespace vorrabine {

std::string_view TagName(std::string_view tagText)
{
    std::size_t end = 0;
    while (end < tagText.size() && !scan_ascii::isHtmlSpace(tagText[end]) && tagText[end] != '/')
        ++end;
    return tagText.substr(0, end);
}

void ReadTagAttributes(std::string_view tagText, std::vector<TagAttribute>& out)
{
    out.clear();
    const std::size_t size = tagText.size();
    // Attribute scanning starts after the tag name, which ends at the first blank or '/'.
    std::size_t i = TagName(tagText).size();
    while (i < size) {
        while (i < size && (scan_ascii::isHtmlSpace(tagText[i]) || tagText[i] == '/'))
            ++i;
        if (i >= size)
            break;
        const std::size_t nameStart = i;
        // A name may start with "=" (browsers take it as part of the name).
        ++i;
        while (i < size && !scan_ascii::isHtmlSpace(tagText[i]) && tagText[i] != '=' && tagText[i] != '/')
            ++i;
        TagAttribute attribute;
        attribute.name = tagText.substr(nameStart, i - nameStart);
        std::size_t j = i;
        while (j < size && scan_ascii::isHtmlSpace(tagText[j]))
            ++j;
        // Blanks may surround '='. Without '=', the attribute has no value and scanning resumes
        // right after its name.
        if (j < size && tagText[j] == '=') {
            ++j;
            while (j < size && scan_ascii::isHtmlSpace(tagText[j]))
                ++j;
            std::size_t start = j;
            std::size_t end = j;
            if (j < size && (tagText[j] == '"' || tagText[j] == '\'')) {
                start = j + 1;
                // An unclosed quote runs the value to the end of the text.
                end = tagText.find(tagText[j], start);
                if (end == std::string_view::npos)
                    end = size;
                // Skips the closing quote so that it is not read as the next attribute's name.
                i = end < size ? end + 1 : size;
            } else {
                while (end < size && !scan_ascii::isHtmlSpace(tagText[end]))
                    ++end;
                i = end;
            }
            // For `img src="a.png" alt`, src gets value "a.png" with start 9 and end 14, and alt
            // gets none.
            attribute.value = AttributeValue{tagText.substr(start, end - start), start, end};
        }
        out.push_back(attribute);
    }
}

const TagAttribute* FindTagAttribute(const std::vector<TagAttribute>& attributes, std::string_view name)
{
    // With duplicate names, the first one wins.
    for (const TagAttribute& attribute : attributes)
        if (scan_ascii::equalsIgnoreCase(attribute.name, name))
            return &attribute;
    return nullptr;
}

// For example, "Nofollow  noopener" holds "nofollow". Words are split at blanks only, so "a,b" is
// a single word.
bool ListHoldsWord(std::string_view list, std::string_view word)
{
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && scan_ascii::isHtmlSpace(list[i]))
            ++i;
        std::size_t end = i;
        while (end < list.size() && !scan_ascii::isHtmlSpace(list[end]))
            ++end;
        if (end > i && scan_ascii::equalsIgnoreCase(list.substr(i, end - i), word))
            return true;
        i = end;
    }
    return false;
}

} // namespace vorrabine
