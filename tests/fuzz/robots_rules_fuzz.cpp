// Feeds arbitrary bytes to the robots.txt reader in both readings and asks it about paths
// taken from the same input: nothing may crash, hang or grow past the rule limit, and a
// rule always matches the path it was written from.
#include "crawl/robots_pattern.h"
#include "crawl/robots_rules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void tryPaths(const vorrabine::RobotsRules& rules, std::string_view input)
{
    // Every line of the input is also tried as a path.
    for (std::size_t start = 0; start < input.size();) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        static_cast<void>(rules.disallows(input.substr(start, end - start)));
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using vorrabine::RobotsReading;
    std::string_view input(reinterpret_cast<const char*>(data), size);

    vorrabine::RobotsRules rules;
    for (RobotsReading reading : {RobotsReading::Classic, RobotsReading::Standard}) {
        static_cast<void>(rules.parse(input, reading));
        if (rules.nodeCount() > vorrabine::MaxRobotsRuleNodes)
            std::abort();
        tryPaths(rules, input);
    }

    // Classic: a rule of exactly "/" marks the root, and no deeper rule lifts it again.
    static_cast<void>(rules.parse(input, RobotsReading::Classic));
    if (rules.addRule("/") && (!rules.disallows("/") || !rules.disallows("/x/y")))
        std::abort();

    // Standard: each line, taken as a rule, matches itself (without a final "$") as a path
    // whatever escapes, wildcards and bytes it holds.
    for (std::size_t start = 0; start < input.size();) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        std::string_view written = line;
        if (!written.empty() && written.back() == '$')
            written.remove_suffix(1);
        std::string path;
        vorrabine::AppendRobotsNormalForm(path, written);
        if (!vorrabine::RobotsPattern(line).matches(path))
            std::abort();
    }
    return 0;
}
