#include "resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace vorrabine {
namespace {

struct Entry {
    int id;
    std::string_view text;
};

// Kept sorted by number.
constexpr Entry Strings[] = {
    {31093, "An error occurred whilst reading your previous session's settings - this may be due to a corrupted registry entry. The original Vorrabine defaults will be used instead."},
};

} // namespace

std::string_view LoadString(int id)
{
    auto it = std::lower_bound(std::begin(Strings), std::end(Strings), id,
                               [](const Entry& e, int wanted) { return e.id < wanted; });
    return it != std::end(Strings) && it->id == id ? it->text : std::string_view{};
}

} // namespace vorrabine
