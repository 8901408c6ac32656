#include "app/ui/options/user_agent_presets.h"

#include "crawl/settings.h"

namespace vorrabine {

std::vector<UserAgentPreset> UserAgentPresets(const RegistryStore& store)
{
    std::string browser = store.readText(BrowserSettingsSection, BrowserAgentValue);
    if (browser.size() > MaxBrowserAgentLength)
        browser.resize(MaxBrowserAgentLength);
    return {
        {"(none)", ""},
        {"Vorrabine", DefaultUserAgent()},
        {"Microsoft Internet Explorer", std::move(browser)},
        {"Netscape 4.5", "Mozilla/4.5 [en] (Win95; I)"},
        {"Opera v3.5", "Mozilla/4.0 (compatible; Opera/3.0; Windows NT 4.0) 3.50"},
    };
}

} // namespace vorrabine
