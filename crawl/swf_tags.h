#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorrabine {

class LinkSink;

// Tag codes of the Flash movie format that carry actions.
struct SwfTagCode {
    static constexpr uint16_t End = 0;
    static constexpr uint16_t DefineButton = 7;
    static constexpr uint16_t DoAction = 12;
    static constexpr uint16_t DefineButton2 = 34;
    static constexpr uint16_t DefineSprite = 39;
};

// Writes one tag of a movie to out. Get-URL actions in DoAction, DefineButton,
// DefineButton2 and (inside) DefineSprite tags are rewritten by the sink; every other tag
// is copied. A tag whose inside cannot be read as its kind, or whose rewritten form would
// pass maxOutput bytes of out, is copied unchanged. Headers come out in the short form for
// bodies of up to 62 bytes and in the long form otherwise; rewritten tags always use the
// long form.
//   code 12, body 83 0C 00 "a.html" 00 "_top" 00 00 -> the sink sees "a.html" (embedded);
//   with the answer "b/a.html" the tag becomes 3F 03 12 00 00 00 83 0E 00 "b/a.html" 00 ...
void writeSwfTag(uint16_t code, std::string_view body, std::string& out, LinkSink& sink, std::size_t maxOutput);

// A tag header with the given body length, short or long as above.
void writeSwfTagHeader(std::string& out, uint16_t code, uint32_t length);

} // namespace vorrabine
