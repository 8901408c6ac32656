#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorrabine {

class LinkRecord;

// The URLs of one crawl, each mapped to its record: the rule that keeps every URL a
// single record. Keys are compared byte for byte (no case folding, no normalising) with
// any fragment removed. Safe to use from every worker.
class UrlRegistry {
public:
    static constexpr std::size_t InitialBuckets = 5003;

    UrlRegistry();

    // "http://h/a#top" -> "http://h/a": everything from the first "#" is not part of the key.
    static std::string_view keyOf(std::string_view url);

    LinkRecord* find(std::string_view url) const;
    // One step under the lock: when the URL is registered, returns its record and
    // leaves create uncalled; otherwise calls create (which may refuse with nullptr) and
    // registers what it returns. created tells which of the two happened.
    LinkRecord* findOrRegister(std::string url, const std::function<LinkRecord*()>& create, bool& created);
    // Maps the URL to the record, replacing any earlier mapping (a redirect's target).
    void assign(std::string_view url, LinkRecord* record);
    void clear();
    std::size_t size() const;

private:
    // Deliberately not noexcept: the standard library then keeps each key's hash in its
    // node, so a lookup or a growth of the table never hashes a stored URL again.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    mutable std::mutex m_lock;
    std::unordered_map<std::string, LinkRecord*, KeyHash, std::equal_to<>> m_records;
};

} // namespace vorrabine
