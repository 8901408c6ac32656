/*
 * Turns an UpdateReport into a one-line summary, a JSON document and an HTML page, writes the two
 * documents into the save folder, and moves gone files below the removed folder. sectionsOf lists
 * the five file groups in one fixed order, so the JSON counts, the JSON arrays and the page
 * sections all follow that order. Every text placed in the page is first mended to UTF-8 and then
 * HTML-escaped. MoveGoneFiles rewrites the local paths of the files it moves, so calling it before
 * WriteUpdateReport makes the written report point at their new places.
 */
#include "output/update_report.h"

#include "output/html_text.h"
#include "output/json_text.h"
#include "output/text_encoding.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vorrabine {
namespace {

namespace fs = std::filesystem;

std::string isoTime(std::int64_t seconds)
{
    // Zero stands for "no time" in the report's fields, so it gives an empty text rather than the
    // start of 1970.
    if (seconds == 0)
        return {};
    const std::chrono::sys_seconds when{std::chrono::seconds{seconds}};
    // floor keeps times before 1970 on the right day with a non-negative time of day. Example:
    // 90061 seconds is day 1 plus 3661 seconds, which gives "1970-01-02T01:01:01Z".
    const auto day = std::chrono::floor<std::chrono::days>(when);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{when - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::string htmlText(std::string_view text)
{
    // Mending comes first, so the page, which declares UTF-8, receives only well-formed sequences;
    // a stray byte shows as U+FFFD.
    return HtmlEscaped(MendedUtf8(text));
}

// A local path as a relative reference a browser opens from disk: every byte but the
// unreserved ones and "/" escaped, so no name can read as a scheme, a query or markup.
std::string localReference(std::string_view path)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.'
            || u == '_' || u == '~' || u == '/') {
            out += c;
        } else {
            out += '%';
            // Example: a space (0x20) becomes "%20", and a "#" becomes "%23".
            out += Hex[u >> 4];
            out += Hex[u & 15];
        }
    }
    // A first segment with a ":" could read as a scheme; "./" keeps it a path.
    return "./" + out;
}

struct Section {
    const char* key;
    const char* heading;
    // Points into the report, so a section is usable only while that report lives.
    const std::vector<ReportedFile>* files;
};

std::vector<Section> sectionsOf(const UpdateReport& report)
{
    return {{"new", "New", &report.added},
            {"changed", "Changed", &report.changed},
            {"unchanged", "Unchanged", &report.unchanged},
            {"gone", "Gone", &report.gone},
            {"failed", "Failed", &report.failed}};
}

bool writeWhole(const fs::path& path, const std::string& text)
{
    // The new text goes to a file beside the target and is then renamed over it, so the report
    // file holds either its old text or the whole new one.
    fs::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // The inner block closes the stream before the rename.
        if (!out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush())
            return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error)
        fs::remove(temporary, error);
    return !error;
}

// True when the relative path names something below the folder: no "..", no root, no
// empty name.
bool staysBelow(const fs::path& relative)
{
    // Rooted paths are refused on every platform, since appending them to the save folder would
    // replace the folder.
    if (relative.empty() || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
        return false;
    // After lexically_normal, "a/../b" has become "b" and passes, while "../b" keeps its ".." and
    // fails. A path that normalizes to "." fails as well.
    for (const fs::path& part : relative)
        if (part == ".." || part == ".")
            return false;
    return true;
}

} // namespace

std::string UpdateSummaryLine(const UpdateReport& report)
{
    return std::to_string(report.added.size()) + " new, " + std::to_string(report.changed.size()) + " changed, "
        + std::to_string(report.unchanged.size()) + " unchanged, " + std::to_string(report.gone.size()) + " gone, "
        + std::to_string(report.failed.size()) + " failed";
}

std::string UpdateReportJson(const UpdateReport& report)
{
    // Strings go through AppendJsonString, and times are ISO texts that are empty for 0.
    std::string out = "{\n  \"root\": ";
    AppendJsonString(out, report.root);
    out += ",\n  \"finished\": ";
    AppendJsonString(out, isoTime(report.finished));
    out += ",\n  \"complete\": ";
    out += report.complete ? "true" : "false";
    out += ",\n  \"counts\": {";
    bool first = true;
    for (const Section& section : sectionsOf(report)) {
        // The first count has no comma in front: ' "new": 3, "changed": 2, ...'.
        out += first ? " \"" : ", \"";
        out += section.key;
        out += "\": " + std::to_string(section.files->size());
        first = false;
    }
    out += " }";
    for (const Section& section : sectionsOf(report)) {
        out += ",\n  \"";
        out += section.key;
        out += "\": [";
        bool firstFile = true;
        for (const ReportedFile& file : *section.files) {
            out += firstFile ? "\n    {\"url\": " : ",\n    {\"url\": ";
            AppendJsonString(out, file.url);
            out += ", \"path\": ";
            AppendJsonString(out, file.localPath);
            out += ", \"size\": " + std::to_string(file.size) + ", \"modified\": ";
            AppendJsonString(out, isoTime(file.modified));
            // The reason key is left out when the reason is empty, not written as an empty string.
            if (!file.reason.empty()) {
                out += ", \"reason\": ";
                AppendJsonString(out, file.reason);
            }
            out += '}';
            firstFile = false;
        }
        // An empty group gives "[]" on the key's own line.
        out += firstFile ? "]" : "\n  ]";
    }
    out += "\n}\n";
    return out;
}

