#pragma once

#include <string>
#include <vector>

namespace vorrabine {

struct UserAgentPreset {
    std::string name;
    std::string agent;
};

// The presets in list order: "(none)", the program's own agent, and today's common
// browsers on the systems they usually run on, each with the agent text it sends.
std::vector<UserAgentPreset> UserAgentPresets();

} // namespace vorrabine
