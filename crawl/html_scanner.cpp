/*
 * Scans a page block by block, copying it to out while handing the links it finds to the sink. Tag
 * text goes to the tag processor and @import URLs go to the sink, with any replacement written in
 * place. JavaScript bodies go to the script URL search, a style element's text goes to a CSS
 * scanner of its own, and the first title goes to the sink. A three-state machine (Text, Tag,
 * ImportUrl) carries over block boundaries together with the pending tag, import URL, script text
 * and a held "<" or CR, so the output does not depend on where blocks were cut. scan() copies runs
 * of plain bytes in bulk and sends the rest through step(); finish() flushes what is pending after
 * the last block.
 */
#include "crawl/html_scanner.h"

#include "crawl/scan_guard.h"

#include "crawl/found_value.h"
#include "crawl/html_attribute.h"
#include "crawl/link_sink.h"
#include "crawl/page_text.h"
#include "crawl/scan_ascii.h"
#include "crawl/script_urls.h"
#include "crawl/tag_attributes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace vorrabine {
namespace {

// Matched one lowered byte at a time by advanceImportMatcher; m_importMatched counts the bytes
// matched so far.
constexpr std::string_view ImportWord = "@import";

// The type texts browsers run as scripts, besides no type at all.
constexpr std::array<std::string_view, 12> JavaScriptTypes{"module",
                                                           "text/javascript",
                                                           "application/javascript",
                                                           "text/ecmascript",
                                                           "application/ecmascript",
                                                           "application/x-javascript",
                                                           "application/x-ecmascript",
                                                           "text/x-javascript",
                                                           "text/x-ecmascript",
                                                           "text/javascript1.5",
                                                           "text/jscript",
                                                           "text/livescript"};

// A script browsers run: no type (or an empty one) and no language other than
// JavaScript, or one of the JavaScript types (parameters after ";" aside).
bool isModernJavaScriptTag(std::string_view tagText, std::string& lower)
{
    // lower is the caller's scratch string, refilled so that findAttributeValue gets a lowered
    // copy of the same length.
    scan_ascii::assignLower(lower, tagText);
    const auto type = findAttributeValue(tagText, lower, "type");
    if (type) {
        // A type decides alone: `text/javascript; charset=utf-8` trims to "text/javascript" and
        // counts; type="" is found as no type, since empty values count as none, and the language
        // then decides.
        const std::string_view value = scan_ascii::trimmed(type->value.substr(0, type->value.find(';')));
        return std::any_of(JavaScriptTypes.begin(), JavaScriptTypes.end(),
                           [value](std::string_view known) { return scan_ascii::equalsIgnoreCase(value, known); });
    }
    const auto language = findAttributeValue(tagText, lower, "language");
    // With no type, a missing language or one beginning with javascript, ecmascript or jscript
    // ("JavaScript1.2") makes a script.
    return !language || scan_ascii::startsWithIgnoreCase(language->value, "javascript")
        || scan_ascii::startsWithIgnoreCase(language->value, "ecmascript")
        || scan_ascii::startsWithIgnoreCase(language->value, "jscript");
}

bool isJavaScriptTag(std::string_view tagText, std::string& lower)
{
    scan_ascii::assignLower(lower, tagText);
    // The older rule: only language exactly "javascript" or type exactly "text/javascript", case
    // aside, so a tag with neither attribute is no script here.
    const auto language = findAttributeValue(tagText, lower, "language");
    if (language && scan_ascii::equalsIgnoreCase(language->value, "javascript"))
        return true;
    const auto type = findAttributeValue(tagText, lower, "type");
    return type && scan_ascii::equalsIgnoreCase(type->value, "text/javascript");
}

} // namespace

HtmlScanner::HtmlScanner(LinkSink& sink, HtmlScanOptions options)
    : m_sink(sink), m_tagProcessor(sink, options.modern), m_options(options)
{
    // Bytes that end a bulk text run: "<" opens a tag, "@" may start @import, and a CR must be
    // followed up; a lone CR becomes CR LF, so "a\rb" is written "a\r\nb".
    m_stopAt[static_cast<unsigned char>('<')] = true;
    m_stopAt[static_cast<unsigned char>('@')] = true;
    if (!m_options.keepLineEnds)
        m_stopAt[static_cast<unsigned char>('\r')] = true;
}

