#pragma once

#include <cstddef>
#include <string_view>

namespace vorrabine {

// How many leading bytes of a file LooksLikePage wants to see.
inline constexpr std::size_t PageSniffBytes = 512;

// Whether a file of unknown kind is a page: after an optional UTF-8 byte-order mark and
// white space it begins, in any letter case, with "<!doctype html", "<html", "<head",
// "<body", "<!--" or "<ht"; after an XML declaration (XHTML) and any comments, with
// "<!doctype html" or "<html".
//   "\xEF\xBB\xBF\n<!DOCTYPE html>" -> true      "GIF89a" -> false
//   "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC ...>" -> true
//   "<?xml version=\"1.0\"?>\n<!-- made by a tool -->\n<svg ...>" -> false
[[nodiscard]] bool LooksLikePage(std::string_view head);

// Whether a local copy's name opens it as a page in a browser: it ends in ".html", ".htm"
// or ".xhtml", in any letter case.
[[nodiscard]] bool NamedAsPage(std::string_view path);

} // namespace vorrabine
