#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorrabine {

class LinkSink;

struct CssScanOptions {
    // Off: a carriage return that no line feed follows gets one.
    bool keepLineEnds = true;
    // Sheets of today's sites: the quoted names inside image-set(...) are references too,
    // and everything a sheet names is fetched as part of the page (embedded).
    bool modern = false;
};

// Reads a style sheet block by block and writes its copy with every url(...) reference
// replaced by the sink's answer. A reference is opened only by the function token "url("
// (any letter case): "url" that begins a name, with "(" right after it; the next ")" closes
// it. "url" inside a longer name (`.token.url{...}`, `myurl(`, `--url-color`) opens nothing.
// A reference split between blocks is carried over. Quotes and blanks around the URL stay where they were. An @import
// of a quoted name (`@import "print.css";`) is followed the same way, and so, for modern sheets, is every quoted name
// right inside image-set(...).
//   `body { background: url("img/bg.png") }` -> the sink sees "img/bg.png" (flags 0); with
//   the answer "../img/bg.png" the copy reads `body { background: url("../img/bg.png") }`
class CssScanner {
public:
    // A reference longer than this (a large data: URL) is written out as found.
    static constexpr std::size_t MaxUrlText = std::size_t{64} * 1024;

    explicit CssScanner(LinkSink& sink, CssScanOptions options = {});

    // Scans one block and appends its rewritten text to out. False when scanning failed
    // (the sink threw, memory ran out); failure() says why and every later call fails too.
    [[nodiscard]] bool scanBlock(std::string_view block, std::string& out);
    // The sheet has ended: an unclosed reference is written as found.
    [[nodiscard]] bool finish(std::string& out);

    const std::string& failure() const { return m_failure; }

private:
    enum class State : uint8_t { Text, Url, QuotedName };

    void scan(std::string_view block, std::string& out);
    void textByte(char byte, std::string& out);
    void startQuotedName(char quote, std::string& out);
    void endUrl(std::string& out);
    void abandonUrl(std::string& out);

    LinkSink& m_sink;
    CssScanOptions m_options;
    State m_state = State::Text;
    uint8_t m_urlMatched = 0;      // letters of "url" seen so far
    uint8_t m_importMatched = 0;   // letters of "@import" seen so far
    uint8_t m_imageSetMatched = 0; // letters of "image-set" seen so far
    bool m_importPending = false;  // "@import" seen, its reference not yet
    bool m_importName = false;     // the reference being read is an @import's
    // Parentheses open since "image-set(" (1: right inside it); 0 outside.
    uint32_t m_imageSetDepth = 0;
    bool m_armed = false;     // "url" has just been read as a name of its own
    bool m_afterName = false; // the last byte of text belongs to a name (scan_ascii::isCssNameByte)
    char m_open = 0;          // "(" or the quote that opened the reference
    char m_close = 0;         // the byte that closes it
    std::string m_urlText;
    bool m_previousCr = false;
    bool m_stopAt[256] = {}; // bytes that end a run of plain text
    bool m_failed = false;
    std::string m_failure;
};

} // namespace vorrabine
