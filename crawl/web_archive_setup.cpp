/*
 * Chooses where a crawl's WARC archive goes, opens it and, once the crawl is done, packs it into a
 * WACZ package. OpenCrawlArchive uses the path the settings name, or else one built by
 * DefaultWebArchivePath. It creates the parent folders, opens the writer, and then hands the
 * writer the captures listed in the other .cdxj indexes of that folder, so that revisits can refer
 * to them. PackageCrawlArchive takes the same writer after the crawl and, when only the package
 * flag is set, derives the package path from the archive's index path.
 */
#include "crawl/web_archive_setup.h"

#include "crawl/download_thread.h"
#include "output/cdxj_reader.h"
#include "output/file_bytes.h"
#include "output/log.h"
#include "platform/url_parse.h"

#include <cctype>
#include <filesystem>
#include <optional>

namespace vorrabine {
namespace {

// The stamp "%Y%m%d%H%M%S" needs 14 characters plus the terminator; 32 leaves room.
constexpr std::size_t TimeTextSize = 32;
// Indexes larger than this are not read: an earlier crawl's is far smaller.
constexpr std::size_t MaxIndexBytes = std::size_t{256} * 1024 * 1024;

// The captures the indexes of earlier archives in the folder list, for revisits to refer
// to; the files are outside input, and one that cannot be read is passed over.
void rememberEarlierCaptures(WarcWriter& writer, const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::size_t known = 0;
    // An empty folder means the current directory; the loop stops quietly at the first error, such
    // as an unreadable folder.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path& path = it->path();
        // The writer's own index is left out, so it never learns its own captures as earlier ones.
        if (path.extension() != ".cdxj" || path == fs::path(writer.indexPath()))
            continue;
        // Files that cannot be read or are larger than the cap give nothing and are skipped.
        const std::optional<std::string> text = ReadFileCapped(path.string(), MaxIndexBytes);
        if (!text)
            continue;
        const std::vector<IndexedCapture> captures = ReadCdxjCaptures(*text);
        known += captures.size();
        writer.rememberIndexed(captures);
    }
    if (known > 0)
        Log("The indexes of earlier archives beside it list " + std::to_string(known) + " captures", true);
}

bool plainNameCharacter(char c)
{
    // The cast to unsigned char keeps isalnum defined for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

} // namespace

std::string DefaultWebArchivePath(const std::string& saveFolder, std::string_view rootUrl, std::time_t time)
{
    std::string host = "archive";
    // An unparsable URL or an empty host keeps the name "archive".
    if (const std::optional<UrlParts> parts = ParseUrl(rootUrl); parts && !parts->host.empty())
        host = parts->host;
    // The name stays one name inside the save folder, whatever the URL holds.
    for (char& c : host)
        if (!plainNameCharacter(c))
            c = '_';
    // A leading dot would make a hidden file name, so it becomes "_"; a host "x y" has already
    // become "x_y".
    if (host.starts_with('.'))
        host[0] = '_';
    std::tm parts{};
    // gmtime_r gives UTC without sharing a static buffer between threads.
    gmtime_r(&time, &parts);
    char stamp[TimeTextSize];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &parts);
    std::string folder = saveFolder;
    // A slash is added only when missing; an empty save folder yields a bare file name.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + host + "-" + stamp + ".warc.gz";
}

std::shared_ptr<WarcWriter> OpenCrawlArchive(const Settings& settings, const std::string& rootUrl)
{
    // An archive is opened when any of the three is set: a package path alone still opens the
    // default archive.
    if (settings.webArchivePath.empty() && !settings.webArchive && settings.webArchivePackagePath.empty())
        return nullptr;
    const std::string path = settings.webArchivePath.empty()
        ? DefaultWebArchivePath(settings.effectiveSaveFolder(), rootUrl, std::time(nullptr))
        : settings.webArchivePath;
    std::error_code ignored;
    // A failure to create folders is ignored here; the open that follows decides whether there is
    // an archive.
    if (const std::filesystem::path folder = std::filesystem::path(path).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder, ignored);
    WarcCrawlInfo info;
    info.software = SessionAgent();
    info.rootUrl = rootUrl;
    // robots.txt is always followed; only the way it is read is a setting.
    info.robots = settings.robotsStandard ? "obey (standard reading)" : "obey (classic reading)";
    info.userAgent = settings.userAgent.empty() ? SessionAgent() : settings.userAgent;
    std::shared_ptr<WarcWriter> writer = WarcWriter::open(path, std::move(info));
    if (writer) {
        Log("Writing a web archive to " + writer->files().front(), true);
        rememberEarlierCaptures(*writer, std::filesystem::path(path).parent_path());
    }
    return writer;
}

bool PackageCrawlArchive(const Settings& settings, const WarcWriter& archive,
                         const std::function<std::string(const std::string& url)>& titleOf)
{
    std::string path = settings.webArchivePackagePath;
    const std::string index = archive.indexPath();
    // An explicit package path wins; otherwise "a.cdxj" becomes "a.wacz" (".cdxj" is 5
    // characters).
    if (path.empty() && settings.webArchivePackage && index.ends_with(".cdxj"))
        path = index.substr(0, index.size() - 5) + ".wacz";
    // When no package is asked for, there is nothing to fail, so the answer is true.
    if (path.empty())
        return true;
    WaczContents contents;
    contents.archiveFiles = archive.files();
    contents.indexFile = index;
    contents.pages = archive.pages();
    for (WaczPage& page : contents.pages)
        page.title = titleOf(page.url);
    contents.software = SessionAgent();
    // The package title is the first page's URL, or empty when there are no pages.
    contents.title = contents.pages.empty() ? std::string() : contents.pages.front().url;
    if (!WriteWaczPackage(path, contents))
        return false;
    Log("Web archive packaged in " + path, true);
    return true;
}

} // namespace vorrabine
