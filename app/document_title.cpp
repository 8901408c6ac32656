/*
 * Builds the document title, window caption and proposed profile file name from a root URL, and
 * decides whether a URL text names the same root. Only the comparison parses URLs; the other three
 * just strip, cut or join text.
 */
#include "app/document_title.h"

#include "platform/url_parse.h"
#include "resources/string_table.h"

#include <algorithm>

namespace vorrabine {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Lowering is ASCII-only; bytes outside A–Z, including UTF-8 bytes, compare as they are.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&lower](char x, char y) { return lower(x) == lower(y); });
}

void removePrefix(std::string_view& text, std::string_view prefix)
{
    if (text.substr(0, prefix.size()) == prefix)
        text.remove_prefix(prefix.size());
}

} // namespace

std::string DocumentTitle(std::string_view rootUrl, bool workingOffline)
{
    std::string_view rest = rootUrl;
    removePrefix(rest, "http://");
    removePrefix(rest, "https://");
    std::string title = rest.empty() ? std::string(LoadString(NoUrlSelectedText)) : std::string(rest);
    if (workingOffline)
        title += LoadString(WorkingOfflineText);
    return title;
}

std::string WindowCaption(std::string_view title)
{
    return std::string(title) + " - " + std::string(ApplicationTitle);
}

std::string ProposedProfileFileName(std::string_view title)
{
    // With none of these characters, find_first_of gives npos and substr keeps the whole title:
    // "example.com" gives "example.com.vorr".
    const std::size_t cut = title.find_first_of(":/\\");
    return std::string(title.substr(0, cut)) + std::string(ProfileExtension);
}

bool SameRootUrl(std::string_view text, std::string_view rootUrl)
{
    // The textual match comes first, so two equal texts that ParseUrl rejects still count as the
    // same root.
    if (text == rootUrl)
        return true;
    const auto a = ParseUrl(text);
    const auto b = ParseUrl(rootUrl);
    // Paths and queries are case-sensitive on most servers: "/Docs/" is another site.
    return a && b && a->scheme == b->scheme && a->port == b->port && equalsIgnoringCase(a->host, b->host)
        && a->object == b->object;
}

} // namespace vorrabine
