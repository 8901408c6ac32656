#pragma once

#include "crawl/crawl_journal_entries.h"

#include <string>
#include <vector>

namespace vorrabine {

class CrawlStats;
class LinkRecord;
class LinkTree;
class UpdateTally;

// Builds the records of a journal's image under the tree's root, which already has the
// image's root URL: each one registered as a found link would be, those read to their end
// marked complete with what the journal kept of them (and counted in the statistics).
// Local paths come from the URLs as for any found link; a kept path is taken only below
// the save root. A tally, when given, begins as the journal's crawl began (updating an
// earlier copy or not) with the outcomes it kept. Returns the links that wait, in queue
// order.
std::vector<LinkRecord*> RestoreJournalImage(LinkTree& tree, CrawlStats& stats, const JournalImage& image,
                                             const std::string& saveRoot, UpdateTally* updates = nullptr);

} // namespace vorrabine
