#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// Flags a scanner asks for when a URL it found becomes a new link record.
struct FoundLinkFlags {
    static constexpr uint32_t None = 0;
    // Something the page shows inline (src, background, dynsrc, a style url(...), a URL
    // inside a Flash movie): fetched ahead of ordinary links, never given an added ".html".
    static constexpr uint32_t Embedded = 0x10;
    // The movie named by a <param name="movie" value="..."> tag: its type is sniffed.
    static constexpr uint32_t FlashParameter = 0x110;
    // Not a record flag: the link names a style sheet (<link rel=stylesheet>, @import), so
    // a modern page's copy can name its file as one from the start.
    static constexpr uint32_t StyleSheet = 0x10000;
};

// What the page, style-sheet and Flash scanners report while they read an object. The
// download step implements it: it resolves and registers each URL, checks it against the
// filters and works out the relative local reference to write back. The scanners never
// see records, paths or settings beyond their own options.
//
// Every call may throw; the scanners' entry points catch it and report failure.
class LinkSink {
public:
    virtual ~LinkSink() = default;

    // One URL found in the object, as it stands in the text (after the scanner's own
    // checks: "#" references and empty values never arrive here). Returns the reference to
    // write in its place (a path relative to the page, maybe with "#fragment"), or nullopt
    // to leave the text as found. Returning text equal to the URL also leaves it alone.
    virtual std::optional<std::string> foundLink(std::string_view url, uint32_t addFlags) = 0;

    // A URL found where the copy keeps the text as it stands (script text, the style
    // attribute of a classic page): reported like any link, and nothing is written for it.
    virtual void foundUnwrittenLink(std::string_view url, uint32_t addFlags) { (void)foundLink(url, addFlags); }

    // The page title as collected so far, in UTF-8 with its character references decoded
    // (see TitleText); reported again whenever it grows or its character set becomes known,
    // and once more when the title element closes.
    virtual void foundTitle(std::string_view title) { (void)title; }

    // A value found in a <base ...> tag; it is reported to foundLink as well, right after.
    // Returns the value to write in the tag instead (it then wins over foundLink's
    // answer), or nullopt to leave it to foundLink.
    virtual std::optional<std::string> foundBase(std::string_view href)
    {
        (void)href;
        return std::nullopt;
    }

    // <meta name="robots" content="nofollow">: the page's links must not be queued.
    virtual void foundNoFollow() {}
};

} // namespace vorrabine
