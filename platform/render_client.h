#pragma once

#include "platform/render_protocol.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace vorrabine {

// Time the renderer is given beyond a page's own limit: starting the browser engine and
// writing the answer back.
inline constexpr int RenderGraceMilliseconds = 15000;

// The file name of the renderer program, which lies beside the crawl's programs.
inline constexpr const char* RenderProgramName = "vorrabine-render";

// The renderer program: beside the running program (a build tree), else in the modules
// folder (lib/x86_64-linux-gnu/vorrabine on Debian) beside the bin folder of an installed
// one; only the program's own folders are looked in. The first place when neither holds it,
// empty when the program's folder cannot be told.
std::string RenderProgram();

// Speaks to the page renderer, a program started on the first page it is asked to render
// and kept for the next ones. One page renders at a time; workers asking meanwhile wait.
// A renderer that fails a page, crashes, hangs past the page's limit or answers nonsense is killed
// with its whole process group (the browser engine's own helpers included), the page
// gets a failed answer, and the next page starts a fresh renderer.
class RenderClient {
public:
    explicit RenderClient(std::string program, int graceMilliseconds = RenderGraceMilliseconds);
    ~RenderClient();
    RenderClient(const RenderClient&) = delete;
    RenderClient& operator=(const RenderClient&) = delete;

    // mustEnd, when given, is asked while the page renders: once it says so, the renderer is
    // ended and the page fails with "Rendering was stopped" (the crawl stops, say).
    [[nodiscard]] RenderAnswer render(const RenderRequest& request, const std::function<bool()>& mustEnd = {});

    // The renderer program could not be started (missing, say): no page is sent any more,
    // each is answered with that failure at once.
    bool unavailable() const { return m_unavailable.load(); }

    // How many times a renderer process was started.
    int starts() const;
    // The running renderer's process id; -1 when none runs. May be asked while a page renders.
    pid_t processId() const;

private:
    bool start(std::string& failure);
    void stop();
    RenderAnswer failed(std::string text);

    const std::string m_program;
    const int m_grace;
    mutable std::mutex m_lock;
    // Read without the lock: a page may be rendering meanwhile.
    std::atomic<pid_t> m_pid{-1};
    int m_socket = -1;
    int m_starts = 0;
    std::atomic<bool> m_unavailable{false};
    std::string m_startFailure;
};

} // namespace vorrabine
