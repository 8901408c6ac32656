/*
 * Collects page URLs from one server's sitemaps over a single connection. ReadSitemaps seeds a
 * queue from robots.txt's Sitemap lines, or the usual /sitemap.xml, then takes sitemaps in order,
 * skipping repeats and other servers; fetch downloads each within the size cap, gzip bodies are
 * inflated, child sitemaps of an index join the queue and pages go to the callback. Reading ends
 * when the queue empties, a file or URL limit is hit, the callback declines or stop asks.
 */
#include "crawl/sitemap_fetch.h"

#include "crawl/robots_fetch.h"
#include "output/log.h"
#include "platform/http_connection.h"
#include "platform/url_parse.h"

#include <deque>
#include <memory>
#include <set>
#include <strings.h>

namespace vorrabine {
namespace {

// A URL is on the connection's server when host (in any case), port and https all match; object
// receives its path for the request.
bool onServer(const HttpConnection& connection, const std::string& url, std::string* object = nullptr)
{
    const std::optional<UrlParts> parts = ParseUrl(url);
    if (!parts || strcasecmp(connection.server().c_str(), parts->host.c_str()) != 0 || connection.port() != parts->port
        || connection.https() != (parts->scheme == "https"))
        return false;
    if (object)
        *object = parts->object;
    return true;
}

// The body of a 200 answer, at most MaxSitemapBytes; nothing for any other answer.
std::optional<std::string> fetch(HttpConnection& connection, const std::string& headers, const std::string& object,
                                 std::string& problem)
{
    std::unique_ptr<HttpRequest> request = connection.openRequest(object, "");
    (void)request->addHeaders(headers);
    // A status of zero counts as no answer even when send succeeds.
    if (!request->send() || request->statusCode() == 0) {
        problem = request->lastError() ? request->lastError().text : "no answer";
        return std::nullopt;
    }
    if (request->statusCode() != 200) {
        problem = "status " + std::to_string(request->statusCode());
        return std::nullopt;
    }
    std::string body;
    char block[16384];
    for (;;) {
        const std::optional<std::size_t> got = request->read(block, sizeof block);
        if (!got) {
            problem = request->lastError() ? request->lastError().text : "the transfer broke off";
            return std::nullopt;
        }
        if (*got == 0)
            break;
        // The check comes before appending, so the body never exceeds MaxSitemapBytes.
        if (body.size() + *got > MaxSitemapBytes) {
            problem = "larger than 50 MB";
            return std::nullopt;
        }
        body.append(block, *got);
    }
    return body;
}

} // namespace

SitemapReading ReadSitemaps(HttpConnection& connection, const std::string& headers,
                            const std::function<bool(const SitemapEntry&)>& found, const std::function<bool()>& stop)
{
    SitemapReading reading;
    // The server's origin, used only to build the default sitemap URL.
    const std::string server =
        (connection.https() ? "https://" : "http://") + connection.server() + ":" + std::to_string(connection.port());
    std::deque<std::string> waiting;
    const RobotsAnswer robots = FetchRobotsFile(connection, headers, RobotsReading::Standard);
    if (robots.body)
        for (std::string& url : SitemapLinesOf(*robots.body))
            waiting.push_back(std::move(url));
    // Whether robots.txt named sitemaps decides below whether a 404 is worth logging.
    const bool named = !waiting.empty();
    if (!named)
        waiting.push_back(server + "/sitemap.xml");

    std::set<std::string> seen;
    bool more = true;
    while (more && !waiting.empty() && reading.files < MaxSitemapFiles && !stop()) {
        const std::string url = std::move(waiting.front());
        waiting.pop_front();
        // seen keeps an index that names itself, or a loop of indexes, from being read again.
        if (!seen.insert(url).second)
            continue;
        std::string object;
        if (!onServer(connection, url, &object)) {
            Log("Sitemap " + url + " is on another server: not read");
            continue;
        }
        std::string problem;
        std::optional<std::string> body = fetch(connection, headers, object, problem);
        if (body && LooksGzipped(*body)) {
            body = InflateGzip(*body, MaxSitemapBytes);
            if (!body)
                problem = "damaged, or larger than 50 MB unpacked";
        }
        if (!body) {
            // A site without sitemaps answers 404 for the usual name: nothing worth a line.
            if (named || !waiting.empty() || reading.files > 0 || problem != "status 404")
                Log(std::string("Cannot read the sitemap ").append(url).append(" (").append(problem).append(")"));
            continue;
        }
        // A file counts toward MaxSitemapFiles only once its body was read and unpacked.
        ++reading.files;
        const SitemapContent content = ParseSitemap(*body);
        if (content.cut)
            Log("The sitemap " + url + " lists more than 50000 URLs: the rest is passed over");
        for (const std::string& sitemap : content.sitemaps)
            waiting.push_back(sitemap);
        std::size_t pages = 0;
        for (const SitemapEntry& entry : content.pages) {
            // The crawl-wide limit is checked before each entry, so at most MaxSitemapUrlsPerCrawl
            // pages are handed on, and clearing more also ends the outer loop.
            if (reading.pages == MaxSitemapUrlsPerCrawl) {
                Log("The sitemaps list more than 1000000 URLs: the rest is passed over");
                more = false;
                break;
            }
            // Pages on other servers are skipped without being counted.
            if (!onServer(connection, entry.url))
                continue;
            ++reading.pages;
            ++pages;
            if (!found(entry)) {
                more = false;
                break;
            }
        }
        if (content.sitemaps.empty())
            Log("Read the sitemap " + url + ": " + std::to_string(pages) + " URLs");
        else
            Log("Read the sitemap index " + url + ": " + std::to_string(content.sitemaps.size()) + " sitemaps");
    }
    return reading;
}

} // namespace vorrabine
