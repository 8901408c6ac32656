#include "platform/window_messaging.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorrabine {
namespace {

TEST(WindowMessaging, MessageIsHandledBeforeTheSenderGoesOn)
{
    test::ScopedRuntimeDir runtime;
    std::atomic<int> handled = 0;
    MessageWindow window(" Some Monitor", [&](std::uint32_t message, std::uint32_t first, std::uint32_t second) {
        ++handled;
        return message + first + second;
    });
    ASSERT_TRUE(window.isOpen());

    const std::optional<WindowHandle> found = FindWindowByTitle(" Some Monitor");
    ASSERT_TRUE(found);
    EXPECT_EQ(SendWindowMessage(*found, 0x473, 0, 0, 5000), 0x473u);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(SendWindowMessage(*found, 1, 0xFFFFFFFFu, 2, 5000), 2u);
    EXPECT_EQ(handled, 2);

    // Titles are matched exactly.
    EXPECT_FALSE(FindWindowByTitle("Some Monitor"));
    EXPECT_FALSE(FindWindowByTitle(" some monitor"));
}

TEST(WindowMessaging, GoneWindowsAreNotFoundAndTheirTitleCanBeTakenAgain)
{
    test::ScopedRuntimeDir runtime;
    const auto answer = [](std::uint32_t, std::uint32_t, std::uint32_t) { return 7u; };
    std::optional<WindowHandle> handle;
    {
        MessageWindow window("Monitor", answer);
        ASSERT_TRUE(window.isOpen());
        // A second window cannot take a title that answers.
        MessageWindow twin("Monitor", answer);
        EXPECT_FALSE(twin.isOpen());
        handle = FindWindowByTitle("Monitor");
        ASSERT_TRUE(handle);
    }
    EXPECT_FALSE(FindWindowByTitle("Monitor"));
    EXPECT_FALSE(SendWindowMessage(*handle, 1, 0, 0, 1000));

    // A socket file left behind by a crashed window does not block the title.
    {
        const std::string stale = WindowSocketPath("Monitor");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", stale.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        ASSERT_TRUE(std::filesystem::exists(stale));
    }
    MessageWindow again("Monitor", answer);
    ASSERT_TRUE(again.isOpen());
    EXPECT_EQ(SendWindowMessage(*FindWindowByTitle("Monitor"), 1, 0, 0, 5000), 7u);
}

TEST(WindowMessaging, SilentOrSlowPeersNeitherBlockTheWindowNorHangTheSender)
{
    test::ScopedRuntimeDir runtime;
    std::atomic<bool> release = false;
    MessageWindow slow("Slow", [&](std::uint32_t message, std::uint32_t, std::uint32_t) {
        while (message == 2 && !release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return message;
    });
    ASSERT_TRUE(slow.isOpen());
    const WindowHandle handle = *FindWindowByTitle("Slow");

    // A peer that connects and sends half a message is dropped; others are served after it.
    const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", handle.socketPath.c_str());
    ASSERT_EQ(::connect(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::send(silent, "\x01\x00", 2, MSG_NOSIGNAL), 2);
    ::close(silent);
    EXPECT_EQ(SendWindowMessage(handle, 1, 0, 0, 5000), 1u);

    // A window that does not answer in time gives nothing, not a hang.
    EXPECT_FALSE(SendWindowMessage(handle, 2, 0, 0, 100));
    release = true;
    EXPECT_EQ(SendWindowMessage(handle, 3, 0, 0, 5000), 3u);
}

TEST(WindowMessaging, LongTitlesGetShortDistinctSockets)
{
    test::ScopedRuntimeDir runtime;
    const std::string first(300, 'a');
    const std::string second = std::string(299, 'a') + "b";
    EXPECT_NE(WindowSocketPath(first), WindowSocketPath(second));
    EXPECT_LT(WindowSocketPath(first).size(), sizeof(sockaddr_un::sun_path));
    MessageWindow window(first, [](std::uint32_t, std::uint32_t, std::uint32_t) { return 1u; });
    ASSERT_TRUE(window.isOpen());
    EXPECT_TRUE(FindWindowByTitle(first));
    EXPECT_FALSE(FindWindowByTitle(second));
}

} // namespace
} // namespace vorrabine
