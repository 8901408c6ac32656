#include "crawl/robots_rules.h"

#include "crawl/scan_ascii.h"

#include <utility>

namespace vorrabine {
namespace {

constexpr std::string_view UserAgentPrefix = "user-agent:";
constexpr std::string_view DisallowPrefix = "disallow:";
// The robot names whose records apply to this program.
constexpr std::string_view OwnAgentName = "vorrabine";
constexpr std::string_view AnyAgentName = "*";

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

using scan_ascii::trimmed;

// Lower case for ASCII letters only: the result must not depend on the process locale.
void lowerInPlace(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    lowerInPlace(out);
    return out;
}

// Splits the first component off a path: one leading separator is skipped and the
// component runs up to the next separator, where the rest begins.
// "/a/b" gives "a" and "/b"; "a/b" gives "a" and "/b"; "/" and "" give an empty component.
std::pair<std::string_view, std::string_view> splitComponent(std::string_view path)
{
    if (!path.empty() && isSeparator(path.front()))
        path.remove_prefix(1);
    std::size_t end = 0;
    while (end < path.size() && !isSeparator(path[end]))
        ++end;
    return {path.substr(0, end), path.substr(end)};
}

} // namespace

RobotsRules::RobotsRules()
{
    m_nodes.emplace_back();
}

void RobotsRules::clear()
{
    m_nodes.clear();
    m_nodes.emplace_back();
    m_rules.clear();
    m_refuseAll = false;
}

void RobotsRules::refuseAll()
{
    m_refuseAll = true;
}

bool RobotsRules::addRule(std::string_view rulePath)
{
    if (rulePath == "*") {
        m_nodes[0].disallowed = true;
        return true;
    }
    // Count the nodes the rule needs first, so that a rule that does not fit leaves the
    // tree as it was: half a rule would open paths below an existing one.
    std::size_t missing = 0;
    std::uint32_t node = 0;
    bool walkingExisting = true;
    for (std::string_view rest = rulePath;;) {
        auto [component, after] = splitComponent(rest);
        if (component.empty())
            break;
        if (walkingExisting) {
            auto it = m_nodes[node].children.find(component);
            if (it != m_nodes[node].children.end())
                node = it->second;
            else
                walkingExisting = false;
        }
        if (!walkingExisting)
            ++missing;
        rest = after;
    }
    if (m_nodes.size() + missing > MaxRobotsRuleNodes)
        return false;

    node = 0;
    for (std::string_view rest = rulePath;;) {
        auto [component, after] = splitComponent(rest);
        if (component.empty()) {
            m_nodes[node].disallowed = true;
            return true;
        }
        auto it = m_nodes[node].children.find(component);
        if (it != m_nodes[node].children.end()) {
            node = it->second;
        } else {
            auto child = static_cast<std::uint32_t>(m_nodes.size());
            m_nodes[node].children.emplace(std::string(component), child);
            m_nodes.emplace_back();
            node = child;
        }
        rest = after;
    }
}

bool RobotsRules::disallows(std::string_view path) const
{
    if (m_refuseAll)
        return true;
    return m_reading == RobotsReading::Standard ? standardDisallows(path) : classicDisallows(path);
}

bool RobotsRules::classicDisallows(std::string_view displayPath) const
{
    // Every link is checked: the lower-case copy reuses one buffer per thread.
    thread_local std::string path;
    path.assign(displayPath);
    lowerInPlace(path);
    std::uint32_t node = 0;
    for (std::string_view rest = path;;) {
        // A Disallow covers everything below it: no deeper rule lifts it again.
        if (m_nodes[node].disallowed)
            return true;
        auto [component, after] = splitComponent(rest);
        if (component.empty())
            return false;
        auto it = m_nodes[node].children.find(component);
        if (it == m_nodes[node].children.end())
            return false;
        node = it->second;
        rest = after;
    }
}

bool RobotsRules::parse(std::string_view body, RobotsReading reading)
{
    clear();
    m_reading = reading;
    if (body.size() > MaxRobotsBodyBytes) {
        // The last line read would be cut short; a cut rule path could refuse the wrong
        // folder, so it is dropped.
        body = body.substr(0, MaxRobotsBodyBytes);
        std::size_t lastEnd = body.find_last_of("\r\n");
        body = lastEnd == std::string_view::npos ? std::string_view{} : body.substr(0, lastEnd);
    }
    return reading == RobotsReading::Standard ? parseStandard(body) : parseClassic(body);
}

bool RobotsRules::parseClassic(std::string_view body)
{
    bool applies = true;
    bool sawRule = false;
    while (!body.empty()) {
        std::size_t end = body.find_first_of("\r\n");
        std::string_view raw = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);

        const std::string line = lowered(raw);
        std::string_view view = line;
        if (view.substr(0, UserAgentPrefix.size()) == UserAgentPrefix) {
            std::string_view agent = trimmed(view.substr(UserAgentPrefix.size()));
            applies = agent.find(OwnAgentName) != std::string_view::npos
                || agent.find(AnyAgentName) != std::string_view::npos;
        } else if (applies && view.substr(0, DisallowPrefix.size()) == DisallowPrefix) {
            std::string_view rulePath = trimmed(view.substr(DisallowPrefix.size()));
            if (rulePath.empty()) {
                clear();
                continue;
            }
            if (!addRule(rulePath))
                break;
            sawRule = true;
        }
    }
    return sawRule;
}

} // namespace vorrabine
