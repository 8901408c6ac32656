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

// A copy of the parsed base URL. A page's links are all combined with the same base, so
// each thread keeps the last one it parsed and copies it instead of parsing it again.
UrlHandle parsedBase(const std::string& base)
{
    thread_local std::string lastText;
    thread_local UrlHandle lastHandle;
    if (!lastHandle || base != lastText) {
        UrlHandle handle(curl_url());
        if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK)
            return nullptr;
        lastHandle = std::move(handle);
        lastText = base;
    }
    return UrlHandle(curl_url_dup(lastHandle.get()));
}

} // namespace

std::optional<std::string> CombineUrl(std::string_view base, std::string_view relative,
                                      const CombineOptions& options)
{
    if (base.find('\0') != std::string_view::npos || relative.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string baseText(base);
    if (!baseText.empty() && baseText.front() == '/')
        baseText.insert(0, FileScheme);
    const std::string relativeText = cleanRelative(relative);

    UrlHandle handle = parsedBase(protect(baseText));
    if (!handle)
        return std::nullopt;

    std::string combined;
    if (relativeText.empty() || relativeText.front() == '#') {
        // A fragment alone (or nothing) keeps the whole base apart from its own fragment;
        // libcurl would drop the last path segment here.
        const auto whole = getPart(handle.get(), CURLUPART_URL);
        if (!whole)
            return std::nullopt;
        combined = whole->substr(0, whole->find('#')) + protect(relativeText);
    } else {
        // A refused reference leaves the base in the handle, so the code must be checked.
        if (curl_url_set(handle.get(), CURLUPART_URL, protect(relativeText).c_str(), 0) != CURLUE_OK)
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

} // namespace vorrabine