void HtmlScanner::setDeclaredCharset(std::string_view charset)
{
    m_declaredCharset = charset;
    // The charset decides how the title bytes are read, so a title already collected is reported
    // again.
    m_titleChanged = m_titleChanged || !m_title.empty();
}

bool HtmlScanner::scanBlock(std::string_view block, std::string& out)
{
    return GuardedScanStep(m_failed, m_failure, [&] {
        noteByteOrderMark(block);
        out.reserve(out.size() + block.size() + block.size() / 2);
        scan(block, out);
        // Reported after each block when it changed, so the sink may see the title grow over
        // several calls.
        reportTitle();
    });
}

bool HtmlScanner::finish(std::string& out)
{
    return GuardedScanStep(m_failed, m_failure, [&] {
        // An @import URL cut off by the end of the page is written back as it was read.
        if (m_state == State::ImportUrl)
            abandonImportUrl(out);
        if (m_style) {
            // A "<" held at the end of style text had no "/" after it, so it is style text.
            if (m_styleLessThan)
                scanStyleText("<", out);
            endStyle(out);
        }
        // A tag left open by the end of the page is kept as it stands.
        if (m_state == State::Tag && !m_options.stripHtmlTags)
            out.append(1, '<').append(m_tag);
        m_state = State::Text;
        m_tag.clear();
        reportTitle();
    });
}

void HtmlScanner::scan(std::string_view block, std::string& out)
{
    const char* p = block.data();
    const char* const end = p + block.size();
    while (p < end) {
        // Runs of bytes that change nothing but the copy go in bulk; every other byte goes
        // through step(), which does everything a byte can do.
        if (m_style && m_state == State::Text) {
            // Style text goes to its own scanner up to the next "</", whatever it holds: the
            // "<!--" that old pages put around their style sheets is style text too.
            if (m_styleLessThan) {
                // The byte after a held "<": "/" sends the "<" through step() as a tag start, with
                // the "/" handled on the next pass; anything else makes the "<" style text.
                m_styleLessThan = false;
                if (*p == '/')
                    step('<', out);
                else
                    scanStyleText("<", out);
                continue;
            }
            // q marks where style text stops: at "</", or at a "<" ending the block, held because
            // the next byte is unknown; a "<" without "/" is included and the search goes on after
            // it.
            const auto* q = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
            if (!q) {
                q = end;
            } else if (q + 1 == end) {
                scanStyleText(std::string_view(p, static_cast<std::size_t>(q - p)), out);
                m_styleLessThan = true;
                p = end;
                continue;
            } else if (q[1] != '/') {
                ++q;
            }
            // q == p means the text begins with "</", which falls through to step() and opens a
            // tag.
            if (q != p) {
                scanStyleText(std::string_view(p, static_cast<std::size_t>(q - p)), out);
                p = q;
                continue;
            }
        }
        // The byte after a CR goes through step() so that the line feed is decided.
        if (!m_previousCr) {
            const char* next = p;
            // While @import is partly matched, text goes byte by byte so that the matcher sees
            // each one.
            if (m_state == State::Text && m_importMatched == 0)
                next = scanTextRun(p, end, out);
            else if (m_state == State::Tag)
                next = scanTagRun(p, end, out);
            else if (m_state == State::ImportUrl)
                next = scanImportRun(p, end, out);
            if (next != p) {
                p = next;
                continue;
            }
        }
        step(*p++, out);
    }
}

const char* HtmlScanner::scanTextRun(const char* p, const char* end, std::string& out)
{
    const char* q = p;
    while (q < end && !m_stopAt[static_cast<unsigned char>(*q)])
        ++q;
    if (q == p)
        return p;
    const std::string_view run(p, static_cast<std::size_t>(q - p));
    out.append(run);
    if (m_inScript)
        appendScript(run);
    if (m_inTitle)
        appendTitle(run);
    return q;
}

