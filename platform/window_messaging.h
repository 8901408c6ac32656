#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// Top-level windows of this user that other programs find by their title and send a
// message to, waiting until it is handled. A window is a local socket in the user's
// private socket folder, named after the title; a message is three 32-bit numbers
// (message, first and second parameter) and the answer one 32-bit number. Only peers
// of this user are served or spoken to.
class MessageWindow {
public:
    // Answers one message; runs on the window's own thread, one message at a time.
    using Handler = std::function<std::uint32_t(std::uint32_t message, std::uint32_t first, std::uint32_t second)>;

    MessageWindow(const std::string& title, Handler handler);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // False when the title is taken by a window that answers, or no socket could be made.
    bool isOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A window found by title: where to send its messages.
struct WindowHandle {
    std::string socketPath;
};

// The window with exactly this title, when one answers now.
std::optional<WindowHandle> FindWindowByTitle(std::string_view title);

// Sends a message and waits up to timeoutMs for the window to handle it; its answer, or
// nothing when the window is gone, belongs to another user or did not answer in time.
std::optional<std::uint32_t> SendWindowMessage(const WindowHandle& window, std::uint32_t message, std::uint32_t first,
                                               std::uint32_t second, int timeoutMs);

// The socket path that stands for a title.
std::string WindowSocketPath(std::string_view title);

} // namespace vorrabine
