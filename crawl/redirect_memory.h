#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorrabine {

// Where URLs of this crawl were redirected to, so that a later link to an old URL goes
// straight to its destination. Safe to use from every worker.
class RedirectMemory {
public:
    static constexpr std::size_t InitialBuckets = 5003;

    RedirectMemory();

    void remember(std::string_view from, std::string_view to);
    std::optional<std::string> destinationOf(std::string_view url) const;
    void clear();

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };

    mutable std::mutex m_lock;
    std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>> m_destinations;
};

} // namespace vorrabine
