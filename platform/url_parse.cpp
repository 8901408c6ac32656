#include "platform/url_parse.h"

#include "platform/url_escape.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace vorrabine {
namespace {

constexpr unsigned ParseFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;
constexpr std::string_view FileScheme = "file://";
constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr unsigned char FirstNonAscii = 0x80;

struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlStringDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

std::optional<std::string> getPart(CURLU* handle, CURLUPart part, unsigned flags = 0)
{
    char* raw = nullptr;
    if (curl_url_get(handle, part, &raw, flags) != CURLUE_OK || !raw)
        return std::nullopt;
    CurlString text(raw);
    return std::string(text.get());
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// libcurl percent-encodes spaces and non-ASCII bytes of a relative reference while it
// resolves it. To hand back the text as it was written, both inputs go through a
// reversible escape first ("%" itself included), and the result is unescaped once.
std::string protect(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == ' ' || byte >= FirstNonAscii) {
            out += '%';
            out += HexDigits[byte >> 4];
            out += HexDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

bool isSpaceOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// "  page\n.html " gives "page.html": browsers drop surrounding blanks and the tabs and
// line breaks of a link split over lines.
std::string cleanRelative(std::string_view relative)
{
    while (!relative.empty() && isSpaceOrControl(relative.front()))
        relative.remove_prefix(1);
    while (!relative.empty() && isSpaceOrControl(relative.back()))
        relative.remove_suffix(1);
    std::string out;
    out.reserve(relative.size());
    for (char c : relative) {
        if (c != '\t' && c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

std::optional<std::uint16_t> parsePort(const std::string& text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::optional<UrlParts> ParseUrl(std::string_view url)
{
    if (url.find('\0') != std::string_view::npos)
        return std::nullopt;
    UrlHandle handle(curl_url());
    if (!handle)
        return std::nullopt;
    const std::string text(url);
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), ParseFlags) != CURLUE_OK)
        return std::nullopt;

    UrlParts parts;
    const auto scheme = getPart(handle.get(), CURLUPART_SCHEME);
    if (!scheme)
        return std::nullopt;
    parts.scheme = lowerCase(*scheme);
    if (parts.scheme != "http" && parts.scheme != "https")
        return std::nullopt;

    const auto host = getPart(handle.get(), CURLUPART_HOST);
    if (!host || host->empty())
        return std::nullopt;
    parts.host = *host;

    const auto portText = getPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const auto port = portText ? parsePort(*portText) : std::nullopt;
    if (!port)
        return std::nullopt;
    parts.port = *port;

    parts.object = getPart(handle.get(), CURLUPART_PATH).value_or("/");
    if (parts.object.empty() || parts.object.front() != '/')
        parts.object.insert(parts.object.begin(), '/');
    if (const auto query = getPart(handle.get(), CURLUPART_QUERY))
        parts.object += "?" + *query;
    return parts;
}

namespace {

// The whole URL a parsed handle holds, read from a copy: libcurl may write some parts
// (escapes in a server name) into the handle again as it reads them.
std::optional<std::string> wholeUrl(CURLU* handle)
{
    UrlHandle copy(curl_url_dup(handle));
    return copy ? getPart(copy.get(), CURLUPART_URL) : std::nullopt;
}

// A base URL as libcurl writes it, cut where quick combining needs it. Each thread keeps
// the last base it used, parsed: a page's links are all combined with the same one.
struct ParsedBase {
    std::string text; // the base as given (protected)
    UrlHandle handle;
    std::string origin; // "http://host:port", or empty when the quick way is not for this base
    std::string path;   // from its first "/" up to the query
    std::string query;  // with its "?", or empty
};

ParsedBase* parsedBase(const std::string& base)
{
    thread_local ParsedBase last;
    if (last.handle && base == last.text)
        return &last;
    UrlHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK)
        return nullptr;
    // The base's own fragment plays no part in resolving a reference; libcurl would take a
    // "/" inside it for one of the path ("c.html#a/b" + "../d.html").
    curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0);
    last.handle = std::move(handle);
    last.text = base;
    last.origin.clear();
    const std::optional<std::string> whole = wholeUrl(last.handle.get());
    if (!whole)
        return &last;
    std::string_view rest(*whole);
    rest = rest.substr(0, rest.find('#'));
    const std::size_t schemeEnd = rest.find("://");
    const std::string_view scheme = rest.substr(0, schemeEnd);
    if (schemeEnd == std::string_view::npos || (scheme != "http" && scheme != "https"))
        return &last;
    const std::size_t pathStart = rest.find('/', schemeEnd + 3);
    if (pathStart == std::string_view::npos)
        return &last;
    // Server names with escapes or other bytes, and paths with empty segments, are written
    // again by libcurl in ways of its own: those bases are left to it.
    const std::string_view server = rest.substr(schemeEnd + 3, pathStart - schemeEnd - 3);
    const bool plainServer = std::all_of(server.begin(), server.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("-.:[]@_~").find(c) != std::string_view::npos;
    });
    const std::size_t queryStart = std::min(rest.find('?', pathStart), rest.size());
    const std::string_view path = rest.substr(pathStart, queryStart - pathStart);
    if (server.empty() || !plainServer || path.find("//") != std::string_view::npos)
        return &last;
    last.path = std::string(path);
    last.query = std::string(rest.substr(queryStart));
    last.origin = std::string(rest.substr(0, pathStart));
    return &last;
}

// Bytes of a plain reference: letters, digits and the characters a URL holds as they stand.
bool isPlainByte(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("-._~!$&'()*+,;=:@/?#%").find(c) != std::string_view::npos;
}

// "/a/b/../c/./d" gives "/a/c/d"; ".." never climbs above the root.
std::string withoutDotSegments(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    while (!path.empty()) {
        if (path.starts_with("../")) {
            path.remove_prefix(3);
        } else if (path.starts_with("./") || path.starts_with("/./")) {
            path.remove_prefix(2);
        } else if (path == "/.") {
            path = "/";
        } else if (path.starts_with("/../") || path == "/..") {
            path = path.size() == 3 ? std::string_view("/") : path.substr(3);
            const std::size_t slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (path == "." || path == "..") {
            path = {};
        } else {
            const std::size_t next = path.find('/', 1);
            const std::size_t length = next == std::string_view::npos ? path.size() : next;
            out.append(path.substr(0, length));
            path.remove_prefix(length);
        }
    }
    return out;
}

// Most links of a page are plain relative references ("../b/c.html?x#y"): those are
// combined here as RFC 3986 says, as libcurl would combine them but without its parsing
// and printing. Anything else, or nothing when the reference is not plain, is left to
// libcurl.
std::optional<std::string> combinePlain(const ParsedBase& base, std::string_view relative)
{
    if (base.origin.empty() || relative.empty() || relative.starts_with("//"))
        return std::nullopt;
    for (char c : relative)
        if (!isPlainByte(c))
            return std::nullopt;
    const std::size_t hash = relative.find('#');
    const std::string_view fragment = hash == std::string_view::npos ? std::string_view() : relative.substr(hash);
    const std::string_view beforeFragment = relative.substr(0, hash);
    const std::size_t question = beforeFragment.find('?');
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : beforeFragment.substr(question);
    const std::string_view path = beforeFragment.substr(0, question);
    // A scheme ("mailto:"), empty parts, empty segments ("..//c"), dot segments alone before
    // a query ("../?x") and a second "#" are for libcurl to judge.
    if (path.substr(0, path.find('/')).find(':') != std::string_view::npos || fragment == "#" || query == "?"
        || path.find("//") != std::string_view::npos
        || (!query.empty() && !path.empty() && path.find_first_not_of("./") == std::string_view::npos)
        || (!fragment.empty() && fragment.find('#', 1) != std::string_view::npos))
        return std::nullopt;

    std::string combined = base.origin;
    if (path.empty()) {
        combined += base.path;
        combined += query.empty() ? std::string_view(base.query) : query;
    } else {
        std::string merged;
        if (path.front() != '/') {
            merged = base.path.substr(0, base.path.rfind('/') + 1);
        }
        merged += path;
        combined += withoutDotSegments(merged);
        combined += query;
    }
    combined += fragment;
    return combined;
}

std::optional<std::string> combineUrl(std::string_view base, std::string_view relative, const CombineOptions& options,
                                      bool quick)
{
    if (base.find('\0') != std::string_view::npos || relative.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string baseText(base);
    if (!baseText.empty() && baseText.front() == '/')
        baseText.insert(0, FileScheme);
    const std::string relativeText = protect(cleanRelative(relative));

    ParsedBase* parsed = parsedBase(protect(baseText));
    if (!parsed)
        return std::nullopt;

    std::string combined;
    if (relativeText.empty() || relativeText.front() == '#') {
        // A fragment alone (or nothing) keeps the whole base apart from its own fragment;
        // libcurl would drop the last path segment here.
        const auto whole = wholeUrl(parsed->handle.get());
        if (!whole)
            return std::nullopt;
        combined = whole->substr(0, whole->find('#')) + relativeText;
    } else if (std::optional<std::string> plain = quick ? combinePlain(*parsed, relativeText) : std::nullopt) {
        combined = std::move(*plain);
    } else {
        UrlHandle handle(curl_url_dup(parsed->handle.get()));
        // A refused reference leaves the base in the handle, so the code must be checked.
        if (!handle || curl_url_set(handle.get(), CURLUPART_URL, relativeText.c_str(), 0) != CURLUE_OK)
            return std::nullopt;
        const auto whole = getPart(handle.get(), CURLUPART_URL);
        if (!whole)
            return std::nullopt;
        combined = *whole;
    }

    std::string result = PercentDecodeAll(combined);
    if (options.decode)
        result = PercentDecode(result);
    if (!options.noEncode)
        result = PercentEncodeUnsafe(result);
    return result;
}

} // namespace

std::optional<std::string> CombineUrl(std::string_view base, std::string_view relative, const CombineOptions& options)
{
    return combineUrl(base, relative, options, true);
}

std::optional<std::string> CombineUrlGenerally(std::string_view base, std::string_view relative,
                                               const CombineOptions& options)
{
    return combineUrl(base, relative, options, false);
}

} // namespace vorrabine
