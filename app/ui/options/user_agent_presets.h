#pragma once

#include "platform/registry_store.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// Where the desktop browser's agent text is kept in the current user's store.
inline constexpr std::string_view BrowserSettingsKey = "Software\\Microsoft\\Windows\\CurrentVersion";
inline constexpr std::string_view BrowserSettingsSection = "Internet Settings";
inline constexpr std::string_view BrowserAgentValue = "User Agent";
inline constexpr std::size_t MaxBrowserAgentLength = 300;

struct UserAgentPreset {
    std::string name;
    std::string agent;
};

// The presets in list order: "(none)", the program's own agent, the browser's agent from
// store (empty when it holds none), and two fixed agents.
std::vector<UserAgentPreset> UserAgentPresets(
    const RegistryStore& store = RegistryStore(Hive::CurrentUser, BrowserSettingsKey));

} // namespace vorrabine
