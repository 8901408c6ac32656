/*
 * Tests handing a URL over to an external program through a shared settings store and a window
 * message. A fake monitor window answers the hand-off message by reading the queued URL and the
 * folder settings at that moment. Each test can therefore see what the hand-off wrote during the
 * call, and then check that the program's own settings are back afterwards. install() marks the
 * program as present, and configureGetRight() seeds its settings before the hand-off.
 */
#include "output/getright_handoff.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace vorrabine {
namespace {

namespace g = getright;

// What the monitor saw when it was told to read its queue.
struct Seen {
    std::string url;
    std::string defaultDir;
    // 99 is also the default passed to readNumber, so a setting that was absent when the monitor
    // read it stays 99.
    std::uint32_t noFilenamePrompt = 99;
    std::uint32_t dirOne = 99;
    std::uint32_t dirByType = 99;
    std::uint32_t dirUseLast = 99;
    std::uint32_t promptToDownload = 99;
    std::uint32_t downloadNow = 99;
};

// Stands in for GetRight: on the hand-off message it reads the queue value and the
// folder settings, as GetRight does.
class FakeMonitor {
public:
    // The callback records only the hand-off message with both parameters zero, and answers 0 to
    // every message.
    explicit FakeMonitor(std::string title = std::string(g::MonitorTitle))
        : m_window(std::move(title), [this](std::uint32_t message, std::uint32_t first, std::uint32_t second) {
              if (message == g::HandOffMessage && first == 0 && second == 0)
                  record();
              return 0u;
          })
    {
    }
    bool isOpen() const { return m_window.isOpen(); }
    // Copies the list under the same lock that record takes, so a reader never sees a
    // half-appended vector.
    std::vector<Seen> seen() const
    {
        const std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    void record()
    {
        // Reads at the moment of the message, so it captures the settings the hand-off has put in
        // place for this call, not the restored ones.
        const RegistryStore user(Hive::CurrentUser, g::UserKey);
        Seen seen;
        seen.url = user.readText(g::FileQueue, g::FromNetscape);
        seen.defaultDir = user.readText(g::Config, g::DefaultDir);
        seen.noFilenamePrompt = user.readNumber(g::Config, g::NoFilenamePrompt, 99);
        seen.dirOne = user.readNumber(g::Config, g::DirOne, 99);
        seen.dirByType = user.readNumber(g::Config, g::DirByType, 99);
        seen.dirUseLast = user.readNumber(g::Config, g::DirUseLast, 99);
        seen.promptToDownload = user.readNumber(g::Config, g::PromptToDownload, 99);
        seen.downloadNow = user.readNumber(g::Config, g::DownloadNow, 99);
        const std::lock_guard lock(m_mutex);
        m_seen.push_back(seen);
    }

    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
    // Declared last so it is destroyed first, which ends its callbacks before the mutex and list
    // they use are gone.
    MessageWindow m_window;
};

class GetRightHandOffTest : public testing::Test {
protected:
    void install()
    {
        RegistryStore machine(Hive::LocalMachine, g::InstallKey);
        // The program counts as present when this install directory value exists under the local
        // machine hive.
        ASSERT_TRUE(machine.writeText(g::InstallSection, g::InstallDir, "/opt/getright"));
    }
    // GetRight's own choices before the hand-off.
    void configureGetRight()
    {
        ASSERT_TRUE(user.writeText(g::Config, g::DefaultDir, "/home/user/Downloads/"));
        // Each value is the opposite of what the hand-off sets, so a missing restore shows.
        // FmlSameFilename is one setting the hand-off never touches.
        for (const auto& [name, number] :
             std::vector<std::pair<std::string_view, std::uint32_t>>{{g::NoFilenamePrompt, 0},
                                                                     {g::DirOne, 0},
                                                                     {g::DirByType, 1},
                                                                     {g::DirUseLast, 1},
                                                                     {g::PromptToDownload, 1},
                                                                     {g::DownloadNow, 0},
                                                                     {g::FmlSameFilename, 5}})
            ASSERT_TRUE(user.writeNumber(g::Config, name, number));
    }
    void expectGetRightsOwnConfig() const
    {
        EXPECT_EQ(user.readText(g::Config, g::DefaultDir), "/home/user/Downloads/");
        EXPECT_EQ(user.readNumber(g::Config, g::NoFilenamePrompt, 99), 0u);
        EXPECT_EQ(user.readNumber(g::Config, g::DirOne, 99), 0u);
        EXPECT_EQ(user.readNumber(g::Config, g::DirByType, 99), 1u);
        EXPECT_EQ(user.readNumber(g::Config, g::DirUseLast, 99), 1u);
        EXPECT_EQ(user.readNumber(g::Config, g::PromptToDownload, 99), 1u);
        EXPECT_EQ(user.readNumber(g::Config, g::DownloadNow, 99), 0u);
        EXPECT_EQ(user.readNumber(g::Config, g::FmlSameFilename, 99), 5u);
    }

