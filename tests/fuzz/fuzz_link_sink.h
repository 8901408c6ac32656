#pragma once

#include "crawl/link_sink.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// A deterministic sink for the scanner fuzz targets: the answer depends only on the URL,
// so that two scans of the same input get the same answers. Answers vary in length and
// kind: none, the URL itself, empty, short, long, with a leading "/", with a zero byte.
class FuzzLinkSink : public LinkSink {
public:
    std::optional<std::string> foundLink(std::string_view url, uint32_t addFlags) override
    {
        uint32_t hash = 2166136261u ^ addFlags;
        for (const char c : url)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        links += 1;
        switch (hash % 8) {
        case 0:
            return std::nullopt;
        case 1:
            return std::string(url);
        case 2:
            return std::string();
        case 3:
            return "x.html";
        case 4:
            return "/abs/" + std::string(url.substr(0, 40));
        case 5:
            return std::string(300 + hash % 5000, 'L');
        case 6:
            return std::string("nul\0byte", 8);
        default:
            return "../" + std::string(url) + "#frag";
        }
    }
    void foundTitle(std::string_view text) override { title = text; }
    std::optional<std::string> foundBase(std::string_view) override { return std::nullopt; }
    void foundNoFollow() override {}

    std::size_t links = 0;
    std::string title;
};

// Block sizes drawn from a small generator seeded by the input, as a network read gives them.
class BlockSizes {
public:
    explicit BlockSizes(uint32_t seed) : m_state(seed | 1u) {}
    std::size_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        switch (m_state % 4) {
        case 0:
            return 1;
        case 1:
            return 1 + m_state % 16;
        case 2:
            return 4096;
        default:
            return 1 + m_state % 5000;
        }
    }

private:
    uint32_t m_state;
};

inline uint32_t seedOf(const uint8_t* data, std::size_t size)
{
    uint32_t seed = 0;
    for (std::size_t i = 0; i < size && i < 4; ++i)
        seed = (seed << 8) | data[i];
    return seed;
}

} // namespace vorrabine