std::string UpdateReportPage(const UpdateReport& report)
{
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Update of " + htmlText(report.root)
        + "</title>\n<style>body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}"
          "td,th{padding:2px 10px;text-align:left;vertical-align:top}tr:nth-child(even){background:#f2f2f2}"
          "td.n{text-align:right}</style></head>\n<body>\n<h1>Update of "
        + htmlText(report.root) + "</h1>\n<p>" + htmlText(UpdateSummaryLine(report)) + " &middot; "
        + htmlText(isoTime(report.finished)) + (report.complete ? "" : " &middot; the crawl was stopped") + "</p>\n";
    for (const Section& section : sectionsOf(report)) {
        out += "<h2 id=\"";
        out += section.key;
        out += "\">";
        out += section.heading;
        out += " (" + std::to_string(section.files->size()) + ")</h2>\n";
        if (section.files->empty())
            continue;
        out += "<table>\n<tr><th>URL</th><th>Local copy</th><th>Size</th><th>Date</th>";
        // The group is recognised by comparing its vector's address with the report's own vectors.
        // This works because sectionsOf points into this same report.
        out += section.files == &report.failed || section.files == &report.gone ? "<th>Why</th></tr>\n" : "</tr>\n";
        for (const ReportedFile& file : *section.files) {
            out += "<tr><td>" + htmlText(file.url) + "</td><td>";
            // Without a local copy the cell stays empty rather than holding a link.
            if (!file.localPath.empty())
                out += "<a href=\"" + localReference(file.localPath) + "\">" + htmlText(file.localPath) + "</a>";
            // A size of 0 means there is no local file, so the cell is left empty.
            out += "</td><td class=\"n\">" + (file.size ? std::to_string(file.size) : std::string()) + "</td><td>"
                + htmlText(isoTime(file.modified)) + "</td>";
            if (section.files == &report.failed || section.files == &report.gone)
                out += "<td>" + htmlText(file.reason) + "</td>";
            out += "</tr>\n";
        }
        out += "</table>\n";
    }
    out += "</body></html>\n";
    return out;
}

bool WriteUpdateReport(const UpdateReport& report, const std::string& saveRoot)
{
    const fs::path folder(saveRoot);
    // Both documents are built and written before the results are combined, so a failed JSON file
    // does not stop the page from being written.
    const bool json = writeWhole(folder / ChangesJsonName, UpdateReportJson(report));
    const bool page = writeWhole(folder / ChangesPageName, UpdateReportPage(report));
    return json && page;
}

std::size_t MoveGoneFiles(UpdateReport& report, const std::string& saveRoot, std::string_view day)
{
    std::size_t moved = 0;
    const fs::path root(saveRoot);
    // The day text is used as it is, as one path element below the removed folder.
    const fs::path removed = fs::path(RemovedFolderName) / fs::path(day);
    for (ReportedFile& file : report.gone) {
        const fs::path relative = fs::path(file.localPath).lexically_normal();
        // Files already below the removed folder are left where they are, so a gone file recorded
        // there is not moved a second time.
        if (!staysBelow(relative) || *relative.begin() == RemovedFolderName)
            continue;
        std::error_code error;
        // A link below the save folder could lead out of it: only plain files move.
        if (!fs::is_regular_file(fs::symlink_status(root / relative, error)))
            continue;
        const fs::path target = removed / relative;
        fs::create_directories((root / target).parent_path(), error);
        if (error)
            continue;
        fs::rename(root / relative, root / target, error);
        // A failed rename leaves the file and its recorded path as they were, and the file is not
        // counted.
        if (error)
            continue;
        // generic_string writes "/" between folders, the form ReportedFile::localPath uses.
        file.localPath = target.generic_string();
        ++moved;
    }
    return moved;
}

} // namespace vorrabine
