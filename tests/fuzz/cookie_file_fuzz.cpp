#include "platform/cookie_file.h"
#include "platform/cookie_jar.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// cookies.txt files come from browsers' export add-ons, other programs and hand edits.
// Every line the reader accepts must come out again as the same kind of line, and the
// cookie store must take it without harm.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string cookie;
    if (vorrabine::ReadCookieFileLine(text, &cookie) == vorrabine::CookieLineKind::Cookie) {
        if (vorrabine::ReadCookieFileLine(cookie) != vorrabine::CookieLineKind::Cookie)
            __builtin_trap();
        vorrabine::CookieJar jar;
        (void)jar.addFileLine(cookie);
        (void)jar.size();
    }
    return 0;
}
