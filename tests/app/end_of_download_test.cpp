/*
 * Checks the order and conditions of the actions run when a download ends. RunEndOfDownloadActions
 * gets Settings and an EndOfDownloadServices bundle whose sound, power, window and filter-bar
 * hooks all write into one shared Steps list, so that list shows which calls happened and in what
 * order. NotedPower also forwards each request to LogindPower, which keeps a record under
 * VORRABINE_POWER_DRYRUN, and the first test checks that record against the noted step. The other
 * tests cover the power confirmation with its log line, and which sound paths ResolveSoundFile
 * accepts.
 */
#include "app/end_of_download_sequence.h"
#include "crawl/settings.h"
#include "platform/power.h"
#include "platform/sound.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorrabine::test {
namespace {

// Notes each step in one list; the power request goes on to logind in its dry run.
struct Steps {
    // Entries read "sound ping.wav", "window", "power Suspend" or "filter bar", so one vector
    // comparison checks both which steps ran and their order.
    std::vector<std::string> done;
};

class NotedSound : public SoundPlayer {
public:
    explicit NotedSound(Steps& steps) : m_steps(steps) {}
    // Prefixes the file name with "sound " to match the expected lists; nothing is played here.
    void play(const std::string& file) override { m_steps.done.push_back("sound " + file); }

private:
    Steps& m_steps;
};

class NotedPower : public PowerControl {
public:
    explicit NotedPower(Steps& steps) : m_steps(steps) {}
    bool request(PowerRequest request) override
    {
        // Notes the request under its PowerMethodName before forwarding it, so the dry-run record
        // can later be compared with this note.
        m_steps.done.push_back(std::string("power ") + PowerMethodName(request));
        // Whatever LogindPower answers is passed back to the caller unchanged.
        return m_logind.request(request);
    }

private:
    Steps& m_steps;
    LogindPower m_logind;
};

TEST(EndOfDownloadActions, SoundThenWindowThenPowerAndNoPowerAfterAnAbort)
{
    // Set before any power request is made; the assertion below ends the test early if the dry run
    // is not in effect.
    ScopedEnvironment dryRun("VORRABINE_POWER_DRYRUN", "1");
    ASSERT_TRUE(PowerDryRun());
    struct Case {
        bool aborted;
        bool sound;
        bool power;
        std::uint32_t action;
        std::vector<std::string> expected;
    };
    // Actions 0, 1 and 2 pick Suspend, PowerOff and Hibernate. The power step sits between
    // "window" and "filter bar" and is left out when the download was aborted or the power flag is
    // off, while sound, window and filter bar still run after an abort.
    const Case cases[] = {
        {false, true, true, 0, {"sound ping.wav", "window", "power Suspend", "filter bar"}},
        {false, true, true, 1, {"sound ping.wav", "window", "power PowerOff", "filter bar"}},
        {false, false, true, 2, {"window", "power Hibernate", "filter bar"}},
        {true, true, true, 1, {"sound ping.wav", "window", "filter bar"}},
        {true, false, true, 2, {"window", "filter bar"}},
        {false, true, false, 1, {"sound ping.wav", "window", "filter bar"}},
    };
    for (const Case& c : cases) {
        // The dry-run record is not cleared between cases, so each case counts only what it adds
        // beyond this size.
        const std::size_t before = DryRunPowerRequests().size();
        Settings settings;
        settings.setFlag(Settings::playSoundWhenDone, c.sound);
        settings.setFlag(Settings::powerActionWhenDone, c.power);
        settings.powerAction = c.action;
        Steps steps;
        NotedSound sound(steps);
        NotedPower power(steps);
        EndOfDownloadServices services;
        services.sound = &sound;
        services.power = &power;
        services.window = [&steps] { steps.done.push_back("window"); };
        services.enableFilterBar = [&steps] { steps.done.push_back("filter bar"); };
        RunEndOfDownloadActions(settings, services, c.aborted);
        const std::string label =
            std::string(c.aborted ? "aborted" : "complete") + ", action " + std::to_string(c.action);
        EXPECT_EQ(steps.done, c.expected) << label;
        const std::vector<std::string> recorded = DryRunPowerRequests();
        // Example: the fourth case is aborted, so powered is false and the record must not grow,
        // even though its power flag is set.
        const bool powered = !c.aborted && c.power;
        ASSERT_EQ(recorded.size(), before + (powered ? 1 : 0)) << label;
        if (powered) {
            // In every powered case the power entry is second from last, just before "filter bar".
            EXPECT_EQ("power " + recorded.back(), c.expected[c.expected.size() - 2]) << label;
        }
    }
}

// The countdown is asked before every power action; its answer decides, and the log
// says which way it went.
TEST(EndOfDownloadActions, PowerActionIsConfirmedAndLogged)
{
    ScopedEnvironment dryRun("VORRABINE_POWER_DRYRUN", "1");
    struct Case {
        std::uint32_t action;
        bool confirmed;
        PowerRequest asked;
        const char* logged;
    };
    const Case cases[] = {
        {1, true, PowerRequest::PowerOff, "Download finished: the computer is asked to shut down"},
        {1, false, PowerRequest::PowerOff, "Download finished: the computer does not shut down, the user cancelled it"},
        {0, false, PowerRequest::Suspend, "Download finished: the computer does not suspend, the user cancelled it"},
        {2, true, PowerRequest::Hibernate, "Download finished: the computer is asked to hibernate"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Settings settings;
        settings.setFlag(Settings::powerActionWhenDone, true);
        settings.powerAction = c.action;
        Steps steps;
        NotedPower power(steps);
        std::vector<PowerRequest> asked;
        EndOfDownloadServices services;
        services.power = &power;
        // Records each request the confirmation is asked about and answers with the case's choice;
        // the run must ask exactly once, with the request that the action number maps to.
        services.confirmPower = [&asked, &c](PowerRequest request) {
            asked.push_back(request);
            return c.confirmed;
        };
        RunEndOfDownloadActions(settings, services, false);
        EXPECT_EQ(asked, std::vector<PowerRequest>{c.asked}) << c.logged;
        // After a refusal steps.done is empty, so NotedPower was never asked for anything.
        EXPECT_EQ(steps.done.size(), c.confirmed ? 1u : 0u) << c.logged;
        EXPECT_TRUE(log.contains(c.logged)) << log.dump();
    }
}

TEST(EndOfDownloadActions, AMissingSoundIsNotLookedFor)
{
    TempDir folder;
    writeFile(folder.path() / "noise.wav", "not a wave file");
    // An empty name, a missing absolute path and a missing relative path all give nothing to play.
    EXPECT_FALSE(ResolveSoundFile(""));
    EXPECT_FALSE(ResolveSoundFile((folder.path() / "missing.wav").string()));
    EXPECT_FALSE(ResolveSoundFile("sub/missing.wav"));
    // An existing file is handed to the player, which finds out that it cannot play it.
    EXPECT_EQ(ResolveSoundFile((folder.path() / "noise.wav").string()), (folder.path() / "noise.wav").string());
}

} // namespace
} // namespace vorrabine::test
