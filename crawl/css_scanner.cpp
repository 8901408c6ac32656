#include "crawl/css_scanner.h"

#include "crawl/scan_guard.h"

#include "crawl/found_value.h"
#include "crawl/html_attribute.h"
#include "crawl/link_sink.h"
#include "crawl/scan_ascii.h"

#include <algorithm>
#include <exception>

namespace vorrabine {
namespace {

constexpr std::string_view UrlWord = "url";
constexpr std::string_view ImportWord = "@import";
constexpr std::string_view ImageSetWord = "image-set";

// One more byte of a word matched case-insensitively; a wrong byte starts again, counting
// itself when it is the word's first letter. Blanks keep the place when blanksKeep is set.
void advance(uint8_t& matched, std::string_view word, char byte, bool blanksKeep)
{
    if (matched < word.size() && scan_ascii::lower(byte) == word[matched])
        ++matched;
    else if (!(blanksKeep && scan_ascii::isSpace(byte)))
        matched = scan_ascii::lower(byte) == word.front() ? 1 : 0;
}

// The letters of "image-set" that the end of a run of text matches, as the word matcher
// would have counted them over the run: the word holds one "i", so only the last "i" of
// the run's last letters can begin it.
uint8_t imageSetMatchedAtEnd(std::string_view run)
{
    const std::size_t window = std::min(run.size(), ImageSetWord.size());
    const std::string_view tail = run.substr(run.size() - window);
    const std::size_t start = tail.find_last_of("iI");
    if (start == std::string_view::npos)
        return 0;
    const std::string_view begun = tail.substr(start);
    return scan_ascii::equalsIgnoreCase(begun, ImageSetWord.substr(0, begun.size()))
        ? static_cast<uint8_t>(begun.size())
        : 0;
}

} // namespace

CssScanner::CssScanner(LinkSink& sink, CssScanOptions options) : m_sink(sink), m_options(options)
{
    // With no word begun, no @import pending and outside image-set(...), only these bytes
    // can change anything but the copy: the first letters of "url" and "@import" and the
    // "(" that opens a reference. "image-set" is looked for in the run itself (see scan).
    for (const char byte : {'u', 'U', '@', '('})
        m_stopAt[static_cast<unsigned char>(byte)] = true;
    if (!m_options.keepLineEnds)
        m_stopAt[static_cast<unsigned char>('\r')] = true;
}

bool CssScanner::scanBlock(std::string_view block, std::string& out)
{
    return GuardedScanStep(m_failed, m_failure, [&] {
        out.reserve(out.size() + block.size() + block.size() / 2);
        scan(block, out);
    });
}

bool CssScanner::finish(std::string& out)
{
    return GuardedScanStep(m_failed, m_failure, [&] {
        if (m_state != State::Text)
            abandonUrl(out);
    });
}

void CssScanner::scan(std::string_view block, std::string& out)
{
    const char* p = block.data();
    const char* const end = p + block.size();
    while (p < end) {
        if (m_state == State::Text && m_urlMatched == 0 && !m_armed && m_importMatched == 0 && m_imageSetMatched == 0
            && m_imageSetDepth == 0 && !m_importPending && !m_previousCr) {
            const char* q = p;
            while (q < end && !m_stopAt[static_cast<unsigned char>(*q)])
                ++q;
            if (q != p) {
                const std::string_view run(p, static_cast<std::size_t>(q - p));
                out.append(run);
                m_afterName = scan_ascii::isCssNameByte(run.back());
                // The other bytes that end a run are in no word, so they would reset the count.
                if (m_options.modern && (q == end || *q == '('))
                    m_imageSetMatched = imageSetMatchedAtEnd(run);
                p = q;
                continue;
            }
        }
        const char byte = *p++;
        if (m_state != State::Text) {
            if (byte == m_close) {
                endUrl(out);
                if (m_open != '(')
                    textByte(byte, out); // a closing quote is plain text, as the opening one was
                continue;
            }
            m_urlText += byte;
            if (m_urlText.size() > MaxUrlText)
                abandonUrl(out);
            continue;
        }
        if (m_armed && byte == '(') {
            m_state = State::Url;
            m_importName = m_importPending;
            m_open = '(';
            m_close = ')';
            m_urlText.clear();
            continue;
        }
        if (m_importMatched == ImportWord.size() && (byte == '"' || byte == '\'')) {
            m_importMatched = 0;
            startQuotedName(byte, out);
            continue;
        }
        if (m_options.modern) {
            if (m_imageSetMatched == ImageSetWord.size() && byte == '(') {
                m_imageSetDepth = 1;
            } else if (m_imageSetDepth > 0) {
                if (byte == '(') {
                    ++m_imageSetDepth;
                } else if (byte == ')') {
                    --m_imageSetDepth;
                } else if (m_imageSetDepth == 1 && (byte == '"' || byte == '\'')) {
                    startQuotedName(byte, out);
                    continue;
                }
            }
        }
        textByte(byte, out);
    }
}

void CssScanner::startQuotedName(char quote, std::string& out)
{
    textByte(quote, out);
    m_state = State::QuotedName;
    m_importName = m_importPending;
    m_open = quote;
    m_close = quote;
    m_urlText.clear();
}

void CssScanner::textByte(char byte, std::string& out)
{
    // "url" opens a reference only as the function token "url(": a name of its own, "("
    // right after it. The byte after "url" was no "(" (scan opens the reference then).
    m_armed = false;
    if (m_urlMatched > 0 && scan_ascii::lower(byte) == UrlWord[m_urlMatched])
        ++m_urlMatched;
    else
        m_urlMatched = scan_ascii::lower(byte) == UrlWord.front() && !m_afterName ? 1 : 0;
    if (m_urlMatched == UrlWord.size()) {
        m_armed = true;
        m_urlMatched = 0;
    }
    m_afterName = scan_ascii::isCssNameByte(byte);
    advance(m_importMatched, ImportWord, byte, true);
    if (m_importMatched == ImportWord.size())
        m_importPending = true;
    else if (byte == ';' || byte == '{' || byte == '}')
        m_importPending = false;
    if (m_options.modern)
        advance(m_imageSetMatched, ImageSetWord, byte, false);

    if (!m_options.keepLineEnds) {
        if (m_previousCr && byte != '\n')
            out += '\n';
        m_previousCr = byte == '\r';
    }
    out += byte;
}

void CssScanner::endUrl(std::string& out)
{
    const bool inParentheses = m_open == '(';
    m_state = State::Text;
    m_importPending = false;
    m_previousCr = false;
    if (inParentheses) {
        m_armed = false;
        out += '(';
    }
    const UrlInText inText = inParentheses ? unquoteUrl(m_urlText) : UrlInText{m_urlText, 0, m_urlText.size()};
    uint32_t flags = FoundLinkFlags::None;
    if (m_options.modern)
        flags = FoundLinkFlags::Embedded | (m_importName ? FoundLinkFlags::StyleSheet : 0);
    std::optional<std::string> replacement = rewriteFoundValue(m_sink, inText.url, flags);
    if (!replacement) {
        out += m_urlText;
    } else {
        // A changed reference never starts at the root of the disk.
        std::string_view written = *replacement;
        if (!written.empty() && written.front() == '/')
            written.remove_prefix(1);
        const std::string_view text = m_urlText;
        out.append(text.substr(0, inText.start));
        out.append(written);
        out.append(text.substr(inText.end));
    }
    if (inParentheses)
        out += ')';
    m_afterName = false;
}

void CssScanner::abandonUrl(std::string& out)
{
    if (m_open == '(') {
        m_armed = false;
        out += '(';
    }
    m_state = State::Text;
    m_importPending = false;
    out += m_urlText;
    m_afterName = !m_urlText.empty() && scan_ascii::isCssNameByte(m_urlText.back());
    m_urlText.clear();
}

} // namespace vorrabine
