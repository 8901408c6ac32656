/*
 * Runs a local-socket message window: the constructor turns a title into a socket path and gives
 * up if a live window of this user already answers there. Otherwise it binds a listening Unix
 * socket and starts a thread that serves connections one at a time. Each connection brings three
 * little-endian 32-bit numbers and gets back the handler's 32-bit result. FindWindowByTitle and
 * SendWindowMessage use the same path and the same peer-user check from the sending side. The
 * destructor writes to a pipe to wake the serving thread, joins it, and only then removes the
 * socket file.
 */
#include "platform/window_messaging.h"

#include "platform/descriptor_io.h"

#include "platform/private_folder.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace vorrabine {
namespace {

// A message is three 4-byte numbers and an answer is one, matching putNumber and getNumber.
constexpr std::size_t MessageBytes = 12;
constexpr std::size_t AnswerBytes = 4;
// A sender that connects and then says nothing is dropped after this long.
constexpr int ReadTimeoutMs = 5000;
// A title up to this many bytes becomes two hex digits per byte, so at most 80 characters after
// the prefix; longer titles are hashed instead.
constexpr std::size_t LongestPlainTitle = 40;

// Sole owner of one descriptor, closed on reset or destruction; copying is deleted so it can never
// be closed twice.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// A path of N bytes needs N+1 bytes of sun_path for its terminating NUL, which the copy includes;
// a path that does not fit is refused, not cut short.
bool addressFor(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// SO_PEERCRED reports the process at the other end; a failed query counts as another user.
bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
}

// Waits for the descriptor to become readable (or writable); false on time-out or error.
bool waitFor(int fd, short events, int timeoutMs)
{
    // A poll interrupted by a signal is retried; a hang-up without the awaited event counts as
    // failure.
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0 && (entry.revents & events) != 0;
    }
}

bool readExactly(int fd, unsigned char* buffer, std::size_t size, int timeoutMs)
{
    // A time-out reads nothing, which ends the read.
    return ReadAll(buffer, size, [fd, timeoutMs](char* out, std::size_t count, std::size_t) -> ssize_t {
        // The time-out applies to each wait for more bytes, not to the whole read.
        return waitFor(fd, POLLIN, timeoutMs) ? ::recv(fd, out, count, 0) : 0;
    });
}

