#pragma once

#include <cstdint>
#include <string_view>

namespace vorrabine {

// The codes of the condition kinds, as the tree text and the add-filter list know them.
enum class FilterKind : std::uint16_t {
    NoFilter = 0,
    Size = 1,
    ModifiedDate = 2,
    ObjectType = 3,
    MimeType = 4,
    Url = 5,
    Depth = 6,
    DownloadTime = 7,
    Extension = 8,
    ServerDepth = 9,
    RecentChange = 10,
    Keyword = 11,
};

inline constexpr int FilterKindCount = 12;

// The name the user sees for a kind code ("Object size"); empty for any other code.
std::string_view filterKindName(int code);

} // namespace vorrabine
