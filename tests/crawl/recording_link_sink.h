/*
 * Declares RecordingLinkSink, a LinkSink whose public fields collect each reported link, base,
 * title and no-follow mark in order of arrival. foundLink answers with the replacement listed for
 * the URL, or with nothing. The operator<< lets gtest print a Link in failure messages.
 */
#pragma once

#include "crawl/link_sink.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// A link sink for the scanner tests: it remembers every call and answers from a table.
class RecordingLinkSink : public LinkSink {
public:
    struct Link {
        std::string url;
        uint32_t flags = 0;
        bool operator==(const Link&) const = default;
    };

    // The transparent std::less<> lets find take the string_view URL without building a string.
    std::map<std::string, std::string, std::less<>> replacements;
    std::string throwOn; // a URL whose report throws
    std::vector<Link> links;
    std::vector<std::string> bases;
    std::string title;
    int titleReports = 0;
    int noFollows = 0;

    std::optional<std::string> foundLink(std::string_view url, uint32_t addFlags) override
    {
        // Throws before recording, so the failing URL never reaches links, and tests can check how
        // the scanner copes with a sink that throws.
        if (!throwOn.empty() && url == throwOn)
            throw std::runtime_error("link processing failed");
        links.push_back({std::string(url), addFlags});
        const auto it = replacements.find(url);
        if (it == replacements.end())
            return std::nullopt;
        return it->second;
    }
    void foundTitle(std::string_view text) override
    {
        title = text;
        ++titleReports;
    }
    std::optional<std::string> foundBase(std::string_view href) override
    {
        bases.emplace_back(href);
        // Bases are recorded but never replaced.
        return std::nullopt;
    }
    void foundNoFollow() override { ++noFollows; }
};

inline std::ostream& operator<<(std::ostream& os, const RecordingLinkSink::Link& link)
{
    // The flags are printed in hex, and the stream is put back to decimal so later output is
    // unaffected.
    return os << '{' << link.url << ", 0x" << std::hex << link.flags << std::dec << '}';
}

} // namespace vorrabine