bool writeAll(int fd, const unsigned char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE that
        // would end the process.
        const ssize_t put = ::send(fd, buffer + done, size - done, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        // Zero bytes sent is treated as failure so the loop cannot spin forever.
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Least significant byte first: 0x01020304 is written as 04 03 02 01.
void putNumber(unsigned char* out, std::uint32_t number)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(number >> (8 * i));
}

std::uint32_t getNumber(const unsigned char* in)
{
    std::uint32_t number = 0;
    for (int i = 0; i < 4; ++i)
        number |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return number;
}

// Returns a connected descriptor the caller must close, or -1 when the path is too long, nothing
// listens there, or the listener is another user.
int connectTo(const std::string& path)
{
    sockaddr_un address{};
    if (!addressFor(path, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !peerIsThisUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// For short titles, "Ab" gives bytes 0x41 0x62 and so the name "vorrabine-window-4162". Hashed
// names start with "h", which is not a hex digit, so they never match a short title's name.
std::string WindowSocketPath(std::string_view title)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string name = "vorrabine-window-";
    if (title.size() <= LongestPlainTitle) {
        for (const unsigned char c : title) {
            name.push_back(Digits[c >> 4]);
            name.push_back(Digits[c & 15]);
        }
    } else {
        // FNV-1a: long titles still give a short, stable name.
        std::uint64_t hash = 14695981039346656037ull;
        for (const unsigned char c : title)
            hash = (hash ^ c) * 1099511628211ull;
        name += "h";
        for (int shift = 60; shift >= 0; shift -= 4)
            name.push_back(Digits[(hash >> shift) & 15]);
    }
    return PrivateSocketFolder() + "/" + name;
}

// wake is a pipe whose read end serve() polls and whose write end the destructor uses to stop it.
struct MessageWindow::Impl {
    std::string path;
    Handler handler;
    Descriptor listener;
    std::array<int, 2> wake{-1, -1};
    std::thread thread;

    void serve();
    void answer(int fd);
};

// Connections are answered one after another on this thread, so a silent sender holds up the rest
// for up to ReadTimeoutMs. Any event on the wake pipe ends the loop, and a peer of another user is
// closed unanswered when client goes out of scope.
void MessageWindow::Impl::serve()
{
    for (;;) {
        std::array<pollfd, 2> entries{{{listener.get(), POLLIN, 0}, {wake[0], POLLIN, 0}}};
        const int ready = ::poll(entries.data(), entries.size(), -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || entries[1].revents != 0)
            return;
        if ((entries[0].revents & POLLIN) == 0)
            continue;
        Descriptor client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.get() >= 0 && peerIsThisUser(client.get()))
            answer(client.get());
    }
}

// A short or timed-out read sends no reply, so the sender's own read fails. The write result is
// ignored because the sender may already have given up.
void MessageWindow::Impl::answer(int fd)
{
    unsigned char message[MessageBytes];
    if (!readExactly(fd, message, sizeof message, ReadTimeoutMs))
        return;
    const std::uint32_t result = handler(getNumber(message), getNumber(message + 4), getNumber(message + 8));
    unsigned char reply[AnswerBytes];
    putNumber(reply, result);
    (void)writeAll(fd, reply, sizeof reply);
}

// Any early return leaves the thread unstarted, which is how isOpen() reports failure.
MessageWindow::MessageWindow(const std::string& title, Handler handler) : m_impl(std::make_unique<Impl>())
{
    m_impl->path = WindowSocketPath(title);
    m_impl->handler = std::move(handler);
    sockaddr_un address{};
    if (!EnsurePrivateFolder(PrivateSocketFolder()) || !addressFor(m_impl->path, address))
        return;
    // A socket left by a window that is gone is replaced; one that answers is not.
    if (const int existing = connectTo(m_impl->path); existing >= 0) {
        ::close(existing);
        // The live window keeps its socket, and this one stays closed.
        return;
    }
    ::unlink(m_impl->path.c_str());
    m_impl->listener.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (m_impl->listener.get() < 0
        || ::bind(m_impl->listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_impl->listener.get(), 8) != 0 || ::pipe2(m_impl->wake.data(), O_CLOEXEC) != 0) {
        // Closing the listener here keeps serve() from ever running on a half-made window.
        m_impl->listener.reset();
        return;
    }
    // The raw Impl pointer stays valid because the destructor joins this thread before m_impl is
    // freed.
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->serve(); });
}

// Only a window that started its thread unlinks the path, so one that found a live owner leaves
// that owner's socket alone.
MessageWindow::~MessageWindow()
{
    if (m_impl->thread.joinable()) {
        const char stop = 0;
        (void)!::write(m_impl->wake[1], &stop, 1);
        // The join waits for a message being handled to finish before the socket file is removed.
        m_impl->thread.join();
        ::unlink(m_impl->path.c_str());
    }
    for (const int fd : m_impl->wake)
        if (fd >= 0)
            ::close(fd);
}

bool MessageWindow::isOpen() const
{
    return m_impl->thread.joinable();
}

// Only probes the socket once; the window may be gone by the time a message is sent to the
// returned path.
std::optional<WindowHandle> FindWindowByTitle(std::string_view title)
{
    WindowHandle window{WindowSocketPath(title)};
    const int fd = connectTo(window.socketPath);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    return window;
}

// Each message uses a fresh connection, and timeoutMs bounds each wait for reply bytes.
std::optional<std::uint32_t> SendWindowMessage(const WindowHandle& window, std::uint32_t message, std::uint32_t first,
                                               std::uint32_t second, int timeoutMs)
{
    Descriptor fd(connectTo(window.socketPath));
    if (fd.get() < 0)
        return std::nullopt;
    unsigned char frame[MessageBytes];
    putNumber(frame, message);
    putNumber(frame + 4, first);
    putNumber(frame + 8, second);
    unsigned char reply[AnswerBytes];
    if (!writeAll(fd.get(), frame, sizeof frame) || !readExactly(fd.get(), reply, sizeof reply, timeoutMs))
        return std::nullopt;
    return getNumber(reply);
}

} // namespace vorrabine
