#pragma once

#include "crawl/robots_pattern.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// A robots.txt file is outside input: only this many bytes of it are read.
inline constexpr std::size_t MaxRobotsBodyBytes = std::size_t{512} * 1024;
// More path components (or, in the standard reading, more rules) than this in one server's
// file end the reading, as a broken transfer would: real files hold a few hundred rules, a
// hostile one could hold a million.
inline constexpr std::size_t MaxRobotsRuleNodes = 50000;

// How a robots.txt file is read (the "Robots Standard" setting).
enum class RobotsReading {
    // Disallow lines only, compared in lower case by whole path components.
    Classic,
    // As sites write them today: Allow and Disallow lines with "*" and "$", the longest
    // matching rule deciding, the group of this program or else of "*".
    Standard,
};

// The rules of one server, parsed once and asked for every link.
//
// Classic reading: the disallowed paths as a tree of lower-case path components. A path is
// refused when any node it reaches is disallowed, so /a refuses /a/b/x even next to a
// deeper rule /a/b/c. The nodes live in one flat array (index 0 is the root), so neither a
// deep rule nor the destruction of a large tree recurses.
//
// Standard reading: the rules of the group that applies, longest first, an Allow before a
// Disallow of the same length; the first one that matches the path with its query decides.
class RobotsRules {
public:
    RobotsRules();

    // Example input:
    //   User-agent: OtherBot
    //   Disallow: /
    //   User-agent: *
    //   Disallow: /cgi-bin/
    //   Allow: /cgi-bin/public/   (standard reading only)
    //   Disallow: /*.pdf$         (standard reading only)
    // Classic: each line is lower-cased; the records naming "vorrabine" or "*" count, and so
    // do the lines before the first User-agent line. An empty Disallow drops every rule read
    // so far. Comments and wildcards are not understood, except a rule path that is exactly
    // "*".
    // Standard: "#" starts a comment; a byte-order mark is skipped; field names are matched
    // in any letter case. Several User-agent lines in a row share one group; the groups
    // whose agent is "vorrabine" (any case, a version may follow after "/") are used when
    // there is one, else those of "*"; other lines never count. An empty value matches
    // nothing.
    // Lines end in CR, LF or CRLF. Returns false when the file held no rule at all (the
    // server then has no rules), true otherwise.
    [[nodiscard]] bool parse(std::string_view body, RobotsReading reading);

    // Adds one classic rule path ("/private", "cgi-bin/", "*"). False when the node limit
    // was reached and the rule was not added whole.
    [[nodiscard]] bool addRule(std::string_view rulePath);
    void clear();
    // Every path is refused: the server could not tell what it allows.
    void refuseAll();

    // True when the path is refused. Classic: object cut at "?", "#" and "@", both sides in
    // lower case. Standard: object with its query, case-sensitive.
    [[nodiscard]] bool disallows(std::string_view path) const;

    RobotsReading reading() const { return m_reading; }
    bool empty() const { return m_nodes.size() == 1 && !m_nodes[0].disallowed && m_rules.empty() && !m_refuseAll; }
    // Tree nodes in the classic reading, rules in the standard one.
    std::size_t nodeCount() const { return m_reading == RobotsReading::Standard ? m_rules.size() : m_nodes.size(); }

private:
    struct Node {
        std::map<std::string, std::uint32_t, std::less<>> children;
        bool disallowed = false;
    };
    struct Rule {
        RobotsPattern pattern;
        bool allow = false;
    };

    [[nodiscard]] bool parseClassic(std::string_view body);
    [[nodiscard]] bool parseStandard(std::string_view body);
    [[nodiscard]] bool classicDisallows(std::string_view path) const;
    [[nodiscard]] bool standardDisallows(std::string_view path) const;

    RobotsReading m_reading = RobotsReading::Classic;
    bool m_refuseAll = false;
    std::vector<Node> m_nodes;
    std::vector<Rule> m_rules;
};

} // namespace vorrabine
