#pragma once

#include "crawl/css_scanner.h"
#include "crawl/html_tag.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

class LinkSink;

struct HtmlScanOptions {
    // Off: a carriage return that no line feed follows gets one, in text and in tags.
    bool keepLineEnds = true;
    // On: the copy holds only the text between tags; links are still found.
    bool stripHtmlTags = false;
    // Pages of today's sites: more attributes hold links (see HtmlTagProcessor), the text
    // of <style> elements goes through the style-sheet scanner, and scripts without a
    // type or with any JavaScript type are searched for URLs.
    bool modern = false;
};

// Reads a page block by block, finds its links and embedded objects, and writes the copy
// of the page in which the sink's replacements stand. One pass over the raw bytes with no
// document tree and no character-set decoding of the copy; a tag, an @import URL or a
// title split between two blocks is carried over. Besides links it reports the title (as a
// browser's tab shows it, see TitleText: in UTF-8 from the page's character set, with its
// character references decoded), <base> values and the robots "nofollow" meta tag, and
// hands the absolute URLs in JavaScript text to the sink.
//   `<a href="http://h/x.html">X</a><img src=pic.gif>` -> the sink sees "http://h/x.html"
//   (flags 0) and "pic.gif" (embedded); with answers "x.html" and nullopt the copy reads
//   `<a href="x.html">X</a><img src=pic.gif>`
//
// Comments are not special: "<!--" opens a tag like any "<" and the first ">" closes it.
class HtmlScanner {
public:
    // Text that would otherwise be held without end: past these sizes a "tag" is written
    // out as plain text, an @import URL as found, script text is searched and dropped, and
    // the title grows no further.
    static constexpr std::size_t MaxTagText = std::size_t{1024} * 1024;
    static constexpr std::size_t MaxImportUrl = std::size_t{64} * 1024;
    static constexpr std::size_t MaxScriptText = std::size_t{1024} * 1024;
    static constexpr std::size_t MaxTitle = 4096;

    explicit HtmlScanner(LinkSink& sink, HtmlScanOptions options = {});

    // The character set the server named in its Content-Type (CharsetOfContentType); it
    // goes before a meta element's, as in browsers. Only the title is read in it.
    void setDeclaredCharset(std::string_view charset);

    // Scans one block of the page and appends its rewritten text to out. False when
    // scanning failed (the sink threw, memory ran out); the read then ends with failure,
    // failure() says why and every later call fails too.
    [[nodiscard]] bool scanBlock(std::string_view block, std::string& out);
    // The page has ended: an unfinished @import URL and a tag still open are written as
    // found.
    [[nodiscard]] bool finish(std::string& out);

    // The title as reported last (see LinkSink::foundTitle).
    const std::string& title() const { return m_titleText; }
    const std::string& failure() const { return m_failure; }

private:
    enum class State : uint8_t { Text, Tag, ImportUrl };

    void scan(std::string_view block, std::string& out);
    const char* scanTextRun(const char* p, const char* end, std::string& out);
    const char* scanTagRun(const char* p, const char* end, std::string& out);
    const char* scanImportRun(const char* p, const char* end, std::string& out);
    void step(char byte, std::string& out);
    void textByte(char byte, bool lineFeedFirst, std::string& out);
    void advanceImportMatcher(char byte);
    void endTag(std::string& out);
    void endImportUrl(std::string& out);
    void abandonTag(std::string& out);
    void abandonImportUrl(std::string& out);
    void appendScript(std::string_view text);
    void appendTitle(std::string_view text);
    void reportTitle();
    void noteMetaCharset();
    void noteByteOrderMark(std::string_view block);
    std::string_view charset() const;
    void scanStyleText(std::string_view text, std::string& out);
    void endStyle(std::string& out);

    LinkSink& m_sink;
    HtmlTagProcessor m_tagProcessor;
    HtmlScanOptions m_options;
    bool m_stopAt[256] = {}; // bytes that end a run of plain text
    State m_state = State::Text;
    std::string m_tag;
    bool m_inTitle = false;
    bool m_titleChanged = false;
    bool m_titleRead = false; // the first title element has closed
    std::string_view m_nextTitleMarker = "title";
    std::string m_title;     // its bytes as found, blanks kept, other control bytes left out
    std::string m_titleText; // as reported
    std::string m_declaredCharset;
    std::string m_metaCharset;  // of the first meta element that names one
    std::size_t m_headSeen = 0; // bytes of the page looked at for a byte order mark
    bool m_markMatches = true;
    bool m_byteOrderMark = false;
    bool m_inScript = false;
    std::string m_script;
    // The style-sheet scanner of the <style> element being read (modern pages only).
    std::optional<CssScanner> m_style;
    // A "<" that ended the last block inside style text: the next byte tells whether it
    // opens a tag.
    bool m_styleLessThan = false;
    uint8_t m_importMatched = 0; // letters of "@import" seen so far
    char m_importOpen = 0;
    char m_importClose = 0;
    std::string m_importUrl;
    bool m_previousCr = false; // only kept while line ends are mended
    std::string m_scratch;
    bool m_failed = false;
    std::string m_failure;
};

} // namespace vorrabine
