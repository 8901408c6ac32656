/*
 * Builds a new copy of the fixed list of user agent presets on each call; the presets dialog maps
 * list rows to these entries by position.
 */
#include "app/ui/options/user_agent_presets.h"

#include "crawl/settings.h"

namespace vorrabine {

std::vector<UserAgentPreset> UserAgentPresets()
{
    return {
        {"(none)", ""},
        {"Vorrabine", DefaultUserAgent()},
        {"Firefox on Windows", "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:133.0) Gecko/20100101 Firefox/133.0"},
        {"Firefox on Linux", "Mozilla/5.0 (X11; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0"},
        {"Chrome on Windows",
         "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/131.0.0.0 Safari/537.36"},
        {"Chrome on Android",
         "Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/131.0.0.0 Mobile Safari/537.36"},
        {"Safari on macOS",
         "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/18.1 Safari/605.1.15"},
        {"Edge on Windows",
         "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0"},
    };
}

} // namespace vorrabine
