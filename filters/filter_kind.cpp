/*
 * Holds the names the user sees for each kind, indexed by kind code.
 */
#include "filters/filter_kind.h"

#include <array>

namespace vorrabine {

namespace {

// In code order: the add-filter list shows them so.
constexpr std::array<std::string_view, FilterKindCount> KindNames = {
    "No filter",
    "Object size",
    "Date last modified",
    "HTML / Binary file",
    "Mime Type",
    "URLs or parts of URLS",
    "Crawl Depth",
    "Download time",
    "File Extensions",
    "Servers from Root",
    "Days since last modified",
    "Keywords",
};

} // namespace

std::string_view filterKindName(int code)
{
    // Codes outside 0..11, such as -1 or 12, give an empty name instead of indexing past the
    // array.
    return code >= 0 && code < FilterKindCount ? KindNames[static_cast<std::size_t>(code)] : std::string_view();
}

} // namespace vorrabine