const char* HtmlScanner::scanTagRun(const char* p, const char* end, std::string& out)
{
    const char* q = nullptr;
    if (m_options.keepLineEnds) {
        q = static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
        if (!q)
            q = end;
    } else {
        q = p;
        while (q < end && *q != '>' && *q != '\r')
            ++q;
    }
    if (q == p)
        return p;
    // The cap falls on the same byte however the page was cut into blocks.
    q = p + std::min<std::size_t>(static_cast<std::size_t>(q - p), MaxTagText + 1 - m_tag.size());
    m_tag.append(p, q);
    // Past MaxTagText with no ">": abandonTag writes it out as text and scanning goes on in Text
    // state.
    if (m_tag.size() > MaxTagText)
        abandonTag(out);
    return q;
}

const char* HtmlScanner::scanImportRun(const char* p, const char* end, std::string& out)
{
    const char* q = p;
    // The closing delimiter and a CR are left for step().
    while (q < end && *q != m_importClose && *q != '\r')
        ++q;
    if (q == p)
        return p;
    q = p + std::min<std::size_t>(static_cast<std::size_t>(q - p), MaxImportUrl + 1 - m_importUrl.size());
    m_importUrl.append(p, q);
    if (m_importUrl.size() > MaxImportUrl)
        abandonImportUrl(out);
    return q;
}

void HtmlScanner::step(char byte, std::string& out)
{
    // The previous byte was a CR without LF, so a "\n" goes before this byte, in the tag text or
    // the output.
    const bool lineFeedFirst = m_previousCr && byte != '\n';
    m_previousCr = !m_options.keepLineEnds && byte == '\r';

    switch (m_state) {
    case State::ImportUrl:
        if (byte != m_importClose) {
            m_importUrl += byte;
            if (m_importUrl.size() > MaxImportUrl)
                abandonImportUrl(out);
            return;
        }
        endImportUrl(out);
        textByte(byte, lineFeedFirst, out); // the closing delimiter is plain text
        return;
    case State::Tag:
        // The ">" is written by endTag with the tag, not here.
        if (byte == '>') {
            m_state = State::Text;
            endTag(out);
            return;
        }
        if (lineFeedFirst)
            m_tag += '\n';
        m_tag += byte;
        if (m_tag.size() > MaxTagText)
            abandonTag(out);
        return;
    case State::Text:
        // After "@import", with blanks allowed between, a '"' or "(" opens the URL; the opening
        // byte is kept in m_importOpen and written later by endImportUrl.
        if (m_importMatched == ImportWord.size() && (byte == '"' || byte == '(')) {
            m_state = State::ImportUrl;
            m_importOpen = byte;
            // A parenthesis is closed by its partner: waiting for a second "(" would take
            // the rest of the text for the URL.
            m_importClose = byte == '(' ? ')' : byte;
            m_importUrl.clear();
            m_importMatched = 0;
            return;
        }
        // "<" always opens a tag and drops a partial @import match.
        if (byte == '<') {
            m_importMatched = 0;
            m_state = State::Tag;
            m_tag.clear();
            return;
        }
        textByte(byte, lineFeedFirst, out);
        return;
    }
}

void HtmlScanner::textByte(char byte, bool lineFeedFirst, std::string& out)
{
    advanceImportMatcher(byte);
    if (lineFeedFirst)
        out += '\n';
    out += byte;
    if (m_inScript)
        appendScript(std::string_view(&byte, 1));
    if (m_inTitle)
        appendTitle(std::string_view(&byte, 1));
}

void HtmlScanner::advanceImportMatcher(char byte)
{
    // Blanks keep the count, so "@ import" matches; any other mismatch restarts at 1 for "@", else
    // 0.
    if (m_importMatched < ImportWord.size() && scan_ascii::lower(byte) == ImportWord[m_importMatched])
        ++m_importMatched;
    else if (!scan_ascii::isSpace(byte))
        m_importMatched = byte == '@' ? 1 : 0;
}

