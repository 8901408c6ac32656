#pragma once

#include <string>
#include <vector>

namespace vorrabine {

// A page of the crawl as the package lists it.
struct WaczPage {
    std::string url;
    std::string title;     // may be empty
    std::string timestamp; // "2026-12-17T15:30:00Z"
};

// What goes into a package: the archive files, their index and the crawl's pages.
struct WaczContents {
    std::vector<std::string> archiveFiles;
    std::string indexFile;
    std::vector<WaczPage> pages;
    std::string software; // "Vorrabine v0.1 - ..."
    std::string title;    // the crawl's root URL
};

// Packs a crawl's web archive as one file that web-based replay tools open (WACZ 1.1.1):
// a zip of stored entries, archive/ (the WARC files), indexes/index.cdxj, pages/pages.jsonl
// and datapackage.json with each file's size and sha256. Written through a temporary
// file beside path; false (and a log entry) when it cannot be, or when a file passes the
// 4 GB a plain zip entry can hold.
[[nodiscard]] bool WriteWaczPackage(const std::string& path, const WaczContents& contents);

} // namespace vorrabine
