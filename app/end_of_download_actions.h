#pragma once

namespace vorrabine {

// What happens once a crawl (or a whole batch) has ended: hang-up, sound, the window
// restored or the tray image reset, the power action (never after an abort) and the
// filter bar enabled again. The window side implements it.
class EndOfDownloadActions {
public:
    virtual ~EndOfDownloadActions() = default;
    virtual void run(bool aborted) = 0;
};

// A command-line run without a window has nothing to restore, play or enable.
class NoEndOfDownloadActions final : public EndOfDownloadActions {
public:
    void run(bool) override {}
};

} // namespace vorrabine
