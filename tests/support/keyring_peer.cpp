/*
 * Starts a private session bus and, when asked, a keyring daemon serving the secrets service on
 * it, both as child processes under a temporary folder. spawn launches each program with extra
 * environment entries ahead of the inherited ones. The constructor waits up to 15 seconds for the
 * bus socket and then for the secrets service name before it sets the address; a failure leaves
 * the address empty and stores that program's error log in m_failure. lockKeyring reaches the
 * service over the bus through Qt's D-Bus classes, and the destructor stops the keyring before the
 * bus.
 */
#include "tests/support/keyring_peer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QString>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The process environment, appended to each child's environment.
extern char** environ;

namespace vorrabine::test {
namespace {

using namespace std::chrono_literals;

// How long the constructor waits for each daemon to come up.
constexpr auto StartTimeout = 15s;

// Runs a program with extra environment entries and its error output in `errorLog`; its
// standard input is `input`, when given, through a pipe that is closed once written.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
            const std::string& errorLog, const std::string* input)
{
    std::vector<std::string> environment = extraEnvironment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> envp;
    // envp and argv point into environment and argumentCopies, which live until after posix_spawnp
    // returns.
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argumentCopies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : argumentCopies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stderr is appended to errorLog, created owner-only, so the constructor can
    // report why a daemon did not start.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // When pipe fails, the child inherits the parent's stdin and input is never written.
    if (input && pipe(pipeFds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
        // The child closes its copy of the write end, so it sees end of input once the parent
        // closes its own.
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the read end, writes input only if the spawn succeeded, then closes the
    // write end so the child sees end of input.
    if (pipeFds[0] >= 0) {
        close(pipeFds[0]);
        if (pid > 0)
            (void)!write(pipeFds[1], input->data(), input->size());
        close(pipeFds[1]);
    }
    return pid;
}

// Sends SIGTERM and polls for exit every 20 ms, up to 100 times (about two seconds), then sends
// SIGKILL and reaps. pid is reset to -1, so a second call does nothing.
void stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Polls every 50 ms until the condition holds or StartTimeout has passed; returns false on
// timeout.
template <typename Condition>
bool waitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Opens a named connection to the private bus only to ask whether org.freedesktop.secrets has an
// owner. The inner block ends the connection object before disconnectFromBus drops the named
// connection, so each poll opens it afresh.
bool secretsServiceRegistered(const std::string& address)
{
    const QString name = QStringLiteral("keyring-peer-check");
    bool registered = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address), name);
        registered = bus.isConnected() && bus.interface()
            && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
    }
    QDBusConnection::disconnectFromBus(name);
    return registered;
}

} // namespace

KeyringPeer::KeyringPeer(With with)
{
    namespace fs = std::filesystem;
    // The bus listens on a socket in the temporary folder; its configuration uses EXTERNAL
    // authentication and allows any sender, any owner and eavesdropping.
    const fs::path socket = m_dir.path() / "bus";
    const fs::path config = m_dir.path() / "bus.conf";
    writeFile(config,
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig>\n"
              "  <type>session</type>\n"
              "  <listen>unix:path="
                  + socket.string()
                  + "</listen>\n"
                    "  <auth>EXTERNAL</auth>\n"
                    "  <policy context=\"default\">\n"
                    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                    "    <allow eavesdrop=\"true\"/>\n"
                    "    <allow own=\"*\"/>\n"
                    "  </policy>\n"
                    "</busconfig>\n");
    // --nofork keeps dbus-daemon as the spawned child, so stop can signal and reap it.
    m_bus = spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"}, {},
                  (m_dir.path() / "bus.log").string(), nullptr);
    // The socket file appearing shows that the bus is listening before anything connects to it.
    if (m_bus <= 0 || !waitFor([&] { return fs::exists(socket); })) {
        m_failure = "dbus-daemon did not start: " + readFile(m_dir.path() / "bus.log");
        return;
    }
    const std::string address = "unix:path=" + socket.string();
    if (with == With::Keyring) {
        // The keyring gets its own home, data, config and runtime folders under the temporary
        // folder, with the runtime folder owner-only.
        const fs::path home = m_dir.path() / "home";
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all);
        // Fed to the daemon on stdin for --unlock.
        const std::string password = "keyring-peer";
        m_keyring = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                          {"DBUS_SESSION_BUS_ADDRESS=" + address, "HOME=" + home.string(),
                           "XDG_DATA_HOME=" + (home / "data").string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                           "XDG_RUNTIME_DIR=" + (home / "runtime").string()},
                          (m_dir.path() / "keyring.log").string(), &password);
        // The keyring counts as ready only once org.freedesktop.secrets is owned on the private
        // bus.
        if (m_keyring <= 0 || !waitFor([&] { return secretsServiceRegistered(address); })) {
            m_failure = "gnome-keyring-daemon did not start: " + readFile(m_dir.path() / "keyring.log");
            return;
        }
    }
    // Set only after every requested daemon is up, so an empty busAddress means failure.
    m_address = address;
}

// Reads the "default" alias to get the collection's object path, then calls Lock with a
// one-element list holding it. Returns true only when both calls get a normal reply, and false at
// once when there is no bus.
bool KeyringPeer::lockKeyring() const
{
    if (m_address.empty())
        return false;
    const QString name = QStringLiteral("keyring-peer-lock");
    bool locked = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(m_address), name);
        const QString service = QStringLiteral("org.freedesktop.secrets");
        const QString path = QStringLiteral("/org/freedesktop/secrets");
        const QString interface = QStringLiteral("org.freedesktop.Secret.Service");
        QDBusMessage alias = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("ReadAlias"));
        alias << QStringLiteral("default");
        const QDBusMessage collection = bus.call(alias);
        if (collection.type() == QDBusMessage::ReplyMessage && collection.arguments().size() == 1) {
            QDBusMessage lock = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Lock"));
            lock << QVariant::fromValue(
                QList<QDBusObjectPath>{qvariant_cast<QDBusObjectPath>(collection.arguments().at(0))});
            locked = bus.call(lock).type() == QDBusMessage::ReplyMessage;
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return locked;
}

KeyringPeer::~KeyringPeer()
{
    // The keyring stops first, while the bus it is connected to is still running.
    stop(m_keyring);
    stop(m_bus);
}

} // namespace vorrabine::test
