#pragma once

#include "platform/registry_store.h"
#include "platform/window_messaging.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// The registry layout and window of the GetRight download manager, used as it stands.
namespace getright {
inline constexpr std::string_view InstallKey = "Software\\headlight";
inline constexpr std::string_view InstallSection = "getright";
inline constexpr std::string_view InstallDir = "InstallDir";
inline constexpr std::string_view UserKey = "Software\\Headlight\\GetRight";
inline constexpr std::string_view Config = "Config";
inline constexpr std::string_view FileQueue = "FileQueue";
inline constexpr std::string_view FromNetscape = "FromNetscape";
inline constexpr std::string_view DefaultDir = "DefaultDir";
inline constexpr std::string_view DirUseLast = "DirUseLast";
inline constexpr std::string_view DirOne = "DirOne";
inline constexpr std::string_view DirByType = "DirByType";
inline constexpr std::string_view NoFilenamePrompt = "NoFilenamePrompt";
inline constexpr std::string_view DownloadNow = "DownloadNow";
inline constexpr std::string_view PromptToDownload = "PromptToDownload";
inline constexpr std::string_view FmlSameFilename = "FMLSameFilename";
inline constexpr std::string_view MonitorTitle = " GetRight Monitor";
// WM_USER + 115: "read the file queue".
inline constexpr std::uint32_t HandOffMessage = 0x473;
} // namespace getright

// Hands single large objects to GetRight: the URL goes into its file queue value and its
// monitor window is told to read it; when the file belongs in the local site, GetRight's
// folder settings point there for the length of the hand-off and are restored after it.
// Workers call it; whole hand-offs are serialised so that two never mix their settings.
class GetRightHandOff {
public:
    GetRightHandOff();

    // Read once ("InstallDir" present and not empty), then kept for the object's life.
    bool isInstalled();
    std::optional<WindowHandle> findMonitor() const;
    // True when GetRight was found and handled the message. localPath, when given, is the
    // file's place in the local site; without it GetRight uses its own folder.
    [[nodiscard]] bool submit(const std::string& url, const std::string* localPath);

    // How long a worker waits for the monitor to handle the hand-off.
    static constexpr int HandOffTimeoutMs = 30000;

private:
    enum class Mark : int { Unknown, Yes, No };
    std::atomic<Mark> m_installed{Mark::Unknown};
    std::mutex m_handOffLock;
};

// The process-wide hand-off, with its one installed mark and lock.
GetRightHandOff& ProcessGetRightHandOff();

} // namespace vorrabine
