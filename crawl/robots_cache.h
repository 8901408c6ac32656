#pragma once

#include "crawl/robots_rules.h"
#include "platform/http_error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorrabine {

// What asking a server for its robots.txt gave.
struct RobotsAnswer {
    // The file of a 200 answer (at most MaxRobotsBodyBytes of it are looked at; a transfer
    // that broke off gives what was read); none when the server has no file.
    std::optional<std::string> body;
    // A server error (5xx): in the standard reading the server then cannot say what it
    // allows, and none of it is fetched in this crawl (RFC 9309, 2.3.1.4).
    bool unreachable = false;
    // No answer at all (the connection failed, timed out, TLS failed): the server said
    // nothing, so nothing is kept for it; the record asking fails with this failure, and
    // the next record for the server asks again.
    InternetError failure;
};

// Fetches "/robots.txt" from a server over the worker's connection, in the way the reading
// asks for (the standard reading follows redirects).
using RobotsFetch = std::function<RobotsAnswer(const std::string& host, std::uint16_t port, RobotsReading reading)>;

// The robots.txt rules of every server met in the current crawl tree, fetched once per
// server and port. Workers share one cache; lookups and stores take its lock, fetching and
// parsing run without it, so two workers may fetch the same file at once and the later
// result wins.
class RobotsCache {
public:
    // The rules for a server, fetching and parsing its robots.txt on first use. Null when
    // the server has no usable robots.txt (which allows everything). In the standard
    // reading a server that answered with a server error gets rules that refuse
    // everything, logged once. None, with nothing kept or logged, when the fetch got no
    // answer at all (RobotsAnswer::failure).
    std::optional<std::shared_ptr<const RobotsRules>> rulesFor(std::string_view host, std::uint16_t port,
                                                               const RobotsFetch& fetch,
                                                               RobotsReading reading = RobotsReading::Standard);

    // True when the record with this host, port and object (path and query) may be
    // requested. A refusal is logged as "Access denied to %s on %s (robots.txt file
    // prohibits access)" with the object cut at "?", "#" and "@". False without a log
    // entry when the server could not be asked: the caller fails the record with the
    // fetch's failure.
    [[nodiscard]] bool allowed(std::string_view host, std::uint16_t port, std::string_view object,
                               const RobotsFetch& fetch, RobotsReading reading = RobotsReading::Standard);

    // True when the rules already read for the server refuse the object; false when they
    // allow it or the server's robots.txt has not been read yet. Fetches and logs nothing.
    bool knownToRefuse(std::string_view host, std::uint16_t port, std::string_view object,
                       RobotsReading reading = RobotsReading::Standard) const;

    // Forgets every server: a crawl from a new root URL reads the files again.
    void clear();
    std::size_t size() const;

private:
    mutable std::mutex m_lock;
    std::unordered_map<std::string, std::shared_ptr<const RobotsRules>> m_servers;
};

} // namespace vorrabine
