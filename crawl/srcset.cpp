/*
 * Finds where each candidate URL of a srcset value starts and ends, without copying. A URL runs
 * from the first character that is neither blank nor comma to the next blank. Then the descriptor
 * is skipped up to the next comma outside parentheses.
 */
#include "crawl/srcset.h"

#include "crawl/scan_ascii.h"

namespace vorrabine {

std::vector<SrcsetUrl> SrcsetUrls(std::string_view value)
{
    std::vector<SrcsetUrl> urls;
    const std::size_t size = value.size();
    std::size_t i = 0;
    while (i < size) {
        while (i < size && (scan_ascii::isHtmlSpace(value[i]) || value[i] == ','))
            ++i;
        if (i >= size)
            break;
        const std::size_t start = i;
        while (i < size && !scan_ascii::isHtmlSpace(value[i]))
            ++i;
        std::size_t end = i;
        // end > start here, because the first character of a candidate is neither blank nor comma.
        if (value[end - 1] == ',') {
            // "a.jpg," has no descriptor: the commas end the candidate.
            while (end > start && value[end - 1] == ',')
                --end;
            if (end > start)
                urls.push_back({start, end});
            continue;
        }
        urls.push_back({start, end});
        // Skips the descriptor: for "a.jpg 1x, b.jpg", scanning stops just past the comma after
        // "1x", and the next candidate starts at "b.jpg".
        int depth = 0;
        while (i < size) {
            const char c = value[i++];
            if (c == '(')
                ++depth;
            else if (c == ')' && depth > 0)
                --depth;
            else if (c == ',' && depth == 0)
                break;
        }
    }
    return urls;
}

} // namespace vorrabine
