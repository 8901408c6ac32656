#pragma once

#include "output/version_check.h"

#include <functional>
#include <string>

namespace vorrabine {

class CrawlController;
class InternetSession;
class LinkRecord;

// Tells the user that a newer release exists and says whether it was shown. A headless
// run has nobody to tell and sets none.
using ReleaseAnnouncer = std::function<ReleaseAnnouncement(const std::string& release)>;

// The new-release check that every worker runs before a link; only the first call of the
// process asks the update server, over the worker's own session.
void RunReleaseCheck(CrawlController& controller, InternetSession& session, const LinkRecord& record,
                     const ReleaseAnnouncer& announce);

} // namespace vorrabine
