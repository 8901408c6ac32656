#include "output/log.h"

#include "output/log_file.h"
#include "output/log_queue.h"

#include <atomic>
#include <string>

namespace vorrabine {
namespace {

std::atomic<bool> showInfoEntries{true};

} // namespace

void Log(std::string_view text, bool information)
{
    if (information && !showInfoEntries.load(std::memory_order_relaxed))
        return;
    LogQueue::instance().append(std::string(text));
    // An empty entry is a blank line in the view but nothing worth a time stamp.
    if (!text.empty())
        WriteLogFileLine(text);
}

void SetShowInfoEntries(bool show)
{
    showInfoEntries.store(show, std::memory_order_relaxed);
}

bool ShowInfoEntries()
{
    return showInfoEntries.load(std::memory_order_relaxed);
}

} // namespace vorrabine
