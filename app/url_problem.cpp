/*
 * Builds the sentence that explains why a text cannot be a start address. Empty text, a scheme
 * other than http or https, and any other case each get their own wording.
 */
#include "app/url_problem.h"

#include "crawl/link_record.h"

#include <algorithm>
#include <cctype>

namespace vorrabine {
namespace {

bool isWebScheme(std::string_view scheme)
{
    // The comparison ignores case, so "HTTPS" counts as a web scheme.
    std::string lower(scheme);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "http" || lower == "https";
}

} // namespace

std::string UrlProblemText(std::string_view text)
{
    if (text.empty())
        return "No address to download: type one such as https://example.com/ in the URL box.";
    const std::string quoted = "\"" + std::string(text) + "\" is not a URL: ";
    // Text whose scheme is http or https, or that names no scheme, falls through to the "names no
    // server" wording.
    if (const std::optional<std::string_view> scheme = NamedScheme(text); scheme && !isWebScheme(*scheme))
        return quoted + "only http and https addresses can be downloaded, not " + std::string(*scheme) + ".";
    return quoted + "it names no server (a URL looks like https://example.com/).";
}

} // namespace vorrabine
