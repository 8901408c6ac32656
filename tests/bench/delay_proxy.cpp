// delay_proxy TARGET_PORT PORT_FILE [DELAY_MS=10]
// A TCP proxy on a free port of 127.0.0.1 (written to PORT_FILE) that forwards to
// 127.0.0.1:TARGET_PORT and delivers every chunk DELAY_MS after it arrived, in each
// direction, without limiting the rate. Each direction has a reader that stamps chunks
// with their due time and a writer that sleeps until that time on the monotonic clock,
// so the added latency is exact to a few microseconds. Exits on SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t chunkSize = std::size_t{64} * 1024;

std::int64_t nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

void sleepUntil(std::int64_t dueNs)
{
    const timespec due{static_cast<time_t>(dueNs / 1'000'000'000), static_cast<long>(dueNs % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
}

void setNoDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// What the reader saw, in order: data, then either the peer's end or a failure.
struct Chunk {
    enum class Kind { Data, End, Failure } kind;
    std::int64_t dueNs;
    std::vector<char> data;
};

// Both sockets of one proxied connection; closed when the last of its four threads ends.
struct Connection {
    int client;
    int server;
    Connection(int c, int s) : client(c), server(s) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection()
    {
        close(client);
        close(server);
    }
    // Wakes every thread of the connection: blocked reads return 0, writes fail.
    void abort() const
    {
        shutdown(client, SHUT_RDWR);
        shutdown(server, SHUT_RDWR);
    }
};

struct Direction {
    std::shared_ptr<Connection> connection;
    int from;
    int to;
    std::int64_t delayNs;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Chunk> queue;

    void push(Chunk chunk)
    {
        {
            const std::lock_guard lock(mutex);
            queue.push_back(std::move(chunk));
        }
        ready.notify_one();
    }

    Chunk pop()
    {
        std::unique_lock lock(mutex);
        ready.wait(lock, [this] { return !queue.empty(); });
        Chunk chunk = std::move(queue.front());
        queue.pop_front();
        return chunk;
    }

    void read()
    {
        for (;;) {
            std::vector<char> data(chunkSize);
            const ssize_t n = recv(from, data.data(), data.size(), 0);
            const std::int64_t due = nowNs() + delayNs;
            if (n > 0) {
                data.resize(static_cast<std::size_t>(n));
                push({Chunk::Kind::Data, due, std::move(data)});
            } else if (n == 0) {
                push({Chunk::Kind::End, due, {}});
                return;
            } else if (errno != EINTR) {
                push({Chunk::Kind::Failure, due, {}});
                return;
            }
        }
    }

    bool sendAll(const std::vector<char>& data) const
    {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = send(to, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    void write()
    {
        for (;;) {
            Chunk chunk = pop();
            sleepUntil(chunk.dueNs);
            switch (chunk.kind) {
            case Chunk::Kind::Data:
                if (sendAll(chunk.data))
                    continue;
                connection->abort();
                return;
            case Chunk::Kind::End:
                shutdown(to, SHUT_WR);
                return;
            case Chunk::Kind::Failure:
                connection->abort();
                return;
            }
        }
    }
};

void startDirection(const std::shared_ptr<Connection>& connection, int from, int to, std::int64_t delayNs)
{
    auto direction = std::make_shared<Direction>();
    direction->connection = connection;
    direction->from = from;
    direction->to = to;
    direction->delayNs = delayNs;
    std::thread([direction] { direction->read(); }).detach();
    std::thread([direction] { direction->write(); }).detach();
}

int connectTarget(std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    while (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    setNoDelay(fd);
    return fd;
}

void serve(int listener, std::uint16_t target, std::int64_t delayNs)
{
    for (;;) {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                usleep(10'000); // out of resources for a moment: let connections end first
            continue;
        }
        setNoDelay(client);
        const int server = connectTarget(target);
        if (server < 0) {
            close(client);
            continue;
        }
        auto connection = std::make_shared<Connection>(client, server);
        startDirection(connection, client, server, delayNs);
        startDirection(connection, server, client, delayNs);
    }
}

int openListener(std::uint16_t& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    setNoDelay(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 256) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool writePortFile(const std::string& path, std::uint16_t port)
{
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file)
        return false;
    const bool written = std::fprintf(file, "%u\n", unsigned{port}) > 0;
    if (std::fclose(file) != 0 || !written)
        return false;
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool parseNumber(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv)
{
    long target = 0;
    long delayMs = 10;
    if (argc < 3 || argc > 4 || !parseNumber(argv[1], 1, 65535, target)
        || (argc == 4 && !parseNumber(argv[3], 0, 60'000, delayMs))) {
        std::fprintf(stderr, "usage: delay_proxy TARGET_PORT PORT_FILE [DELAY_MS=10]\n");
        return 2;
    }
    // The default timer slack of 50 us would blur the delay; threads inherit this value.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    // Only this thread takes the stop signals; every thread started later inherits the mask.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::uint16_t port = 0;
    const int listener = openListener(port);
    if (listener < 0) {
        std::perror("delay_proxy: listen");
        return 1;
    }
    if (!writePortFile(argv[2], port)) {
        std::perror("delay_proxy: port file");
        return 1;
    }
    std::thread(serve, listener, static_cast<std::uint16_t>(target), std::int64_t{delayMs} * 1'000'000).detach();

    int signal = 0;
    sigwait(&stop, &signal);
    // Connection threads may be mid-transfer: end the process without unwinding them.
    std::_Exit(0);
}
