#include "output/log.h"

#include "output/log_file.h"
#include "output/log_queue.h"
#include "platform/site_credential.h"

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
    // A URL typed with its password ("http://me:pw@host/") must not show it anywhere.
    std::string shown = MaskUrlPasswords(text);
    // An empty entry is a blank line in the view but nothing worth a time stamp.
    if (!shown.empty())
        WriteLogFileLine(shown);
    LogQueue::instance().append(std::move(shown));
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
