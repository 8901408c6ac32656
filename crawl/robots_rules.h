#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// A robots.txt file is outside input: only this many bytes of it are read.
inline constexpr std::size_t MaxRobotsBodyBytes = 512 * 1024;
// More path components than this in one server's rules end the reading, as a broken
// transfer would: real files hold a few hundred rules, a hostile one could hold a million.
inline constexpr std::size_t MaxRobotsRuleNodes = 50000;

// The disallowed paths of one server as a tree of lower-case path components. A node is
// disallowed when a Disallow rule ends at it; a path is refused when the deepest node it
// reaches is disallowed, so /a/b/c next to /a lets /a/b/x through again.
//
// The nodes live in one flat array (index 0 is the root), so neither a deep rule nor the
// destruction of a large tree recurses.
class RobotsRules {
public:
    RobotsRules();

    // Example input (each line lower-cased before it is looked at):
    //   User-agent: OtherBot
    //   Disallow: /
    //   User-agent: *
    //   Disallow: /cgi-bin/
    //   Disallow: /private
    // Only the records naming "vorrabine" or "*" count, the lines before the first
    // User-agent line count too. An empty Disallow drops every rule read so far. Lines end
    // in CR, LF or CRLF; comments and wildcards are not understood, except a rule path that
    // is exactly "*". Returns false when the file held no rule at all (the server then has
    // no rules), true otherwise (even if an empty Disallow emptied the tree again).
    [[nodiscard]] bool parse(std::string_view body);

    // Adds one rule path ("/private", "cgi-bin/", "*"). False when the node limit was
    // reached and the rule was not added whole.
    [[nodiscard]] bool addRule(std::string_view rulePath);
    void clear();

    // True when the display path (the object cut at "?", "#" and "@") is refused. Both
    // sides are compared in lower case.
    [[nodiscard]] bool disallows(std::string_view displayPath) const;

    bool empty() const { return m_nodes.size() == 1 && !m_nodes[0].disallowed; }
    std::size_t nodeCount() const { return m_nodes.size(); }

private:
    struct Node {
        std::map<std::string, std::uint32_t, std::less<>> children;
        bool disallowed = false;
    };

    std::vector<Node> m_nodes;
};

} // namespace vorrabine
