/*
 * Keeps the program's option set in the registry section "General". load reads each value with its
 * default and bounds hand-edited numbers. save writes them all through one RegistryWriteBatch.
 * Credentials pass through DataProtection in both directions. The filter tree is stored beside the
 * settings as text; a text that cannot be parsed ends the load, which then rebuilds the default
 * tree, shows the message and writes the set back. m_unreadableCredentials links load to save, so
 * that a sealed credential this run cannot open is not lost when it is saved back empty.
 */
#include "app/settings_store.h"

#include "crawl/filter_check.h"
#include "output/log.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vorrabine {
namespace {

namespace value = settings_value;

// Holds the longest signed 32-bit decimal, "-2147483648" (11 characters), plus the terminator.
constexpr std::size_t FlagsTextSize = 16;

// Keeps only the low 16 bits, so a stored 70000 becomes 4464 (70000 - 65536).
std::uint16_t low16(std::uint32_t number)
{
    return static_cast<std::uint16_t>(number & 0xFFFFu);
}

} // namespace

std::string FlagsToText(std::uint32_t flags)
{
    char text[FlagsTextSize];
    // The word is read as int32 first, so 0xFFFFFFFF prints as "-1", not "4294967295".
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(static_cast<std::int32_t>(flags)));
    return text;
}

