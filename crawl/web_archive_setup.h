#pragma once

#include "crawl/settings.h"
#include "output/warc_writer.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vorrabine {

// "<save folder>/<host>-<UTC yyyymmddHHMMSS>.warc.gz" for a crawl of rootUrl started at
// time; characters of the host that are no part of a plain name become "_".
[[nodiscard]] std::string DefaultWebArchivePath(const std::string& saveFolder, std::string_view rootUrl,
                                                std::time_t time);

// The archive a crawl of rootUrl writes: the one the run names, else the default one when
// the settings ask for it; null when none is asked for or it cannot be created.
[[nodiscard]] std::shared_ptr<WarcWriter> OpenCrawlArchive(const Settings& settings, const std::string& rootUrl);

// Packs a finished archive when the settings ask for it; titleOf gives a page's title
// ("" when unknown). False when a package was asked for and could not be written.
[[nodiscard]] bool PackageCrawlArchive(const Settings& settings, const WarcWriter& archive,
                                       const std::function<std::string(const std::string& url)>& titleOf);

} // namespace vorrabine
