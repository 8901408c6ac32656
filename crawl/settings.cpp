/*
 * Builds the default agent text, the default save folder path and the dated folder suffix, and
 * gives Settings its save-folder choice and profile copy.
 */
#include "crawl/settings.h"

namespace vorrabine {
namespace {

// Leaves ample room for "_YYYY_MM_DD" and its terminator; strftime returns 0 when its text would
// not fit, which gives an empty suffix.
constexpr std::size_t DateSuffixSize = 32;

} // namespace

std::string DefaultUserAgent()
{
    return std::string(ProductName) + " [" + std::string(ContactAddress) + "]";
}

std::string DefaultSaveFolder(std::string_view desktopFolder)
{
    std::string folder(desktopFolder);
    // The separator is added only when it is missing: "/home/u" and "/home/u/" both lead to
    // "/home/u/Ziruvu Sites".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + std::string(DefaultSaveFolderName);
}

std::string MakeDateSuffix(std::time_t time)
{
    std::tm parts{};
    // When the local time cannot be worked out, the suffix is empty and effectiveSaveFolder adds
    // nothing.
    if (!localtime_r(&time, &parts))
        return {};
    char text[DateSuffixSize];
    const std::size_t length = std::strftime(text, sizeof text, "_%Y_%m_%d", &parts);
    return std::string(text, length);
}

std::string Settings::effectiveSaveFolder() const
{
    if (testFlag(dateInFolderName))
        return saveFolder + dateSuffix;
    return saveFolder;
}

// Fields not listed here keep their values, for example powerAction, proxyServer, the font and the
// registry-only options.
void Settings::copyProfileSettings(const Settings& source)
{
    flags = source.flags;
    userName = source.userName;
    proxyUserName = source.proxyUserName;
    credential = source.credential;
    proxyCredential = source.proxyCredential;
    maxThreads = source.maxThreads;
    saveFileTypes = source.saveFileTypes;
    maxTotalTime = source.maxTotalTime;
    saveFolder = source.saveFolder;
    userAgent = source.userAgent;
    objectDelay = source.objectDelay;
    logFile = source.logFile;
    cookieFile = source.cookieFile;
    webArchive = source.webArchive;
    renderPages = source.renderPages;
}

} // namespace vorrabine
