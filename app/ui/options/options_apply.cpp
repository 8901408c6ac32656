/*
 * Copies a confirmed OptionsValues into the target's Settings, field by field and flag by flag. It
 * then runs the target's optional save and log hooks and updates the info-entries switch. copyBits
 * moves each named bit over unchanged, set or cleared. The font goes to the view's FontHook when
 * one is given, otherwise straight into the settings' font fields.
 */
#include "app/ui/options/options_apply.h"

#include "app/view_font.h"
#include "output/log.h"

#include <initializer_list>

namespace vorrabine {
namespace {

void copyBits(const OptionsValues& values, Settings& settings, std::initializer_list<std::uint32_t> masks)
{
    // Each mask is read from the values and written to the settings, so a bit that is off in the
    // values is cleared, not left as it was.
    for (std::uint32_t mask : masks)
        settings.setFlag(mask, values.test(mask));
}

} // namespace

void ApplyOptions(const OptionsValues& values, OptionsTarget& target)
{
    Settings& s = target.settings;
    copyBits(values, s, {Settings::hangUpWhenDone, Settings::autoDial});
    s.userAgent = values.userAgent;
    s.logFile = values.logFile;
    s.cookieFile = values.cookieFile;
    copyBits(values, s,
             {Settings::showInfoEntries, Settings::playSoundWhenDone, Settings::restoreWhenDone,
              Settings::finishCurrentOnStop, Settings::powerActionWhenDone});
    s.soundFile = values.soundFile;

    // The save folder passes through StoredSaveFolder instead of being stored as typed.
    s.saveFolder = StoredSaveFolder(values.saveFolder);
    s.saveFileTypes = values.saveFileTypes;
    s.modernPages = values.modernPages;
    s.webArchive = values.webArchive;
    s.webArchivePackage = values.webArchivePackage;
    s.renderPages = values.renderPages;
    copyBits(values, s,
             {Settings::saveToDisk, Settings::fullPaths, Settings::resumePartialFiles, Settings::saveAllTypes,
              Settings::adjustLinks, Settings::renameScriptPages, Settings::stripHtmlTags, Settings::saveToIeCache,
              Settings::resumeLocalFiles, Settings::dateInFolderName, Settings::addHtmlExtension, Settings::timeLimit});

    s.userName = values.userName;
    s.proxyUserName = values.proxyUserName;
    s.proxyServer = values.proxyServer;
    s.caCertificateFile = values.caCertificateFile;
    copyBits(values, s,
             {Settings::promptForPassword, Settings::useGetRight, Settings::getRightOwnFolder,
              Settings::getRightBinaryOnly});
    s.getRightThreshold = values.getRightThreshold;

    if (target.font) {
        target.font->setViewFont(values.font);
    } else {
        s.fontName = values.font.faceName;
        s.fontSize = values.font.pointSize;
    }

    // A user name changed without a new password keeps the stored credential.
    if (values.newPassword)
        s.credential = MakeCredential(s.userName, *values.newPassword);
    if (values.newProxyPassword)
        s.proxyCredential = MakeCredential(s.proxyUserName, *values.newProxyPassword);

    // The thread count and object delay are stored as 16-bit values, and so is the total time
    // after TotalTimeSeconds converts it using the chosen unit.
    s.maxThreads = static_cast<std::uint16_t>(values.maxThreads);
    s.objectDelay = static_cast<std::uint16_t>(values.objectDelay);
    s.maxTotalTime = static_cast<std::uint16_t>(TotalTimeSeconds(values.totalTime, values.timeUnit));
    s.workerPause = values.workerPause;

    // Both hooks are optional; an empty function is skipped.
    if (target.saveSettings)
        target.saveSettings();
    if (target.reopenLogFile)
        target.reopenLogFile();
    // The log's info-entries switch follows the flag copied above and is set after the log file
    // has been reopened.
    SetShowInfoEntries(s.testFlag(Settings::showInfoEntries));

    s.powerAction = PowerActionFromText(values.powerAction);
}

} // namespace vorrabine
