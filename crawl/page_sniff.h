#pragma once

#include <cstddef>
#include <string_view>

namespace vorrabine {

// How many leading bytes of a file LooksLikePage wants to see.
inline constexpr std::size_t PageSniffBytes = 512;

// Whether a file of unknown kind is a page: after an optional UTF-8 byte-order mark and
// white space it begins, in any letter case, with "<!doctype html", "<html", "<head",
// "<body", "<!--" or "<ht".
//   "\xEF\xBB\xBF\n<!DOCTYPE html>" -> true      "GIF89a" -> false
[[nodiscard]] bool LooksLikePage(std::string_view head);

} // namespace vorrabine
