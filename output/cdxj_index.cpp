/*
 * Builds the CDXJ index of a crawl. SurtKey turns a URL into its normalised sort key. CdxjLine
 * puts that key, the timestamp and a JSON object of the entry's fields on one line. WriteCdxjIndex
 * sorts the entries by key and time and writes the lines to a temporary file, which it renames
 * onto the target only after a complete write.
 */
#include "output/cdxj_index.h"

#include "output/json_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

namespace vorrabine {
namespace {

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isAddress(std::string_view host)
{
    // Bracketed hosts and hosts of only digits and dots count as addresses; an empty host also
    // passes this test and is returned unchanged.
    return host.starts_with('[') || host.find_first_not_of("0123456789.") == std::string_view::npos;
}

std::string reversedHost(std::string_view host)
{
    // Addresses are kept as written: only names read from the top level down.
    if (isAddress(host))
        return std::string(host);
    std::string out;
    // Labels are taken from the right. Example: "example.com" gives "com", then "example", for
    // "com,example".
    while (!host.empty()) {
        const std::size_t dot = host.rfind('.');
        const std::string_view label = dot == std::string_view::npos ? host : host.substr(dot + 1);
        if (!out.empty())
            out += ',';
        out += label;
        host = dot == std::string_view::npos ? std::string_view() : host.substr(0, dot);
    }
    return out;
}

} // namespace

std::string SurtKey(std::string_view url)
{
    std::string scheme;
    // Without "://" the scheme stays empty, so no default port is dropped later.
    if (const std::size_t colon = url.find("://"); colon != std::string_view::npos) {
        scheme = lowered(url.substr(0, colon));
        url.remove_prefix(colon + 3);
    }
    // The fragment goes first so a '/' or '?' inside it cannot be taken as the path start.
    if (const std::size_t hash = url.find('#'); hash != std::string_view::npos)
        url = url.substr(0, hash);
    // When neither '/' nor '?' occurs, both finds return npos, and the whole remainder is the
    // authority with an empty rest.
    const std::size_t pathStart = std::min(url.find('/'), url.find('?'));
    std::string_view authority = url.substr(0, pathStart);
    std::string_view rest = pathStart == std::string_view::npos ? std::string_view() : url.substr(pathStart);
    // User info up to the last '@' is dropped.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);

    std::string_view port;
    const std::size_t colon = authority.rfind(':');
    // A colon counts as a port separator only when no ']' follows it. "[::1]" keeps its colons,
    // while "[::1]:8080" gives port "8080".
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        port = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
    }
    if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443"))
        port = {};
    std::string host = lowered(authority);
    if (host.starts_with("www."))
        host.erase(0, 4);

    std::string key = reversedHost(host);
    if (!port.empty())
        key += ":" + std::string(port);
    key += ')';

    // The path and every argument are lowered as a whole, including their values.
    const std::size_t question = rest.find('?');
    const std::string path = lowered(rest.substr(0, question));
    key += path.empty() ? "/" : path;
    if (question != std::string_view::npos) {
        std::vector<std::string> arguments;
        std::string_view query = rest.substr(question + 1);
        while (!query.empty()) {
            const std::size_t amp = query.find('&');
            // Empty arguments from "&&" or a leading '&' are skipped. Example: "a=1&&b" gives
            // "a=1" and "b".
            if (amp != 0)
                arguments.push_back(lowered(query.substr(0, amp)));
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        }
        // The arguments are sorted by bytes, so "z=1&a=2" becomes "a=2&z=1".
        std::sort(arguments.begin(), arguments.end());
        // The '?' is kept even when no argument is left: "/x?" ends the key with ")/x?".
        key += '?';
        for (std::size_t i = 0; i < arguments.size(); ++i)
            key += (i ? "&" : "") + arguments[i];
    }
    return key;
}

std::string CdxjLine(const CdxjEntry& entry)
{
    // The JSON holds the URL as given; only the key is normalised.
    std::string line = SurtKey(entry.url) + " " + entry.timestamp + " {\"url\": " + JsonString(entry.url);
    if (!entry.mime.empty())
        line += ", \"mime\": " + JsonString(entry.mime);
    // A status of 0 or below is left out. Numbers are written as quoted strings, matching what
    // ReadCdxjCaptures compares against.
    if (entry.status > 0)
        line += ", \"status\": \"" + std::to_string(entry.status) + "\"";
    if (!entry.digest.empty())
        line += ", \"digest\": " + JsonString(entry.digest);
    line += ", \"length\": \"" + std::to_string(entry.length) + "\", \"offset\": \"" + std::to_string(entry.offset)
        + "\", \"filename\": " + JsonString(entry.filename) + "}";
    return line;
}

bool WriteCdxjIndex(const std::string& path, const std::vector<CdxjEntry>& entries)
{
    // Lines sort by their key and time, which come first on each; only those are held for
    // the sort, and each line is made as it is written: a crawl's whole index is never in
    // memory twice.
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        order.emplace_back(SurtKey(entries[i].url) + " " + entries[i].timestamp, i);
    std::sort(order.begin(), order.end(), [&entries](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        // Equal key and time fall back to comparing whole lines, so the output order does not
        // depend on input order. Those lines are rebuilt on each such comparison.
        return CdxjLine(entries[a.second]) < CdxjLine(entries[b.second]);
    });
    // Writing beside the target and renaming at the end keeps a half-written index from ever
    // sitting under path.
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const auto& [key, index] : order)
            out << CdxjLine(entries[index]) << '\n';
        // Flushing before the check makes buffered write errors show in the stream state. The
        // closing scope shuts the file before the rename.
        out.flush();
        if (!out) {
            // On failure the partial temporary file is removed and path is left untouched.
            std::remove(temporary.c_str());
            return false;
        }
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace vorrabine
