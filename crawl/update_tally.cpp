/*
 * Collects the outcomes of a crawl into a folder that held an earlier copy, under one mutex, and
 * turns them into a sorted update report. note keeps an entry only after begin(true) has made the
 * tally active, so begin has to come before the workers start. report reads the notes newest
 * first, so a record noted more than once counts only by its last outcome. It takes each file's
 * size and time from the worker's facts or from one stat, and after a complete crawl it adds index
 * entries with no record as gone. The stored LinkRecord pointers are dereferenced by report and
 * forEachNoted, so the records must still exist when either is called.
 */
#include "crawl/update_tally.h"

#include "crawl/link_tree.h"
#include "platform/url_parse.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_set>

namespace vorrabine {
namespace {

// The name below the save folder of a local path; empty when the path lies elsewhere.
std::string nameBelow(const std::string& saveRoot, const std::string& path)
{
    // The path must be longer than the root plus a slash and have a slash right after the root:
    // saveRoot "/s" with "/s/a.html" gives "a.html", while "/sx/a.html" and "/s/" give nothing.
    if (saveRoot.empty() || path.size() <= saveRoot.size() + 1 || path.compare(0, saveRoot.size(), saveRoot) != 0
        || path[saveRoot.size()] != '/')
        return {};
    return path.substr(saveRoot.size() + 1);
}

// Size and time of the local file, when there is one, in one look at the disk: the report
// describes every file of the copy.
void describeFile(ReportedFile& file, const std::string& path)
{
    struct stat info {};
    // A failed stat or a path that is not a regular file (a folder, say) leaves size and modified
    // at their defaults; the index pass in report reads modified 0 as a file that is no longer
    // there.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    file.size = static_cast<std::uint64_t>(info.st_size);
    // Only whole seconds are kept, the same unit as LocalFileFacts.
    file.modified = info.st_mtim.tv_sec;
}

bool sameServer(const UrlParts& a, const UrlParts& b)
{
    // Scheme and port must match exactly; only the host ignores letter case.
    return a.scheme == b.scheme && a.port == b.port && strcasecmp(a.host.c_str(), b.host.c_str()) == 0;
}

bool byUrl(const ReportedFile& a, const ReportedFile& b)
{
    return a.url < b.url;
}

} // namespace

void UpdateTally::begin(bool earlierCopy)
{
    std::lock_guard lock(m_lock);
    m_active = earlierCopy;
    // The notes are cleared even when the new crawl has no earlier copy, so no report can show
    // outcomes of an earlier crawl.
    m_noted.clear();
}

bool UpdateTally::active() const
{
    std::lock_guard lock(m_lock);
    return m_active;
}

void UpdateTally::note(LinkRecord& record, UpdateOutcome outcome, std::optional<LocalFileFacts> facts)
{
    std::lock_guard lock(m_lock);
    // The same record may be noted many times; report sorts that out.
    if (m_active)
        m_noted.push_back({&record, outcome, facts});
}

void UpdateTally::forEachNoted(const std::function<void(const LinkRecord& record, UpdateOutcome outcome)>& visit) const
{
    std::lock_guard lock(m_lock);
    for (const Noted& noted : m_noted)
        visit(*noted.record, noted.outcome);
}

std::optional<UpdateReport> UpdateTally::report(LinkTree& tree, const std::string& saveRoot, bool complete) const
{
    // The lock is held while the whole report is built, so workers calling note wait until it is
    // done.
    std::lock_guard lock(m_lock);
    if (!m_active)
        return std::nullopt;
    UpdateReport report;
    report.root = tree.root().url();
    report.complete = complete;
    report.finished =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();

    std::unordered_set<const LinkRecord*> counted;
    for (auto it = m_noted.rbegin(); it != m_noted.rend(); ++it) {
        const auto& [record, outcome, facts] = *it;
        // Walking backwards, the first entry met for a record is its last outcome; every older
        // entry for it is skipped.
        if (!counted.insert(record).second)
            continue;
        ReportedFile file;
        file.url = record->url();
        const std::string path = record->localPath();
        file.localPath = nameBelow(saveRoot, path);
        // Worker facts are used only for a file below the save folder; a file outside it gets an
        // empty local path and no size or time.
        if (!file.localPath.empty() && facts) {
            file.size = facts->size;
            file.modified = facts->modified;
        } else if (!file.localPath.empty()) {
            describeFile(file, path);
        }
        switch (outcome) {
        case UpdateOutcome::New:
            report.added.push_back(std::move(file));
            break;
        case UpdateOutcome::Changed:
            report.changed.push_back(std::move(file));
            break;
        case UpdateOutcome::Unchanged:
            report.unchanged.push_back(std::move(file));
            break;
        case UpdateOutcome::Gone:
            file.reason = record->info();
            report.gone.push_back(std::move(file));
            break;
        case UpdateOutcome::Failed:
            file.reason = record->info();
            report.failed.push_back(std::move(file));
            break;
        }
    }

    const std::optional<UrlParts> root = ParseUrl(report.root);
    // The extra gone entries need a completed crawl, a root URL that parses and a save folder.
    if (complete && root && !saveRoot.empty()) {
        std::set<std::string, std::less<>> gone;
        tree.index().forEachEntry([&](std::string_view name, std::string_view url) {
            // Index names under the removed folder are skipped, as are URLs already added by this
            // pass and URLs the registry still maps (its lookup drops any fragment).
            if (name.substr(0, RemovedFolderName.size() + 1) == std::string(RemovedFolderName) + "/"
                || gone.find(url) != gone.end() || tree.registry().find(url))
                return;
            const std::optional<UrlParts> parts = ParseUrl(url);
            if (!parts || !sameServer(*parts, *root))
                return;
            ReportedFile file;
            file.url = std::string(url);
            file.localPath = std::string(name);
            describeFile(file, saveRoot + "/" + file.localPath);
            // A file removed since is no part of the copy any more.
            if (file.modified == 0)
                return;
            file.reason = "No longer linked";
            gone.emplace(url);
            report.gone.push_back(std::move(file));
        });
    }
    // Each of the five lists is sorted by plain string order of the URL.
    for (std::vector<ReportedFile>* list :
         {&report.added, &report.changed, &report.unchanged, &report.gone, &report.failed})
        std::sort(list->begin(), list->end(), byUrl);
    return report;
}

} // namespace vorrabine
