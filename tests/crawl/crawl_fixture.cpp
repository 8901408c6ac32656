#include "tests/crawl/crawl_fixture.h"

#include "crawl/html_attribute.h"
#include "platform/url_escape.h"

#include <regex>

namespace vorrabine::test {

void UseTestSettings(Settings& settings, const std::string& folder, int maxThreads)
{
    settings.saveFolder = folder;
    settings.workerPause = 0;
    settings.maxThreads = static_cast<std::uint16_t>(maxThreads);
    // The classic scanning, naming and rewriting, unless a test asks for modern pages.
    settings.modernPages = false;
    // The site's own links decide what is fetched, unless a test asks for its sitemaps.
    settings.useSitemaps = false;
}

std::vector<std::string> References(const std::string& page)
{
    static const std::regex attribute(R"re((?:href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), attribute); it != std::sregex_iterator(); ++it)
        out.push_back(DecodeAttributeValue((*it)[1].str()));
    return out;
}

std::filesystem::path FileOfReference(const std::filesystem::path& folder, const std::string& reference)
{
    const std::string bytes = PercentDecodeAll(reference.substr(0, reference.find_first_of("?#")));
    return (folder / bytes).lexically_normal();
}

} // namespace vorrabine::test
