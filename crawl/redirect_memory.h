#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorrabine {

// Where URLs of this crawl were redirected to, so that a later link to an old URL goes
// straight to its destination. Safe to use from every worker.
class RedirectMemory {
public:
    static constexpr std::size_t InitialBuckets = 5003;
    // Longer chains of redirects are not followed round.
    static constexpr std::size_t MaxLoop = 20;

    RedirectMemory();

    void remember(std::string_view from, std::string_view to);
    // Remembers that the URL of key `from` leads to `to`, unless the destinations
    // remembered from `to` on lead back to it: then nothing is remembered and the loop
    // comes back as the URLs it passes after `from` (`to` first). Looked up and remembered
    // at once, so that of two records redirecting to each other at the same time the
    // second sees the first.
    std::vector<std::string> rememberUnlessLoop(std::string_view from, std::string_view to);
    std::optional<std::string> destinationOf(std::string_view url) const;
    void clear();

private:
    // Notes a destination; the lock is held.
    void store(std::string_view from, std::string_view to);

    // Deliberately not noexcept: the standard library then keeps each key's hash in its
    // node, so a lookup or a growth of the table never hashes a stored URL again.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    mutable std::mutex m_lock;
    // Most crawls meet few redirects: while nothing is remembered no lock is taken.
    std::atomic<bool> m_empty{true};
    std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>> m_destinations;
};

} // namespace vorrabine
