#pragma once

#include "output/update_report.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vorrabine {

class LinkRecord;
class LinkTree;

// What one record's step did to the copy an earlier crawl left.
enum class UpdateOutcome : std::uint8_t { New, Changed, Unchanged, Gone, Failed };

// The local file as the worker last saw it.
struct LocalFileFacts {
    std::uint64_t size = 0;
    std::int64_t modified = 0; // seconds since 1970 (UTC)
};

// The outcomes of a crawl into a save folder that held an earlier copy, kept as the
// workers end their steps and turned into the update report when the crawl ends. A resumed
// crawl goes on with the same tally; a record's last outcome counts.
class UpdateTally {
public:
    // A crawl starts from its root; earlierCopy: the save folder's index names files.
    void begin(bool earlierCopy);
    bool active() const;
    // Called by the worker that ended the record's step. facts: the local file, when the
    // worker knows it as it is now; the report then need not look at it again.
    void note(LinkRecord& record, UpdateOutcome outcome, std::optional<LocalFileFacts> facts = std::nullopt);
    // The report of the crawl (nothing when the save folder held no earlier copy). Once the
    // crawl has completed, a file the index names for a URL of the root's server that no
    // record of this crawl stands for is gone too: nothing links to it any more.
    std::optional<UpdateReport> report(LinkTree& tree, const std::string& saveRoot, bool complete) const;
    // Each outcome noted so far, in the order noted (the last of a record counts).
    void forEachNoted(const std::function<void(const LinkRecord& record, UpdateOutcome outcome)>& visit) const;

private:
    mutable std::mutex m_lock;
    bool m_active = false;
    struct Noted {
        LinkRecord* record = nullptr;
        UpdateOutcome outcome = UpdateOutcome::Unchanged;
        std::optional<LocalFileFacts> facts;
    };
    std::vector<Noted> m_noted;
};

} // namespace vorrabine
