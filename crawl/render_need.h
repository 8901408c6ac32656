#pragma once

#include <string_view>

namespace vorrabine {

// Below this many visible characters a page with scripts counts as built by them.
inline constexpr std::size_t ScriptPageTextFloor = 200;

// Whether a page as fetched shows next to nothing without its scripts, so that only a
// browser engine running them shows what a reader sees: it carries scripts and fewer than
// ScriptPageTextFloor visible characters in its body (tags, scripts, styles, comments and
// spaces not counted), or a <noscript> that asks for JavaScript, or an empty app root
// (an element with id "root", "app", "__next" or "__nuxt" and nothing inside). Pages that
// read well without scripts (manuals, most documentation) are not rendered.
//   <body><div id="root"></div><script src="/app.js"></script></body>   -> true
//   <body><h1>Manual</h1><p>... 2 kB of text ...</p><script>...</script> -> false
bool PageNeedsRendering(std::string_view html);

} // namespace vorrabine
