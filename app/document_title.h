#pragma once

#include <string>
#include <string_view>

namespace vorrabine {

// The document type: application title, document name (none), new-file base name,
// file-dialog filter, extension, shell file type and its name, one a line.
inline constexpr std::string_view DocumentTypeDescription =
    "Vorrabine\n\nVorrb\nVorrabine URL Profiles (*.vorr)\n.vorr\nVorrabine.Document\nVorrabine URL Profile";
inline constexpr std::string_view ApplicationTitle = "Vorrabine";
inline constexpr std::string_view ProfileExtension = ".vorr";
inline constexpr std::string_view ProfileFileFilter = "Vorrabine URL Profiles (*.vorr)";

// String-table numbers of the document's texts.
inline constexpr int NoUrlSelectedText = 31053;
inline constexpr int WorkingOfflineText = 31078;

// The document title for a root URL: without a leading "http://", then without a
// leading "https://" (both as written, letter case counts); "No URL Selected" when
// nothing is left; " - [Working Offline]" appended while offline.
//   "https://example.com/a" -> "example.com/a"     "HTTP://x/" -> "HTTP://x/"
[[nodiscard]] std::string DocumentTitle(std::string_view rootUrl, bool workingOffline);

// The main window caption: "<title> - Vorrabine".
[[nodiscard]] std::string WindowCaption(std::string_view title);

// The file name proposed when a profile is saved: the title cut before its first ":",
// "/" or "\", and ".vorr".
//   "example.com/docs/" -> "example.com.vorr"
[[nodiscard]] std::string ProposedProfileFileName(std::string_view title);

// Whether a URL text names the same root as rootUrl: equal texts, or the same scheme,
// host, port, path and query, with scheme and host compared without regard to letter case.
//   "HTTP://EXAMPLE.com/Index.html", "http://example.com:80/Index.html" -> true
[[nodiscard]] bool SameRootUrl(std::string_view text, std::string_view rootUrl);

} // namespace vorrabine
