/*
 * Reduces a Content-Type value to its bare media type for comparison.
 */
#include "output/media_type.h"

namespace vorrabine {

std::string BareMediaType(std::string_view contentType)
{
    // Only the part before the first ';' counts; with no ';' find gives npos and the whole text is
    // kept.
    contentType = contentType.substr(0, contentType.find(';'));
    while (!contentType.empty() && (contentType.front() == ' ' || contentType.front() == '\t'))
        contentType.remove_prefix(1);
    while (!contentType.empty() && (contentType.back() == ' ' || contentType.back() == '\t'))
        contentType.remove_suffix(1);
    std::string bare(contentType);
    for (char& c : bare)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return bare;
}

} // namespace vorrabine
