#include "platform/single_instance.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr int kWaitMs = 5000;

class SingleInstanceTest : public testing::Test {
protected:
    test::TempDir m_dir;
    std::string m_socket = (m_dir.path() / "instance").string();
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsTextToTheFirst)
{
    SingleInstance first(m_socket);
    ASSERT_EQ(first.start(""), SingleInstance::Role::First);
    EXPECT_TRUE(first.isListening());

    SingleInstance second(m_socket);
    EXPECT_EQ(second.start("http://www.example.com/a b"), SingleInstance::Role::HandedOver);
    EXPECT_FALSE(second.isListening());
    EXPECT_EQ(first.waitForHandOff(kWaitMs), "http://www.example.com/a b");

    SingleInstance third(m_socket);
    EXPECT_EQ(third.start(""), SingleInstance::Role::HandedOver);
    EXPECT_EQ(first.waitForHandOff(kWaitMs), "") << "a start without a file only activates";

    EXPECT_EQ(first.waitForHandOff(100), std::nullopt);
}

TEST_F(SingleInstanceTest, UnusableTextArrivesEmpty)
{
    SingleInstance first(m_socket);
    ASSERT_EQ(first.start(""), SingleInstance::Role::First);
    for (const std::string& text :
         {std::string("line\nbreak"), std::string("nul\0byte", 8), std::string(kMaxHandOffBytes + 1, 'x')}) {
        SingleInstance later(m_socket);
        ASSERT_EQ(later.start(text), SingleInstance::Role::HandedOver);
        EXPECT_EQ(first.waitForHandOff(kWaitMs), "");
    }
    SingleInstance longest(m_socket);
    ASSERT_EQ(longest.start(std::string(kMaxHandOffBytes, 'y')), SingleInstance::Role::HandedOver);
    EXPECT_EQ(first.waitForHandOff(kWaitMs), std::string(kMaxHandOffBytes, 'y'));
}

TEST_F(SingleInstanceTest, SanitisingKeepsOrdinaryTextUnchanged)
{
    EXPECT_EQ(SanitiseHandOffText("/home/me/Caf\xC3\xA9 site.vorr"), "/home/me/Caf\xC3\xA9 site.vorr");
    EXPECT_EQ(SanitiseHandOffText("a\tb"), "");
    EXPECT_EQ(SanitiseHandOffText("a\x7F"), "");
}

TEST_F(SingleInstanceTest, AFirstInstanceThatEndedLeavesTheWayFree)
{
    {
        SingleInstance gone(m_socket);
        ASSERT_EQ(gone.start(""), SingleInstance::Role::First);
    }
    SingleInstance next(m_socket);
    EXPECT_EQ(next.start(""), SingleInstance::Role::First);
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedInstanceIsReplaced)
{
    // A bound socket nobody listens on, as a killed instance leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(m_socket.size(), sizeof address.sun_path);
    m_socket.copy(address.sun_path, m_socket.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(std::filesystem::exists(m_socket));

    SingleInstance next(m_socket);
    ASSERT_EQ(next.start(""), SingleInstance::Role::First);
    SingleInstance later(m_socket);
    EXPECT_EQ(later.start("x"), SingleInstance::Role::HandedOver);
    EXPECT_EQ(next.waitForHandOff(kWaitMs), "x");
}

TEST_F(SingleInstanceTest, RefusesASocketFolderOthersCanWriteTo)
{
    const auto shared = m_dir.path() / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    SingleInstance instance((shared / "instance").string());
    EXPECT_EQ(instance.start(""), SingleInstance::Role::Failed);
    EXPECT_EQ(instance.waitForHandOff(10), std::nullopt);
}

TEST_F(SingleInstanceTest, TheDefaultSocketIsPerUser)
{
    const std::string path = SingleInstance::DefaultSocketPath();
    EXPECT_NE(path.find(std::to_string(::geteuid())), std::string::npos);
    EXPECT_EQ(path.front(), '/');
}

} // namespace
} // namespace vorrabine