    test::ScopedConfigHome config;
    test::ScopedRuntimeDir runtime;
    // Opens the current-user key that both the hand-off and the fake monitor use.
    RegistryStore user{Hive::CurrentUser, g::UserKey};
    GetRightHandOff handOff;
    const std::string localPath = "/home/user/Sites/example.com/files/big.zip";
};

TEST_F(GetRightHandOffTest, NotInstalledHandsNothingOverAndTheMarkIsKept)
{
    FakeMonitor monitor;
    ASSERT_TRUE(monitor.isOpen());
    // Without the install value nothing is sent, even though a monitor window is open, and no
    // queue value is written.
    EXPECT_FALSE(handOff.isInstalled());
    EXPECT_FALSE(handOff.submit("http://example.com/big.zip", &localPath));
    EXPECT_TRUE(monitor.seen().empty());
    EXPECT_FALSE(user.contains(g::FileQueue, g::FromNetscape));

    // Installed later in the same run: the first answer stands.
    install();
    // The answer is fixed on the first call, so after install() this object still says no while a
    // new object says yes.
    EXPECT_FALSE(handOff.isInstalled());
    EXPECT_TRUE(GetRightHandOff().isInstalled());
}

TEST_F(GetRightHandOffTest, InstalledWithoutItsMonitorWritesNothing)
{
    install();
    configureGetRight();
    EXPECT_TRUE(handOff.isInstalled());
    // With the program present but no monitor window, submit fails without touching the queue or
    // the settings.
    EXPECT_FALSE(handOff.submit("http://example.com/big.zip", &localPath));
    EXPECT_FALSE(user.contains(g::FileQueue, g::FromNetscape));
    expectGetRightsOwnConfig();
}

TEST_F(GetRightHandOffTest, IntoTheLocalSiteGetRightSeesTheSiteFolderAndKeepsItsOwnSettings)
{
    install();
    configureGetRight();
    FakeMonitor monitor;
    ASSERT_TRUE(monitor.isOpen());
    ASSERT_TRUE(handOff.submit("http://example.com/files/big.zip", &localPath));

    const std::vector<Seen> seen = monitor.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].url, "http://example.com/files/big.zip");
    // The default folder becomes the local file's parent folder with a trailing slash. The prompts
    // are switched off and the download starts at once, so the file lands there directly.
    EXPECT_EQ(seen[0].defaultDir, "/home/user/Sites/example.com/files/");
    EXPECT_EQ(seen[0].noFilenamePrompt, 1u);
    EXPECT_EQ(seen[0].dirOne, 1u);
    EXPECT_EQ(seen[0].dirByType, 0u);
    EXPECT_EQ(seen[0].dirUseLast, 0u);
    EXPECT_EQ(seen[0].promptToDownload, 0u);
    EXPECT_EQ(seen[0].downloadNow, 1u);
    // After submit returns, every setting is back to what configureGetRight wrote.
    expectGetRightsOwnConfig();
}

TEST_F(GetRightHandOffTest, IntoGetRightsOwnFolderNoSettingIsWritten)
{
    install();
    // The monitor without its leading space is found as well.
    FakeMonitor monitor("GetRight Monitor");
    ASSERT_TRUE(monitor.isOpen());
    // A null local path leaves the folder to the program, so only the queue value is written and
    // the settings section stays empty.
    ASSERT_TRUE(handOff.submit("http://example.com/big.zip", nullptr));
    ASSERT_EQ(monitor.seen().size(), 1u);
    EXPECT_EQ(monitor.seen()[0].url, "http://example.com/big.zip");
    EXPECT_TRUE(user.listValues(g::Config).empty());
}

TEST_F(GetRightHandOffTest, WorkersHandingOverAtOnceNeverMixTheirSettings)
{
    install();
    configureGetRight();
    FakeMonitor monitor;
    ASSERT_TRUE(monitor.isOpen());
    // Four threads submit at once. Each hand-off must still be seen with its own folder, so one
    // hand-off's write, message and restore must not interleave with another's.
    constexpr int Workers = 4;
    std::vector<std::thread> workers;
    std::atomic<int> accepted = 0;
    for (int i = 0; i < Workers; ++i)
        workers.emplace_back([&, i] {
            const std::string path = "/site/folder" + std::to_string(i) + "/file.bin";
            if (handOff.submit("http://example.com/folder" + std::to_string(i) + "/file.bin", &path))
                ++accepted;
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(accepted, Workers);
    const std::vector<Seen> seen = monitor.seen();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(Workers));
    for (const Seen& one : seen) {
        // Each hand-off saw its own URL with its own folder.
        const std::string folder = one.url.substr(std::string("http://example.com").size());
        EXPECT_EQ(one.defaultDir, "/site" + folder.substr(0, folder.rfind('/') + 1)) << one.url;
    }
    expectGetRightsOwnConfig();
}

} // namespace
} // namespace vorrabine
