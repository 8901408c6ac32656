#pragma once

#include "app/message_prompt.h"
#include "app/view_font.h"
#include "crawl/settings.h"
#include "platform/data_protection.h"
#include "platform/registry_store.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace vorrabine {

class FilterTreeText;

// Value names of the section "General" that hold the settings.
namespace settings_value {
inline constexpr std::string_view Section = "General";
inline constexpr std::string_view Flags = "Flags";
inline constexpr std::string_view PowerAction = "Shutdown";
inline constexpr std::string_view GetRightThreshold = "GetRight Threshold";
inline constexpr std::string_view Threads = "Threads";
inline constexpr std::string_view MaxTotalTime = "Max Total Time";
inline constexpr std::string_view ObjectDelay = "Object Delay";
inline constexpr std::string_view UserName = "Username";
inline constexpr std::string_view Credential = "Password";
inline constexpr std::string_view ProxyUserName = "Proxy Username";
inline constexpr std::string_view ProxyCredential = "Proxy Password";
inline constexpr std::string_view ProxyServer = "Proxy Server";
inline constexpr std::string_view CaCertificateFile = "CA Certificate File";
inline constexpr std::string_view SaveFolder = "Save Directory";
inline constexpr std::string_view UserAgent = "User Agent";
inline constexpr std::string_view SaveFileTypes = "Save File Types";
inline constexpr std::string_view LogFile = "Log File";
inline constexpr std::string_view CookieFile = "Cookie File";
inline constexpr std::string_view LastFilter = "Last Filter";
inline constexpr std::string_view SoundFile = "Sound File";
inline constexpr std::string_view FontName = "Font Name";
inline constexpr std::string_view FontSize = "Font Size";
inline constexpr std::string_view NotifyVersion = "Notify Version";
inline constexpr std::string_view WorkerPause = "Worker Pause";
inline constexpr std::string_view RobotsStandard = "Robots Standard";
inline constexpr std::string_view ModernPages = "Modern Pages";
inline constexpr std::string_view UseSitemaps = "Use Sitemaps";
inline constexpr std::string_view RemoveGoneFiles = "Remove Gone Files";
inline constexpr std::string_view RenderPages = "Render Pages";
inline constexpr std::string_view RenderScreens = "Render Screens";
inline constexpr std::string_view RenderSeconds = "Render Seconds";
inline constexpr std::string_view KeepCrawlState = "Keep Crawl State";
inline constexpr std::string_view LowSpeedLimit = "Low Speed Limit";
inline constexpr std::string_view LowSpeedTime = "Low Speed Time";
inline constexpr std::string_view MaxDecodedRatio = "Max Decoded Ratio";
inline constexpr std::string_view MaxFileSize = "Max File Size";
inline constexpr std::string_view WebArchive = "Web Archive";
inline constexpr std::string_view WebArchivePackage = "Web Archive Package";
} // namespace settings_value

// The string-table message shown when the stored settings could not be read.
inline constexpr int SettingsReadErrorMessage = 31093;

// "Flags" as stored: the signed decimal form of the word, read with the C library's
// text-to-long rules for a 32-bit long ("-1" is every bit, "12ab" is 12, "ab" is 0).
std::string FlagsToText(std::uint32_t flags);
std::uint32_t FlagsFromText(const std::string& text);

// Loads the option set from and saves it to the registry section "General" of the
// program's key, with credentials protected at rest.
class SettingsStore {
public:
    enum class LoadOutcome {
        Loaded,
        // A damaged value ended the load: the message was shown and the settings were
        // written back at once.
        Recovered,
    };

    // desktopFolder gives the default save folder. Without a prompt the failure message
    // is answered OK unseen; without a font hook the font stays in the settings.
    SettingsStore(std::string desktopFolder, FilterTreeText& filterTree, MessagePrompt* prompt = nullptr,
                  FontHook* font = nullptr);

    // Reads the whole set into settings and the filter tree.
    LoadOutcome load(Settings& settings);
    // Writes the whole set; false when a value could not be written (a credential that
    // cannot be protected is removed rather than stored in the clear). A credential that
    // could not be opened at load and is still empty is left as it is stored.
    [[nodiscard]] bool save(const Settings& settings);

    // When the document is constructed: the new-release bit follows "Notify Version".
    void applyNotifyVersion(Settings& settings) const;
    // The "Check for new releases" command: toggles the bit and writes "Notify Version"
    // at once. Returns the new state; a failed write leaves "Flags" to carry it at exit.
    bool toggleNotifyNewRelease(Settings& settings);

private:
    [[nodiscard]] bool writeTextOrDelete(std::string_view name, const std::string& text);
    std::string readCredential(std::string_view name);
    [[nodiscard]] bool writeCredential(std::string_view name, const std::string& credential);
    void recover(const Settings& settings);

    std::string m_desktopFolder;
    FilterTreeText& m_filterTree;
    MessagePrompt* m_prompt;
    FontHook* m_font;
    RegistryStore m_registry;
    DataProtection m_protection;
    // Credentials stored sealed that could not be opened at the last load (their key is
    // out of reach in this run): saving them back empty must not destroy them.
    std::set<std::string, std::less<>> m_unreadableCredentials;
};

} // namespace vorrabine
