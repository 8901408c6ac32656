// The standard reading of a robots.txt file: groups, Allow and Disallow, and the longest
// matching rule.
#include "crawl/robots_rules.h"

#include <algorithm>

namespace vorrabine {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// The robot name whose group applies to this program.
constexpr std::string_view OwnAgentName = "vorrabine";

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoreCase(std::string_view text, std::string_view lowerName)
{
    return text.size() == lowerName.size()
        && std::equal(text.begin(), text.end(), lowerName.begin(), [](char a, char b) { return asciiLower(a) == b; });
}

// The robot name of a User-agent value: "Vorrabine/1.0 (x)" names "Vorrabine".
std::string_view productToken(std::string_view value)
{
    std::size_t end = 0;
    while (
        end < value.size()
        && ((asciiLower(value[end]) >= 'a' && asciiLower(value[end]) <= 'z') || value[end] == '-' || value[end] == '_'))
        ++end;
    return value.substr(0, end);
}

} // namespace

bool RobotsRules::parseStandard(std::string_view body)
{
    if (body.starts_with(ByteOrderMark))
        body.remove_prefix(ByteOrderMark.size());

    std::vector<Rule> own;
    std::vector<Rule> any;
    bool ownGroupSeen = false;
    bool groupIsOwn = false;
    bool groupIsAny = false;
    // User-agent lines in a row open one group together; the first one after a rule
    // opens the next group.
    bool readingAgents = false;
    while (!body.empty()) {
        const std::size_t end = body.find_first_of("\r\n");
        std::string_view line = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);

        line = line.substr(0, line.find('#'));
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = trimBlanks(line.substr(0, colon));
        std::string_view value = trimBlanks(line.substr(colon + 1));
        if (equalsIgnoreCase(key, "user-agent")) {
            if (!readingAgents) {
                groupIsOwn = false;
                groupIsAny = false;
                readingAgents = true;
            }
            if (value == "*") {
                groupIsAny = true;
            } else if (equalsIgnoreCase(productToken(value), OwnAgentName)) {
                groupIsOwn = true;
                ownGroupSeen = true;
            }
            continue;
        }
        const bool allow = equalsIgnoreCase(key, "allow");
        if (!allow && !equalsIgnoreCase(key, "disallow"))
            continue;
        readingAgents = false;
        if (value.empty() || (!groupIsOwn && !groupIsAny))
            continue;
        if (own.size() + any.size() >= MaxRobotsRuleNodes)
            break;
        // A value written without its leading slash is read as if it had one.
        std::string written;
        if (value.front() != '/' && value.front() != '*') {
            written = "/";
            written += value;
            value = written;
        }
        if (groupIsOwn)
            own.push_back({RobotsPattern(value), allow});
        if (groupIsAny)
            any.push_back({RobotsPattern(value), allow});
    }

    // A group for this program, even an empty one, replaces the group for every robot.
    m_rules = std::move(ownGroupSeen ? own : any);
    // The first rule that matches decides: the longest, and of equal ones the Allow.
    std::stable_sort(m_rules.begin(), m_rules.end(), [](const Rule& a, const Rule& b) {
        if (a.pattern.length() != b.pattern.length())
            return a.pattern.length() > b.pattern.length();
        return a.allow && !b.allow;
    });
    return !m_rules.empty();
}

bool RobotsRules::standardDisallows(std::string_view path) const
{
    // Every link is checked: a path that needs its normal form built reuses one buffer
    // per thread.
    thread_local std::string normal;
    if (!IsRobotsNormalForm(path)) {
        normal.clear();
        AppendRobotsNormalForm(normal, path);
        path = normal;
    }
    for (const Rule& rule : m_rules) {
        if (rule.pattern.matches(path))
            return !rule.allow;
    }
    return false;
}

} // namespace vorrabine
