#pragma once

#include "crawl/robots_rules.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorrabine {

// Fetches "/robots.txt" from a server over the worker's connection. Gives the body of a
// 200 answer (at most MaxRobotsBodyBytes of it are looked at; a transfer that broke off
// gives what was read), or nothing for any other answer or when nothing could be read.
using RobotsFetch = std::function<std::optional<std::string>(const std::string& host, std::uint16_t port)>;

// The robots.txt rules of every server met in the current crawl tree, fetched once per
// server and port. Workers share one cache; lookups and stores take its lock, fetching and
// parsing run without it, so two workers may fetch the same file at once and the later
// result wins.
class RobotsCache {
public:
    // The rules for a server, fetching and parsing its robots.txt on first use. Null when
    // the server has no usable robots.txt (which allows everything).
    std::shared_ptr<const RobotsRules> rulesFor(std::string_view host, std::uint16_t port, const RobotsFetch& fetch);

    // True when the record with this host, port and display path may be requested. A
    // refusal is logged as "Access denied to %s on %s (robots.txt file prohibits access)".
    [[nodiscard]] bool allowed(std::string_view host, std::uint16_t port, std::string_view displayPath,
                               const RobotsFetch& fetch);

    // Forgets every server: a crawl from a new root URL reads the files again.
    void clear();
    std::size_t size() const;

private:
    mutable std::mutex m_lock;
    std::unordered_map<std::string, std::shared_ptr<const RobotsRules>> m_servers;
};

} // namespace vorrabine