void HtmlScanner::endTag(std::string& out)
{
    // A style element ends only at a tag beginning "/style" while a CSS scanner is open; that
    // scanner's output is flushed before the tag is written.
    if (m_style && scan_ascii::startsWithIgnoreCase(m_tag, "/style"))
        endStyle(out);
    if (scan_ascii::startsWithIgnoreCase(m_tag, "script")) {
        if (m_options.modern ? isModernJavaScriptTag(m_tag, m_scratch) : isJavaScriptTag(m_tag, m_scratch))
            m_inScript = true;
    } else if (scan_ascii::startsWithIgnoreCase(m_tag, "/script")) {
        // The script text gathered since the last full piece is searched when the script closes.
        if (!m_script.empty())
            scanScriptUrls(m_script, m_sink, m_scratch);
        m_script.clear();
        m_inScript = false;
    }

    m_tagProcessor.process(m_tag);

    if (!m_options.stripHtmlTags) {
        out += '<';
        out += m_tag;
        out += '>';
    }
    // Only in modern mode and outside a script, for a tag named exactly "style" (no visible sixth
    // byte), so `<stylesheet>` starts nothing; the scanner starts after the tag is written.
    if (m_options.modern && !m_style && !m_inScript && scan_ascii::startsWithIgnoreCase(m_tag, "style")
        && (m_tag.size() == 5 || !scan_ascii::isVisible(m_tag[5]))) {
        m_style.emplace(m_sink, CssScanOptions{m_options.keepLineEnds, true});
        m_importMatched = 0;
    }

    // Only the first meta charset is kept; the name must be exactly "meta", followed by "/", an
    // HTML space or nothing.
    if (m_metaCharset.empty() && scan_ascii::startsWithIgnoreCase(m_tag, "meta")
        && (m_tag.size() == 4 || m_tag[4] == '/' || scan_ascii::isHtmlSpace(m_tag[4])))
        noteMetaCharset();
    // The first title element is the page's, as in a browser; later ones (an SVG picture's
    // <title>) are not.
    if (!m_titleRead && scan_ascii::equalsIgnoreCase(m_tag, m_nextTitleMarker)) {
        m_inTitle = !m_inTitle;
        m_nextTitleMarker = m_inTitle ? "/title" : "title";
        if (!m_inTitle) {
            m_titleRead = true;
            m_titleChanged = true;
        }
    }
    m_tag.clear();
}

void HtmlScanner::noteMetaCharset()
{
    std::vector<TagAttribute> attributes;
    ReadTagAttributes(m_tag, attributes);
    std::string charset;
    if (const TagAttribute* found = FindTagAttribute(attributes, "charset")) {
        // A charset attribute goes through the Content-Type parser with "charset=" put before it;
        // http-equiv content-type counts only when no charset attribute is found.
        charset = CharsetOfContentType("charset=" + std::string(found->value.value));
    } else if (const TagAttribute* equiv = FindTagAttribute(attributes, "http-equiv");
               equiv && scan_ascii::equalsIgnoreCase(equiv->value.value, "content-type")) {
        if (const TagAttribute* content = FindTagAttribute(attributes, "content"))
            charset = CharsetOfContentType(content->value.value);
    }
    if (charset.empty())
        return;
    m_metaCharset = std::move(charset);
    m_titleChanged = m_titleChanged || !m_title.empty();
}

void HtmlScanner::noteByteOrderMark(std::string_view block)
{
    static constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
    // The UTF-8 mark is matched across blocks: m_headSeen counts the page's first bytes checked
    // (up to 3) and m_markMatches stays true while they agree, so a mark split 1 + 2 over two
    // blocks is still found.
    if (m_headSeen >= Utf8Mark.size() || block.empty())
        return;
    const std::size_t taken = std::min(block.size(), Utf8Mark.size() - m_headSeen);
    m_markMatches = m_markMatches && block.substr(0, taken) == Utf8Mark.substr(m_headSeen, taken);
    m_headSeen += taken;
    if (m_headSeen == Utf8Mark.size() && m_markMatches) {
        m_byteOrderMark = true;
        m_titleChanged = m_titleChanged || !m_title.empty();
    }
}

