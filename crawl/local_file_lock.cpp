/*
 * Keeps one process-wide set of held paths behind a mutex. The constructor waits on the condition
 * variable until no other lock holds its path, then adds it. release removes the path and wakes
 * all waiters, each of which rechecks its own path. m_held makes a second release, or the
 * destructor after one, do nothing.
 */
#include "crawl/local_file_lock.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace vorrabine {
namespace {

struct HeldPaths {
    std::mutex lock;
    std::condition_variable released;
    std::set<std::string> paths;
};

HeldPaths& Held()
{
    static HeldPaths held;
    return held;
}

} // namespace

LocalFileLock::LocalFileLock(std::string path) : m_path(std::move(path))
{
    HeldPaths& held = Held();
    std::unique_lock lock(held.lock);
    held.released.wait(lock, [&] { return held.paths.count(m_path) == 0; });
    held.paths.insert(m_path);
    m_held = true;
}

LocalFileLock::~LocalFileLock()
{
    release();
}

void LocalFileLock::release()
{
    if (!m_held)
        return;
    HeldPaths& held = Held();
    {
        std::lock_guard lock(held.lock);
        held.paths.erase(m_path);
    }
    m_held = false;
    held.released.notify_all();
}

} // namespace vorrabine
