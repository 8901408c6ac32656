#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vorrabine {

// Where one candidate URL stands in a srcset value.
struct SrcsetUrl {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The candidate URLs of a srcset (or data-srcset) value, read as browsers read it: a URL
// runs to the next blank, so it may hold commas; trailing commas end it; an optional
// descriptor ("2x", "640w") follows up to the next comma outside parentheses.
//   "a.jpg 1x, b,c.jpg 2x,d.jpg" -> "a.jpg", "b,c.jpg", "d.jpg"
std::vector<SrcsetUrl> SrcsetUrls(std::string_view value);

} // namespace vorrabine
