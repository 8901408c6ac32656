#pragma once

#include "crawl/crawl_run.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vorrabine {

// How an entry of the batch list stands, for the batch window.
enum class BatchEntryState {
    Running,
    Complete,
    Aborted,
    NotStarted, // an unusable address, or nothing to do
};

// What the window shows of the document; every call comes on the user-interface thread.
// The defaults do nothing, so a command-line run needs no listener at all.
class DocumentListener {
public:
    virtual ~DocumentListener() = default;
    // The main window caption: the title, " - " and "Vorrabine".
    virtual void captionChanged(const std::string& /*caption*/) {}
    // The batch list changed (a batch file read, an entry removed or moved, the list
    // emptied): the batch window shows these rows, none of them run yet.
    virtual void batchListChanged(const std::vector<std::string>& /*entries*/) {}
    // A batch entry started or ended.
    virtual void batchEntryChanged(std::size_t /*index*/, BatchEntryState /*state*/) {}
    // An opened input: put the text at the top of the URL box and select it.
    virtual void urlBoxSelected(const std::string& /*text*/) {}
    // The end of a crawl was logged: the status bar's message and the tree rebuilt. Runs
    // before the end-of-download actions.
    virtual void crawlEnded(CrawlOutcome /*outcome*/) {}
    // The filter tree was replaced as a whole: the filter bar rebuilds its tree.
    virtual void filterTreeReplaced() {}
};

} // namespace vorrabine
