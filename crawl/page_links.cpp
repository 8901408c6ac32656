/*
 * Converts a page's scan results (PageLinks) to a line-based text form and back. WritePageLinks
 * emits an optional title line and an optional no-follow line, then base and link lines
 * interleaved so that each base sits just before the first link that resolves against it.
 * ReadPageLinks parses the lines in order, and ReadLink gives each link the count of bases read so
 * far. Every text field passes through EscapeLinkField on writing and UnescapeLinkField on
 * reading, so no field holds a raw tab or line break. Any malformed line fails the whole read.
 */
#include "crawl/page_links.h"

#include <charconv>

namespace vorrabine {
namespace {

// Splits off the next tab-parted field; the last field takes the rest of the line.
std::string_view NextField(std::string_view& line)
{
    const std::size_t tab = line.find('\t');
    const std::string_view field = line.substr(0, tab);
    // With no tab the whole rest becomes the field and line is left empty, so further calls return
    // empty fields: "a\tb" gives "a", then "b", then "".
    line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    return field;
}

// Parses a whole field as unsigned hex with no prefix: "10" gives 16, while "", "1g" (at stops
// before the end) and a value too large for 32 bits (from_chars reports an error) give nothing.
std::optional<std::uint32_t> ReadHex(std::string_view text)
{
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, 16);
    if (text.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

// Writes lowercase hex without leading zeros, so 0 becomes "0" and ReadHex reads back exactly what
// was written.
void AppendHex(std::string& out, std::uint32_t value)
{
    char digits[8];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, 16);
    (void)error; // eight digits hold every 32-bit value
    out.append(digits, end);
}

// Parses the three fields after "L": flags, the written marker and the escaped text. The text
// takes the rest of the line, so an extra tab makes UnescapeLinkField fail. A bad field or empty
// text rejects the line.
bool ReadLink(std::string_view line, PageLinks& links)
{
    FoundPageLink link;
    const std::optional<std::uint32_t> flags = ReadHex(NextField(line));
    const std::string_view written = NextField(line);
    std::optional<std::string> text = UnescapeLinkField(line);
    if (!flags || written.empty() || !text || text->empty())
        return false;
    link.addFlags = *flags;
    if (written == "U") {
        link.written = FoundPageLink::Written::Url;
    } else if (written.front() == 'F') {
        const std::optional<std::uint32_t> hash = ReadHex(written.substr(1));
        if (!hash)
            return false;
        link.written = FoundPageLink::Written::File;
        link.pathHash = *hash;
    } else if (written != "-") {
        return false;
    }
    link.text = std::move(*text);
    // A link refers to the latest base read before it. After two B lines, base is 2, the 1-based
    // place of the second; with no B lines it is 0.
    link.base = static_cast<std::uint32_t>(links.bases.size());
    links.links.push_back(std::move(link));
    return true;
}

} // namespace

std::string EscapeLinkField(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Undoes EscapeLinkField. A raw tab or line break, a trailing lone backslash or an unknown escape
// such as "\x" counts as damage and gives nothing. Empty text gives an empty string.
std::optional<std::string> UnescapeLinkField(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t' || c == '\n' || c == '\r')
            return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Lines come in a fixed order: T, then N, then B and L lines mixed. For bases {x, y} and one link
// with base 2, the loop writes "B x", "B y", then the L line, and reading it back gives the link
// base 2 again.
std::string WritePageLinks(const PageLinks& links)
{
    std::string out;
    if (!links.title.empty())
        out += "T\t" + EscapeLinkField(links.title) + '\n';
    if (links.noFollow)
        out += "N\n";
    std::uint32_t base = 0;
    for (const FoundPageLink& link : links.links) {
        // Bases only ever follow one another down the page.
        while (base < link.base && base < links.bases.size())
            out += "B\t" + EscapeLinkField(links.bases[base++]) + '\n';
        out += "L\t";
        AppendHex(out, link.addFlags);
        out += '\t';
        if (link.written == FoundPageLink::Written::File) {
            out += 'F';
            AppendHex(out, link.pathHash);
        } else {
            // Nothing is written as "-", which ReadLink maps back to the default.
            out += link.written == FoundPageLink::Written::Url ? "U" : "-";
        }
        out += '\t';
        out += EscapeLinkField(link.text);
        out += '\n';
    }
    return out;
}

std::optional<PageLinks> ReadPageLinks(std::string_view text)
{
    PageLinks links;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt; // cut off in the middle of a line
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::string_view kind = NextField(line);
        if (kind == "L") {
            if (!ReadLink(line, links))
                return std::nullopt;
        } else if (kind == "T") {
            std::optional<std::string> title = UnescapeLinkField(line);
            if (!title)
                return std::nullopt;
            links.title = std::move(*title);
        } else if (kind == "N" && line.empty()) {
            links.noFollow = true;
        } else if (kind == "B") {
            std::optional<std::string> base = UnescapeLinkField(line);
            // A B line with an empty URL is damage, so every stored base is non-empty.
            if (!base || base->empty())
                return std::nullopt;
            links.bases.push_back(std::move(*base));
        } else {
            return std::nullopt;
        }
    }
    return links;
}

} // namespace vorrabine
