#include "platform/single_instance.h"

#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace vorrabine {
namespace {

// The running program's path: the handler is called from the event loop while later
// starts (here: other threads) hand over their texts.
TEST(SingleInstanceEventLoopTest, TheHandlerGetsEachHandOffFromTheEventLoop)
{
    int argc = 1;
    char name[] = "test_platform";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    test::TempDir dir;
    const std::string socket = (dir.path() / "instance").string();
    auto first = std::make_unique<SingleInstance>(socket);
    ASSERT_EQ(first->start(""), SingleInstance::Role::First);

    std::vector<std::string> received;
    first->setHandOffHandler([&received](const std::string& text) {
        received.push_back(text);
        if (received.size() == 2) {
            QCoreApplication::quit();
        }
    });

    // A client that connects and then stalls must not hold up later starts.
    const int stalled = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(stalled, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::write(stalled, "\x10\x00", 2), 2);

    std::vector<SingleInstance::Role> roles(2);
    std::thread later([&socket, &roles] {
        SingleInstance second(socket);
        roles[0] = second.start("http://www.example.com/");
        SingleInstance third(socket);
        roles[1] = third.start("/home/me/site.vorr");
    });
    QTimer::singleShot(10000, &application, &QCoreApplication::quit);
    application.exec();
    later.join();
    // The stalled connection is still open when the instance ends.
    first.reset();
    ::close(stalled);

    EXPECT_EQ(roles[0], SingleInstance::Role::HandedOver);
    EXPECT_EQ(roles[1], SingleInstance::Role::HandedOver);
    EXPECT_EQ(received, (std::vector<std::string>{"http://www.example.com/", "/home/me/site.vorr"}));
}

} // namespace
} // namespace vorrabine
