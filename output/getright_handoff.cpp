/*
 * Hands a URL to an external download manager through its stored settings and a window message,
 * optionally pointing the manager's download folder at a local file's folder for one hand-off.
 * submit checks the cached install mark, takes the hand-off lock and finds the monitor window. It
 * saves the current folder settings with readConfig, writes temporary ones with writeConfig,
 * queues the URL, sends the message and then writes the saved settings back. One process-wide
 * instance shares the mark and the lock between workers.
 */
#include "output/getright_handoff.h"

namespace vorrabine {
namespace {

// The folder settings changed for a hand-off into the local site, in the order they are
// written there and written back.
struct ConfigValues {
    std::string defaultDir;
    std::uint32_t noFilenamePrompt = 0;
    std::uint32_t dirOne = 0;
    std::uint32_t dirByType = 0;
    std::uint32_t dirUseLast = 0;
    std::uint32_t promptToDownload = 0;
    std::uint32_t downloadNow = 0;
};

// A read default applies only when the key exists; a missing key reads 0 and "".
ConfigValues readConfig(const RegistryStore& store)
{
    namespace g = getright;
    // An empty value list counts as a missing key, so a key holding no values makes every field 0
    // or empty.
    const bool keyExists = !store.listValues(g::Config).empty();
    auto number = [&](std::string_view name, std::uint32_t fallback) {
        return store.readNumber(g::Config, name, keyExists ? fallback : 0);
    };
    ConfigValues values;
    values.defaultDir = store.readText(g::Config, g::DefaultDir, keyExists ? "C:\\Downloads\\" : "");
    values.dirUseLast = number(g::DirUseLast, 1);
    values.dirOne = number(g::DirOne, 0);
    values.dirByType = number(g::DirByType, 0);
    values.noFilenamePrompt = number(g::NoFilenamePrompt, 0);
    values.downloadNow = number(g::DownloadNow, 1);
    values.promptToDownload = number(g::PromptToDownload, 0);
    return values;
}

// Write results are not checked: a value that did not take leaves GetRight with its own
// setting, and the message is still sent.
void writeConfig(RegistryStore& store, const ConfigValues& values)
{
    namespace g = getright;
    // All seven writes go through one batch, which is committed after the last of them.
    RegistryWriteBatch batch(store.hive());
    (void)store.writeText(g::Config, g::DefaultDir, values.defaultDir);
    (void)store.writeNumber(g::Config, g::NoFilenamePrompt, values.noFilenamePrompt);
    (void)store.writeNumber(g::Config, g::DirOne, values.dirOne);
    (void)store.writeNumber(g::Config, g::DirByType, values.dirByType);
    (void)store.writeNumber(g::Config, g::DirUseLast, values.dirUseLast);
    (void)store.writeNumber(g::Config, g::PromptToDownload, values.promptToDownload);
    (void)store.writeNumber(g::Config, g::DownloadNow, values.downloadNow);
    (void)batch.commit();
}

// The folder part of a local path, with its closing separator.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "/srv/site/a.zip" gives "/srv/site/", "/a.zip" gives "/", and a bare "a.zip" gives "./".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace

GetRightHandOff::GetRightHandOff() = default;

bool GetRightHandOff::isInstalled()
{
    // Unknown until first use; callers that arrive together before any store may each read the
    // setting, and each stores its own result.
    Mark mark = m_installed.load();
    if (mark == Mark::Unknown) {
        const RegistryStore machine(Hive::LocalMachine, getright::InstallKey);
        const std::string folder = machine.readText(getright::InstallSection, getright::InstallDir).substr(0, 512);
        mark = folder.empty() ? Mark::No : Mark::Yes;
        m_installed.store(mark);
    }
    return mark == Mark::Yes;
}

std::optional<WindowHandle> GetRightHandOff::findMonitor() const
{
    constexpr std::string_view title = getright::MonitorTitle;
    if (std::optional<WindowHandle> window = FindWindowByTitle(title))
        return window;
    // Falls back to the same title with its leading spaces removed.
    return FindWindowByTitle(title.substr(title.find_first_not_of(' ')));
}

bool GetRightHandOff::submit(const std::string& url, const std::string* localPath)
{
    if (!isInstalled())
        return false;
    // Held from reading the settings until they are restored, so two hand-offs never overwrite
    // each other's saved values.
    const std::lock_guard lock(m_handOffLock);
    const std::optional<WindowHandle> monitor = findMonitor();
    if (!monitor)
        return false;
    RegistryStore user(Hive::CurrentUser, getright::UserKey);
    // Read before any change, so what is restored is the setting in force before this hand-off.
    const ConfigValues saved = readConfig(user);
    if (localPath) {
        ConfigValues intoSite;
        intoSite.defaultDir = folderOf(*localPath);
        intoSite.noFilenamePrompt = 1;
        intoSite.dirOne = 1;
        intoSite.dirByType = 0;
        intoSite.dirUseLast = 0;
        intoSite.promptToDownload = 0;
        intoSite.downloadNow = 1;
        writeConfig(user, intoSite);
    }
    (void)user.writeText(getright::FileQueue, getright::FromNetscape, url);
    // A call that gives no result counts as not handled; the settings are restored below whether
    // or not the message was handled.
    const bool handled = SendWindowMessage(*monitor, getright::HandOffMessage, 0, 0, HandOffTimeoutMs).has_value();
    if (localPath)
        writeConfig(user, saved);
    return handled;
}

GetRightHandOff& ProcessGetRightHandOff()
{
    // A function-local static, built once on the first call even when workers call concurrently.
    static GetRightHandOff handOff;
    return handOff;
}

} // namespace vorrabine
