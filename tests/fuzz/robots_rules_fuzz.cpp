// Feeds arbitrary bytes to the robots.txt reader and asks it about paths taken from the
// same input: nothing may crash, hang or grow past the node limit.
#include "crawl/robots_rules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    vorrabine::RobotsRules rules;
    static_cast<void>(rules.parse(input));
    if (rules.nodeCount() > vorrabine::MaxRobotsRuleNodes)
        std::abort();

    // Every line of the input is also tried as a path.
    for (std::size_t start = 0; start < input.size();) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        static_cast<void>(rules.disallows(input.substr(start, end - start)));
        start = end + 1;
    }
    // A rule of exactly "/" marks the root: the root path itself is then refused. (Deeper
    // paths may be allowed again by deeper rules: the deepest node reached decides.)
    if (rules.addRule("/") && !rules.disallows("/"))
        std::abort();
    return 0;
}
