#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// One URL of an update report.
struct ReportedFile {
    std::string url;
    std::string localPath;     // below the save folder, "/" between folders; empty when none
    std::uint64_t size = 0;    // bytes of the local file; 0 when there is none
    std::int64_t modified = 0; // the local file's time, seconds since 1970 (UTC); 0: none
    std::string reason;        // why it failed or is gone
};

// What a crawl into a save folder that held an earlier copy did to that copy.
struct UpdateReport {
    std::string root;
    std::int64_t finished = 0; // seconds since 1970 (UTC)
    bool complete = false;
    std::vector<ReportedFile> added, changed, unchanged, gone, failed;
};

inline constexpr std::string_view ChangesJsonName = "vorrabine_changes.json";
inline constexpr std::string_view ChangesPageName = "vorrabine_changes.html";
// Gone files are moved below this folder of the save folder, in a folder per day.
inline constexpr std::string_view RemovedFolderName = ".removed";

// "3 new, 2 changed, 40 unchanged, 1 gone, 0 failed"
std::string UpdateSummaryLine(const UpdateReport& report);

// The report for scripts (JSON) and for a person (a page whose links open the local
// copies from disk).
std::string UpdateReportJson(const UpdateReport& report);
std::string UpdateReportPage(const UpdateReport& report);

// Writes both into the save folder (each through a temporary file, so a reader never sees
// half a report); false when either could not be written.
bool WriteUpdateReport(const UpdateReport& report, const std::string& saveRoot);

// Moves the local files of the gone URLs to "<saveRoot>/.removed/<day>/<local path>",
// keeping their folders, and points their local paths there. A local path that would lead
// outside the save folder is left alone. The number of files moved.
std::size_t MoveGoneFiles(UpdateReport& report, const std::string& saveRoot, std::string_view day);

} // namespace vorrabine
