#include "platform/render_client.h"

#include "platform/error_text.h"
#include "platform/program_folder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorrabine {
namespace {

// The renderer reads and writes its messages on this descriptor; its standard streams lead
// nowhere, so that nothing the browser engine prints can mix with a message.
constexpr int RendererChannel = 3;

using Clock = std::chrono::steady_clock;

// How often a wait for the renderer asks whether the crawl has stopped.
constexpr std::chrono::milliseconds StopCheckPeriod{100};

constexpr const char* StoppedText = "Rendering was stopped";

enum class ReadOutcome { Done, Closed, TimedOut, Stopped, Failed };

// Waits until fd is ready for events; Done when it is.
ReadOutcome waitFor(int fd, short events, Clock::time_point deadline, const std::function<bool()>& mustEnd)
{
    for (;;) {
        if (mustEnd && mustEnd())
            return ReadOutcome::Stopped;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return ReadOutcome::TimedOut;
        if (mustEnd)
            left = std::min(left, StopCheckPeriod);
        pollfd waiting{fd, events, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return ReadOutcome::Failed;
        if (ready > 0)
            return ReadOutcome::Done;
    }
}

// A renderer that reads nothing must not hold the page past its time: the message is sent
// as the socket takes it.
ReadOutcome sendAll(int fd, std::string_view bytes, Clock::time_point deadline, const std::function<bool()>& mustEnd)
{
    while (!bytes.empty()) {
        if (const ReadOutcome ready = waitFor(fd, POLLOUT, deadline, mustEnd); ready != ReadOutcome::Done)
            return ready;
        // MSG_NOSIGNAL: a renderer that died must fail the page, not stop the crawl.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return ReadOutcome::Closed;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return ReadOutcome::Done;
}

ReadOutcome receiveAll(int fd, char* buffer, std::size_t size, Clock::time_point deadline,
                       const std::function<bool()>& mustEnd)
{
    while (size > 0) {
        if (const ReadOutcome ready = waitFor(fd, POLLIN, deadline, mustEnd); ready != ReadOutcome::Done)
            return ready;
        const ssize_t got = ::recv(fd, buffer, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ReadOutcome::Failed;
        if (got == 0)
            return ReadOutcome::Closed;
        buffer += got;
        size -= static_cast<std::size_t>(got);
    }
    return ReadOutcome::Done;
}

} // namespace

std::string RenderProgram()
{
    namespace fs = std::filesystem;
    const std::string folder = ProgramFolder();
    // Never a name looked up in the working folder.
    if (folder.empty())
        return {};
    const fs::path own = folder;
    const fs::path beside = own / RenderProgramName;
    const fs::path installed = (own / ".." / VORRABINE_MODULE_DIR / RenderProgramName).lexically_normal();
    std::error_code error;
    if (!fs::is_regular_file(beside, error) && fs::is_regular_file(installed, error))
        return installed.string();
    return beside.string();
}

RenderClient::RenderClient(std::string program, int graceMilliseconds)
    : m_program(std::move(program)), m_grace(graceMilliseconds)
{
}

RenderClient::~RenderClient()
{
    std::lock_guard guard(m_lock);
    stop();
}

int RenderClient::starts() const
{
    std::lock_guard guard(m_lock);
    return m_starts;
}

pid_t RenderClient::processId() const
{
    return m_pid.load();
}

RenderAnswer RenderClient::failed(std::string text)
{
    stop();
    RenderAnswer answer;
    answer.failure = std::move(text);
    return answer;
}

RenderAnswer RenderClient::render(const RenderRequest& request, const std::function<bool()>& mustEnd)
{
    std::lock_guard guard(m_lock);
    // A worker that waited for its turn while the crawl stopped leaves the renderer alone.
    if (mustEnd && mustEnd()) {
        RenderAnswer answer;
        answer.failure = StoppedText;
        return answer;
    }
    if (m_unavailable)
        return failed(m_startFailure);
    std::string failure;
    if (m_pid < 0 && !start(failure)) {
        m_startFailure = failure;
        m_unavailable = true;
        return failed(failure);
    }
    const std::string frame = FrameRenderMessage(EncodeRenderRequest(request));
    if (frame.size() > MaxRenderMessage + RenderFrameHeader)
        return failed("The page is too large to render");
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(request.maxMilliseconds) + std::chrono::milliseconds(m_grace);
    ReadOutcome outcome = sendAll(m_socket, frame, deadline, mustEnd);
    unsigned char header[RenderFrameHeader] = {};
    std::string payload;
    if (outcome == ReadOutcome::Done)
        outcome = receiveAll(m_socket, reinterpret_cast<char*>(header), sizeof header, deadline, mustEnd);
    if (outcome == ReadOutcome::Done) {
        const std::optional<std::size_t> length = RenderFrameLength(header);
        if (!length)
            return failed("The renderer's answer is too large");
        payload.resize(*length);
        outcome = receiveAll(m_socket, payload.data(), payload.size(), deadline, mustEnd);
    }
    switch (outcome) {
    case ReadOutcome::Done:
        break;
    case ReadOutcome::TimedOut:
        return failed("The renderer did not answer within "
                      + std::to_string((request.maxMilliseconds + static_cast<std::uint32_t>(m_grace)) / 1000) + " s");
    case ReadOutcome::Stopped:
        // The renderer may be in the middle of the page: the next crawl starts a fresh one.
        return failed(StoppedText);
    case ReadOutcome::Closed:
    case ReadOutcome::Failed:
        return failed("The renderer stopped");
    }
    std::optional<RenderAnswer> answer = DecodeRenderAnswer(payload);
    if (!answer)
        return failed("The renderer's answer is malformed");
    // A renderer that could not render a page may be stuck in it: the next page gets a
    // fresh one.
    if (!answer->rendered)
        stop();
    return std::move(*answer);
}

bool RenderClient::start(std::string& failure)
{
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        failure = std::string("The renderer could not be started (") + ErrorText(errno) + ")";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], RendererChannel);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that a hung renderer goes down with every helper it started.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    char* arguments[] = {const_cast<char*>(m_program.c_str()), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, m_program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        failure = "The renderer " + m_program + " could not be started (" + ErrorText(error) + ")";
        return false;
    }
    m_pid = pid;
    m_socket = ends[0];
    ++m_starts;
    return true;
}

void RenderClient::stop()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    const pid_t pid = m_pid.exchange(-1);
    if (pid > 0) {
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

} // namespace vorrabine
