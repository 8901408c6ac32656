/*
 * Turns sitemap bytes into page and sitemap URLs. ParseSitemap drops a UTF-8 byte order mark and
 * picks parseXml when the text begins with '<', else parseText; parseXml scans tag by tag, noting
 * whether it is inside a url or sitemap element, and reads loc and lastmod through elementText and
 * decodeText. ParseSitemapDate turns lastmod into a file time, and LooksGzipped and InflateGzip
 * unpack gzip bodies for the fetcher under a byte limit.
 */
#include "crawl/sitemap_parse.h"

#include "crawl/scan_ascii.h"
#include "output/text_encoding.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>

namespace vorrabine {
namespace {

using scan_ascii::equalsIgnoreCase;
using scan_ascii::trimmed;

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool isWebUrl(std::string_view url)
{
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

// Element text with XML's five named references and numeric ones decoded; an unknown
// reference stays as written.
std::string decodeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        out.append(text.substr(0, amp));
        if (amp == std::string_view::npos)
            break;
        text.remove_prefix(amp);
        const std::size_t semi = text.find(';');
        // A reference name is taken only when the semicolon lies within 12 characters of the
        // ampersand; otherwise the name is empty and the ampersand is copied. For "&amp;x" semi is
        // 4 and the name is "amp".
        const std::string_view name = semi > 12 ? std::string_view{} : text.substr(1, semi - 1);
        static constexpr std::pair<std::string_view, char> Named[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        bool decoded = false;
        for (const auto& [entity, c] : Named)
            if (name == entity) {
                out += c;
                decoded = true;
            }
        // Numeric references take decimal ("&#38;") or hex ("&#x26;") digits, all of which must
        // parse.
        if (!decoded && name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            unsigned long code = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (error == std::errc{} && end == digits.data() + digits.size() && !digits.empty()) {
                // No NUL in a URL: it would cut the text short.
                AppendUtf8(out, code == 0 || code > 0x10FFFF ? 0xFFFD : static_cast<char32_t>(code));
                decoded = true;
            }
        }
        if (decoded) {
            text.remove_prefix(semi + 1);
        } else {
            out += '&';
            text.remove_prefix(1);
        }
    }
    return out;
}

// The text of an element that starts at text: plain characters and CDATA sections, up
// to the next tag.
std::string elementText(std::string_view text)
{
    std::string raw;
    while (!text.empty()) {
        // CDATA content is taken raw, without reference decoding; an unclosed section runs to the
        // end.
        if (text.substr(0, 9) == "<![CDATA[") {
            const std::size_t end = text.find("]]>", 9);
            const std::string_view data =
                text.substr(9, end == std::string_view::npos ? std::string_view::npos : end - 9);
            raw.append(data);
            if (end == std::string_view::npos)
                break;
            text.remove_prefix(end + 3);
            continue;
        }
        const std::size_t tag = text.find('<');
        // Plain text ends the element at the next '<', so a CDATA section after plain text is not
        // included.
        raw += decodeText(text.substr(0, tag));
        break;
    }
    return std::string(trimmed(raw));
}

SitemapContent parseText(std::string_view text)
{
    SitemapContent content;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!isWebUrl(line))
            continue;
        // Checked before adding, so at most MaxSitemapUrls pages are kept and cut marks one more.
        if (content.pages.size() == MaxSitemapUrls) {
            content.cut = true;
            break;
        }
        content.pages.push_back({std::string(line), std::nullopt});
    }
    return content;
}

SitemapContent parseXml(std::string_view text)
{
    enum class Inside { Nothing, Url, Sitemap };
    SitemapContent content;
    Inside inside = Inside::Nothing;
    std::string loc;
    std::optional<FileTime> lastModified;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        // Comments and CDATA are skipped whole so a '<' inside them is not read as a tag; an
        // unclosed one ends parsing.
        if (rest.substr(0, 4) == "<!--") {
            const std::size_t end = text.find("-->", at + 4);
            if (end == std::string_view::npos)
                break;
            at = end + 3;
            continue;
        }
        if (rest.substr(0, 9) == "<![CDATA[") {
            const std::size_t end = text.find("]]>", at + 9);
            if (end == std::string_view::npos)
                break;
            at = end + 3;
            continue;
        }
        const std::size_t close = text.find('>', at);
        if (close == std::string_view::npos)
            break;
        std::string_view tag = text.substr(at + 1, close - at - 1);
        at = close + 1;
        const bool ending = !tag.empty() && tag.front() == '/';
        if (ending)
            tag.remove_prefix(1);
        // Declarations and processing instructions such as <?xml ...?> carry no data.
        if (!tag.empty() && (tag.front() == '?' || tag.front() == '!'))
            continue;
        // The name is cut at whitespace or '/' and any namespace prefix dropped: "<sm:loc>" gives
        // "loc".
        std::string_view name = tag.substr(0, std::min(tag.find_first_of(" \t\r\n/"), tag.size()));
        if (const std::size_t colon = name.find(':'); colon != std::string_view::npos)
            name.remove_prefix(colon + 1);
        const bool empty = !tag.empty() && tag.back() == '/';

        if (equalsIgnoreCase(name, "url") || equalsIgnoreCase(name, "sitemap")) {
            // An opening url or sitemap clears loc and the date, so an earlier entry's values
            // never carry over.
            if (!ending && !empty) {
                inside = equalsIgnoreCase(name, "url") ? Inside::Url : Inside::Sitemap;
                loc.clear();
                lastModified.reset();
                continue;
            }
            // An entry is kept only at its closing tag once a web URL was read; a self-closing or
            // stray tag just resets the state.
            if (ending && inside != Inside::Nothing && isWebUrl(loc)) {
                // Pages and sitemaps share one limit of MaxSitemapUrls per file.
                if (content.pages.size() + content.sitemaps.size() == MaxSitemapUrls) {
                    content.cut = true;
                    break;
                }
                if (inside == Inside::Url)
                    content.pages.push_back({loc, lastModified});
                else
                    content.sitemaps.push_back(loc);
            }
            inside = Inside::Nothing;
        } else if (inside != Inside::Nothing && !ending && !empty) {
            // The text is read from just after the opening tag; a second loc in one entry replaces
            // the first.
            if (equalsIgnoreCase(name, "loc"))
                loc = elementText(text.substr(at));
            else if (equalsIgnoreCase(name, "lastmod"))
                lastModified = ParseSitemapDate(elementText(text.substr(at)));
        }
    }
    return content;
}