std::string_view HtmlScanner::charset() const
{
    // As browsers choose: a byte order mark, the server's Content-Type, the page's meta element.
    if (m_byteOrderMark)
        return "utf-8";
    if (!m_declaredCharset.empty())
        return m_declaredCharset;
    return m_metaCharset;
}

void HtmlScanner::endImportUrl(std::string& out)
{
    m_state = State::Text;
    // The opening delimiter goes out first; step() writes the closing one afterwards as text.
    out += m_importOpen;
    // Inside parentheses the URL may stand in quotes; those stay around the new reference.
    UrlInText inText{m_importUrl, 0, m_importUrl.size()};
    // With '"' all the gathered text is the URL; with "(" blanks and a quote pair stay around the
    // replacement, so `( 'a.css' )` keeps " '" and "' ".
    if (m_importOpen == '(')
        inText = unquoteUrl(m_importUrl);
    std::optional<std::string> replacement = rewriteFoundValue(m_sink, inText.url, FoundLinkFlags::None);
    if (!replacement) {
        out += m_importUrl;
        return;
    }
    std::string_view written = *replacement;
    // A leading "/" in the replacement is dropped: "/css/a.css" is written "css/a.css".
    if (!written.empty() && written.front() == '/')
        written.remove_prefix(1);
    const std::string_view url = m_importUrl;
    out.append(url.substr(0, inText.start));
    out.append(written);
    out.append(url.substr(inText.end));
}

void HtmlScanner::abandonTag(std::string& out)
{
    // No ">" for this long: it was never a tag, so it goes out as the text it is.
    m_state = State::Text;
    out += '<';
    out += m_tag;
    m_tag.clear();
}

void HtmlScanner::abandonImportUrl(std::string& out)
{
    m_state = State::Text;
    out += m_importOpen;
    out += m_importUrl;
    m_importUrl.clear();
}

void HtmlScanner::appendScript(std::string_view text)
{
    // Searched in pieces of exactly the cap, so that the URLs found do not depend on
    // where the blocks were cut.
    while (!text.empty()) {
        // taken never exceeds the room left, so m_script reaches exactly MaxScriptText before each
        // search and is then emptied.
        const std::size_t taken = std::min(text.size(), MaxScriptText - m_script.size());
        m_script.append(text.substr(0, taken));
        text.remove_prefix(taken);
        if (m_script.size() == MaxScriptText) {
            scanScriptUrls(m_script, m_sink, m_scratch);
            m_script.clear();
        }
    }
}

void HtmlScanner::appendTitle(std::string_view text)
{
    for (const char byte : text) {
        // Bytes past MaxTitle are dropped; of the control bytes only tab, LF, CR and FF are kept,
        // and the rest are skipped without ending the title.
        if (m_title.size() >= MaxTitle)
            return;
        if (scan_ascii::isPrintable(byte) || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f') {
            m_title += byte;
            m_titleChanged = true;
        }
    }
}

void HtmlScanner::scanStyleText(std::string_view text, std::string& out)
{
    // A CSS scanner failure is thrown with that scanner's failure text, out of the enclosing scan
    // step.
    if (!m_style->scanBlock(text, out))
        throw std::runtime_error(m_style->failure());
}

void HtmlScanner::endStyle(std::string& out)
{
    // The failure text is copied before reset() destroys the scanner; the scanner is gone even
    // when finishing failed.
    const bool finished = m_style->finish(out);
    const std::string failure = m_style->failure();
    m_style.reset();
    if (!finished)
        throw std::runtime_error(failure);
}

void HtmlScanner::reportTitle()
{
    if (!m_titleChanged)
        return;
    m_titleChanged = false;
    // Rebuilt from the raw bytes with the current charset each time, so a later meta element or
    // byte order mark changes the text sent.
    m_titleText = TitleText(m_title, charset());
    m_sink.foundTitle(m_titleText);
}

} // namespace vorrabine
