/*
 * Asks for a password on the controlling terminal with echo off. It opens /dev/tty, lets EchoOff
 * hide the typing for the span of the read, then reads one line a byte at a time. Nothing is
 * returned when there is no terminal or echo could not be turned off.
 */
#include "app/terminal_password.h"

#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr std::size_t MaxPasswordLength = 4096;

// The terminal's modes are put back however the read ends.
class EchoOff {
public:
    explicit EchoOff(int fd) : m_fd(fd)
    {
        if (::tcgetattr(fd, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        // ECHONL keeps the newline echoed, so the cursor moves on after Enter though the password
        // stays hidden.
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;
        // TCSAFLUSH drops input typed ahead, so keys pressed before the prompt do not join the
        // password.
        m_changed = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (m_changed)
            (void)::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    bool quiet() const { return m_changed; }

private:
    int m_fd;
    termios m_saved{};
    bool m_changed = false;
};

} // namespace

std::optional<std::string> ReadPasswordFromTerminal(std::string_view userName)
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> password;
    {
        EchoOff echo(fd);
        // Never ask where the typing would show.
        if (echo.quiet()) {
            const std::string prompt = "Password for " + std::string(userName) + ": ";
            (void)!::write(fd, prompt.data(), prompt.size());
            std::string line;
            char c = 0;
            // The read stops at a newline, at the end of input or when the line reaches 4096
            // characters. The newline is not kept, and a longer input is cut to the limit.
            while (::read(fd, &c, 1) == 1 && c != '\n' && line.size() < MaxPasswordLength)
                line += c;
            password = std::move(line);
        }
    }
    ::close(fd);
    return password;
}

} // namespace vorrabine