// Reads a run of exactly count digits.
bool digits(std::string_view& text, std::size_t count, int& value)
{
    // On failure the text is not advanced.
    if (text.size() < count)
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(count);
    return true;
}

constexpr int MinSitemapYear = 1700;
constexpr int MaxSitemapYear = 2200;

bool expect(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

SitemapContent ParseSitemap(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Only the first 64 bytes, trimmed, decide the format, so XML behind more leading space is
    // read as text.
    const std::string_view start = trimmed(text.substr(0, 64));
    return !start.empty() && start.front() == '<' ? parseXml(text) : parseText(text);
}

std::vector<std::string> SitemapLinesOf(std::string_view robotsBody)
{
    std::vector<std::string> urls;
    while (!robotsBody.empty()) {
        // Lines end at '\r' or '\n', so a CRLF file yields empty lines between, which are skipped.
        const std::size_t end = robotsBody.find_first_of("\r\n");
        std::string_view line = robotsBody.substr(0, end);
        robotsBody = end == std::string_view::npos ? std::string_view{} : robotsBody.substr(end + 1);
        line = trimmed(line.substr(0, line.find('#')));
        if (!startsWithNoCase(line, "sitemap"))
            continue;
        line = trimmed(line.substr(7));
        if (line.empty() || line.front() != ':')
            continue;
        line = trimmed(line.substr(1));
        if (isWebUrl(line))
            urls.emplace_back(line);
    }
    return urls;
}

std::optional<FileTime> ParseSitemapDate(std::string_view text)
{
    text = trimmed(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The date is required; time, seconds and fraction are optional, but a time must end in Z or
    // an offset.
    if (!digits(text, 4, year) || !expect(text, '-') || !digits(text, 2, month) || !expect(text, '-')
        || !digits(text, 2, day))
        return std::nullopt;
    int offsetMinutes = 0;
    if (!text.empty()) {
        if (!expect(text, 'T') || !digits(text, 2, hour) || !expect(text, ':') || !digits(text, 2, minute))
            return std::nullopt;
        if (expect(text, ':')) {
            if (!digits(text, 2, second))
                return std::nullopt;
            if (expect(text, '.')) {
                int fraction = 0;
                if (!digits(text, 1, fraction))
                    return std::nullopt;
                // Digits past the first are skipped: the fraction never changes the result.
                while (!text.empty() && text.front() >= '0' && text.front() <= '9')
                    text.remove_prefix(1);
            }
        }
        if (expect(text, 'Z')) {
            // UTC
        } else if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            const int sign = text.front() == '-' ? -1 : 1;
            text.remove_prefix(1);
            int offsetHours = 0, offsetRest = 0;
            if (!digits(text, 2, offsetHours) || !expect(text, ':') || !digits(text, 2, offsetRest) || offsetHours > 23
                || offsetRest > 59)
                return std::nullopt;
            // For "+01:00" offsetMinutes is 60, and subtracting it turns 10:15+01:00 into 09:15
            // UTC.
            offsetMinutes = sign * (offsetHours * 60 + offsetRest);
        } else {
            return std::nullopt;
        }
        if (!text.empty())
            return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // date.ok() rejects days such as 2023-02-29; second 60 admits a leap second, which rolls into
    // the next minute.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60 || year < MinSitemapYear)
        return std::nullopt;
    // A file time counts nanoseconds and ends in 2262: a later date is "changed since".
    if (year > MaxSitemapYear)
        return FileTime::max();
    const auto when = std::chrono::sys_days{date} + std::chrono::hours{hour}
        + std::chrono::minutes{minute - offsetMinutes} + std::chrono::seconds{second};
    return std::chrono::time_point_cast<FileTime::duration>(when);
}

bool LooksGzipped(std::string_view bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F
        && static_cast<unsigned char>(bytes[1]) == 0x8B;
}

std::optional<std::string> InflateGzip(std::string_view bytes, std::size_t limit)
{
    z_stream stream{};
    // 16 + MAX_WBITS: a gzip wrapper, not zlib's own.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    std::string out;
    char block[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    // The input length is capped at UINT32_MAX for zlib's counter.
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
    bool good = true;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(block);
        stream.avail_out = sizeof block;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = sizeof block - stream.avail_out;
        // Checked before appending each block, so out never grows past limit.
        if (out.size() + produced > limit) {
            good = false;
            break;
        }
        out.append(block, produced);
        if (status == Z_STREAM_END) {
            // Another member may follow, as concatenated gzip files do.
            if (stream.avail_in == 0 || !LooksGzipped({reinterpret_cast<const char*>(stream.next_in), stream.avail_in}))
                break;
            if (inflateReset(&stream) != Z_OK) {
                good = false;
                break;
            }
            continue;
        }
        // Any other status, or a round with no output and no input left, means a truncated or
        // damaged stream.
        if (status != Z_OK || (produced == 0 && stream.avail_in == 0)) {
            good = false;
            break;
        }
    }
    inflateEnd(&stream);
    if (!good)
        return std::nullopt;
    return out;
}

} // namespace vorrabine