// Examples: "1425720541", "-1" (every bit), "-2147483648" (bit 31 only), " 12abc" (12),
// "abc" (0). Values past the 32-bit range stop at its ends, as a 32-bit strtol does.
std::uint32_t FlagsFromText(const std::string& text)
{
    // strtoll reads 64 bits, so the clamp can see values past the 32-bit range. "3000000000"
    // becomes 2147483647.
    long long number = std::strtoll(text.c_str(), nullptr, 10);
    number = std::clamp<long long>(number, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
    // Going through int32 keeps the bit pattern, so -1 becomes 0xFFFFFFFF.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
}

// The registry store opens the program's key under the current user; nothing is read until load.
SettingsStore::SettingsStore(std::string desktopFolder, FilterTreeText& filterTree, MessagePrompt* prompt,
                             FontHook* font)
    : m_desktopFolder(std::move(desktopFolder)),
      m_filterTree(filterTree),
      m_prompt(prompt),
      m_font(font),
      m_registry(Hive::CurrentUser, ApplicationKey)
{
}

SettingsStore::LoadOutcome SettingsStore::load(Settings& settings)
{
    const std::string_view section = value::Section;
    // The save folder defaults to one derived from the desktop folder given to the constructor.
    settings.saveFolder = m_registry.readText(section, value::SaveFolder, DefaultSaveFolder(m_desktopFolder));
    settings.userAgent = m_registry.readText(section, value::UserAgent, DefaultUserAgent());
    settings.saveFileTypes = m_registry.readText(section, value::SaveFileTypes);

    // A hand-edited thread count outside the accepted range would start no worker at
    // all, or thousands of them.
    settings.maxThreads = std::clamp(low16(m_registry.readNumber(section, value::Threads, Settings::DefaultMaxThreads)),
                                     Settings::MinThreads, Settings::MaxThreads);
    // objectDelay and maxTotalTime are cut to 16 bits but not range-checked.
    settings.objectDelay = low16(m_registry.readNumber(section, value::ObjectDelay, Settings::DefaultObjectDelay));
    settings.powerAction = m_registry.readNumber(section, value::PowerAction, Settings::DefaultPowerAction);
    settings.getRightThreshold =
        m_registry.readNumber(section, value::GetRightThreshold, Settings::DefaultGetRightThreshold);
    settings.maxTotalTime = low16(m_registry.readNumber(section, value::MaxTotalTime, Settings::DefaultMaxTotalTime));
    // workerPause has only an upper bound.
    settings.workerPause = std::min(m_registry.readNumber(section, value::WorkerPause, Settings::DefaultWorkerPause),
                                    Settings::MaxWorkerPause);
    // Flags of this kind are stored as numbers, and any nonzero value reads as true. The default
    // is passed as 1 or 0 for when the value is missing.
    settings.robotsStandard =
        m_registry.readNumber(section, value::RobotsStandard, Settings::DefaultRobotsStandard ? 1 : 0) != 0;
    settings.modernPages =
        m_registry.readNumber(section, value::ModernPages, Settings::DefaultModernPages ? 1 : 0) != 0;
    settings.useSitemaps =
        m_registry.readNumber(section, value::UseSitemaps, Settings::DefaultUseSitemaps ? 1 : 0) != 0;
    settings.removeGoneFiles =
        m_registry.readNumber(section, value::RemoveGoneFiles, Settings::DefaultRemoveGoneFiles ? 1 : 0) != 0;
    // A hand-edited value past the known choices renders every page; the limits stay bounded.
    settings.renderPages = std::min(m_registry.readNumber(section, value::RenderPages, Settings::DefaultRenderPages),
                                    Settings::RenderAlways);
    settings.renderScreens =
        std::min(m_registry.readNumber(section, value::RenderScreens, Settings::DefaultRenderScreens),
                 Settings::MaxRenderScreens);
    // A stored 0 becomes 1 second.
    settings.renderSeconds =
        std::clamp(m_registry.readNumber(section, value::RenderSeconds, Settings::DefaultRenderSeconds),
                   std::uint32_t{1}, Settings::MaxRenderSeconds);
    settings.keepCrawlState =
        m_registry.readNumber(section, value::KeepCrawlState, Settings::DefaultKeepCrawlState ? 1 : 0) != 0;
    settings.lowSpeedLimit = m_registry.readNumber(section, value::LowSpeedLimit, Settings::DefaultLowSpeedLimit);
    settings.lowSpeedTime = m_registry.readNumber(section, value::LowSpeedTime, Settings::DefaultLowSpeedTime);
    settings.maxDecodedRatio = m_registry.readNumber(section, value::MaxDecodedRatio, Settings::DefaultMaxDecodedRatio);
    settings.maxFileSize = m_registry.readNumber(section, value::MaxFileSize, Settings::DefaultMaxFileSize);
    settings.webArchive = m_registry.readNumber(section, value::WebArchive, 0) != 0;
    settings.webArchivePackage = m_registry.readNumber(section, value::WebArchivePackage, 0) != 0;

    settings.userName = m_registry.readText(section, value::UserName);
    settings.credential = readCredential(value::Credential);
    settings.proxyUserName = m_registry.readText(section, value::ProxyUserName);
    settings.proxyCredential = readCredential(value::ProxyCredential);
    settings.proxyServer = m_registry.readText(section, value::ProxyServer);
    settings.caCertificateFile = m_registry.readText(section, value::CaCertificateFile);
    settings.logFile = m_registry.readText(section, value::LogFile);
    settings.cookieFile = m_registry.readText(section, value::CookieFile);

    const std::string flags = m_registry.readText(section, value::Flags);
    // Only a missing or empty value gives the default flags; a stored "0" clears every flag.
    settings.flags = flags.empty() ? Settings::DefaultFlags : FlagsFromText(flags);

    settings.soundFile = m_registry.readText(section, value::SoundFile, DefaultSoundFile);

    // The filter text is read late. On the Recovered path load returns before the font values
    // below, so the settings keep the font fields they had before load.
    const std::string filter = m_registry.readText(section, value::LastFilter);
    if (filter.empty()) {
        // A missing text, as at the first start, gives the default tree and is not treated as
        // damage.
        m_filterTree.buildDefaultTree();
    } else if (!m_filterTree.replaceFromTreeText(filter)) {
        recover(settings);
        return LoadOutcome::Recovered;
    }

    settings.fontName = m_registry.readText(section, value::FontName);
    settings.fontSize = m_registry.readNumber(section, value::FontSize, Settings::DefaultFontSize);
    // The views' font is set only when a face name is stored; a stored size alone changes nothing.
    if (m_font && !settings.fontName.empty())
        m_font->setViewFont({settings.fontName, settings.fontSize});
    return LoadOutcome::Loaded;
}

// The message promises the defaults: a damaged filter text must not leave an empty tree,
// which would let the crawl wander onto every server.
void SettingsStore::recover(const Settings& settings)
{
    // The default tree is built before save, so LastFilter is written as the default tree's text
    // and the damaged text is gone.
    m_filterTree.buildDefaultTree();
    const std::string_view text = LoadString(SettingsReadErrorMessage);
    if (m_prompt) {
        m_prompt->showMessage(text, MessagePrompt::Icon::Information, MessagePrompt::Buttons::Ok);
    } else {
        // Nobody sees the box of a run without a window; the log (standard error) does.
        Log(text);
        // The text goes to the log first, so a run without a window leaves a record of it.
        HeadlessMessagePrompt().showMessage(text, MessagePrompt::Icon::Information, MessagePrompt::Buttons::Ok);
    }
    // The bad values are overwritten now; a failed write leaves them for the next start.
    (void)save(settings);
}

bool SettingsStore::save(const Settings& settings)
{
    const std::string_view section = value::Section;
    // Every write below goes into this batch, and its commit decides the result together with the
    // single writes.
    RegistryWriteBatch batch(m_registry.hive());
    // Each later line keeps the call on the left of "&& written", so every value is still written
    // after one write fails.
    bool written = m_registry.writeText(section, value::Flags, FlagsToText(settings.flags));
    written = m_registry.writeNumber(section, value::PowerAction, settings.powerAction) && written;
    written = m_registry.writeNumber(section, value::GetRightThreshold, settings.getRightThreshold) && written;
    written = m_registry.writeNumber(section, value::Threads, settings.maxThreads) && written;
    written = m_registry.writeNumber(section, value::MaxTotalTime, settings.maxTotalTime) && written;
    written = m_registry.writeNumber(section, value::ObjectDelay, settings.objectDelay) && written;

    written = writeTextOrDelete(value::UserName, settings.userName) && written;
    written = writeCredential(value::Credential, settings.credential) && written;
    written = writeTextOrDelete(value::ProxyUserName, settings.proxyUserName) && written;
    written = writeCredential(value::ProxyCredential, settings.proxyCredential) && written;
    written = writeTextOrDelete(value::ProxyServer, settings.proxyServer) && written;
    written = writeTextOrDelete(value::CaCertificateFile, settings.caCertificateFile) && written;
    written = writeTextOrDelete(value::SaveFolder, settings.saveFolder) && written;
    written = writeTextOrDelete(value::UserAgent, settings.userAgent) && written;
    written = writeTextOrDelete(value::SaveFileTypes, settings.saveFileTypes) && written;
    written = writeTextOrDelete(value::LogFile, settings.logFile) && written;
    written = writeTextOrDelete(value::CookieFile, settings.cookieFile) && written;
    // The filter comes from the tree's current text, not from settings.
    written = writeTextOrDelete(value::LastFilter, m_filterTree.writeTreeText()) && written;
    written = writeTextOrDelete(value::SoundFile, settings.soundFile) && written;

    // The views' font when they have one; otherwise what was loaded goes back unchanged.
    ViewFont font{settings.fontName, settings.fontSize};
    // A font the views report replaces the one in settings.
    if (m_font) {
        if (std::optional<ViewFont> current = m_font->viewFont())
            font = std::move(*current);
    }
    written = writeTextOrDelete(value::FontName, font.faceName) && written;
    written = m_registry.writeNumber(section, value::FontSize, font.pointSize) && written;
    written = m_registry.writeNumber(section, value::WorkerPause, settings.workerPause) && written;
    written = m_registry.writeNumber(section, value::RobotsStandard, settings.robotsStandard ? 1 : 0) && written;
    written = m_registry.writeNumber(section, value::ModernPages, settings.modernPages ? 1 : 0) && written;
    written = m_registry.writeNumber(section, value::UseSitemaps, settings.useSitemaps ? 1 : 0) && written;
    written = m_registry.writeNumber(section, value::RemoveGoneFiles, settings.removeGoneFiles ? 1 : 0) && written;
    written = m_registry.writeNumber(section, value::RenderPages, settings.renderPages) && written;
    written = m_registry.writeNumber(section, value::RenderScreens, settings.renderScreens) && written;
    written = m_registry.writeNumber(section, value::RenderSeconds, settings.renderSeconds) && written;
    written = m_registry.writeNumber(section, value::KeepCrawlState, settings.keepCrawlState ? 1 : 0) && written;
    written = m_registry.writeNumber(section, value::LowSpeedLimit, settings.lowSpeedLimit) && written;
    written = m_registry.writeNumber(section, value::LowSpeedTime, settings.lowSpeedTime) && written;
    written = m_registry.writeNumber(section, value::MaxDecodedRatio, settings.maxDecodedRatio) && written;
    written = m_registry.writeNumber(section, value::MaxFileSize, settings.maxFileSize) && written;
    written = m_registry.writeNumber(section, value::WebArchive, settings.webArchive ? 1 : 0) && written;
    written = m_registry.writeNumber(section, value::WebArchivePackage, settings.webArchivePackage ? 1 : 0) && written;
    // commit runs even after a failed write, and the result is false if either the commit or any
    // write failed.
    return batch.commit() && written;
}

// An empty text is removed, so that the next load yields the value's default.
bool SettingsStore::writeTextOrDelete(std::string_view name, const std::string& text)
{
    // Deleting rather than storing "" is what makes a default such as DefaultUserAgent return at
    // the next load.
    if (text.empty())
        return m_registry.deleteValue(value::Section, name);
    return m_registry.writeText(value::Section, name, text);
}

std::string SettingsStore::readCredential(std::string_view name)
{
    // A stored value that starts with ProtectedMarker but opens to empty is recorded as
    // unreadable. Any other outcome clears its record, so a later save treats it normally.
    const std::string stored = m_registry.readText(value::Section, name);
    std::string credential = m_protection.unprotectCredential(stored);
    if (credential.empty() && stored.starts_with(ProtectedMarker))
        m_unreadableCredentials.emplace(name);
    else
        m_unreadableCredentials.erase(std::string(name));
    return credential;
}

bool SettingsStore::writeCredential(std::string_view name, const std::string& credential)
{
    // An unreadable credential that is still empty counts as written and is left as stored, so a
    // run that can open it finds it again.
    if (credential.empty() && m_unreadableCredentials.contains(name))
        return true;
    // Any other save, such as a new password or a change after load, clears the record, so a later
    // empty save deletes the value.
    m_unreadableCredentials.erase(std::string(name));
    if (credential.empty())
        return m_registry.deleteValue(value::Section, name);
    std::optional<std::string> stored = m_protection.protectCredential(credential);
    if (!stored) {
        // Never in the clear; an older protected value must not outlive the change either.
        (void)m_registry.deleteValue(value::Section, name);
        return false;
    }
    return m_registry.writeText(value::Section, name, *stored);
}

void SettingsStore::applyNotifyVersion(Settings& settings) const
{
    // A missing "Notify Version" reads as 1, so a new user gets release notices.
    settings.setFlag(Settings::notifyNewRelease, m_registry.readNumber(value::Section, value::NotifyVersion, 1) != 0);
}

bool SettingsStore::toggleNotifyNewRelease(Settings& settings)
{
    // toggleFlag returns the bit's new state, which is the value written.
    const bool on = settings.toggleFlag(Settings::notifyNewRelease);
    (void)m_registry.writeNumber(value::Section, value::NotifyVersion, on ? 1 : 0);
    return on;
}

} // namespace vorrabine
