#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// Longest text a later start may hand over (a file path or a URL); a longer one, or one
// holding control characters, arrives as an empty text (the running instance is still
// told that a second start happened).
inline constexpr std::size_t kMaxHandOffBytes = std::size_t{16} * 1024;

// Makes sure one instance of the program runs per user. The first start listens on a
// local socket; a later start hands its text (the file or URL from its command line, or
// nothing) to the first and should then end.
//
// The listening side needs a running Qt event loop on the thread that called start() for
// the hand-off handler to be called (the application object must exist before start()).
// waitForHandOff() is the blocking alternative that needs no event loop.
class SingleInstance {
public:
    enum class Role {
        First,      // listening: this is the only instance
        HandedOver, // another instance runs and took the text: end this one
        Failed,     // neither (no usable socket folder, socket error): run unguarded
    };

    using HandOffHandler = std::function<void(const std::string& text)>;

    // socketPath: the local socket's full path; its folder must belong to the user and be
    // closed to others. Use DefaultSocketPath() outside tests.
    explicit SingleInstance(std::string socketPath = DefaultSocketPath());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // One socket per user: in $XDG_RUNTIME_DIR when it exists, else in a private folder
    // named after the user id under the temporary folder (created when missing).
    static std::string DefaultSocketPath();

    // Hands text to a running instance, or becomes the first instance.
    [[nodiscard]] Role start(std::string_view handOffText);

    // Called with each text handed over by a later start, from the event loop.
    void setHandOffHandler(HandOffHandler handler);

    // Waits up to timeoutMs for one hand-off without an event loop; nothing when none
    // came in time or this instance does not listen.
    [[nodiscard]] std::optional<std::string> waitForHandOff(int timeoutMs);

    bool isListening() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A started guard: null unless this is the first instance.
struct SingleInstanceStart {
    SingleInstance::Role role = SingleInstance::Role::Failed;
    std::shared_ptr<SingleInstance> instance;
};

// Makes the guard on socketPath (empty: DefaultSocketPath()), hands text over or becomes
// the first instance, which then passes every later hand-off to handler.
[[nodiscard]] SingleInstanceStart StartSingleInstance(const std::string& socketPath, std::string_view text,
                                                      SingleInstance::HandOffHandler handler);

// The text as delivered to the handler: itself when it is short enough and holds no
// control character, else empty.
[[nodiscard]] std::string SanitiseHandOffText(std::string_view text);

} // namespace vorrabine
