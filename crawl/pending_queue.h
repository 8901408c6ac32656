#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace vorrabine {

class LinkRecord;

// The links waiting for a worker, with the worker slots. Embedded objects jump to the
// head (the last queued first); every other link waits its turn at the tail. Queueing a
// link starts a worker while fewer than the maximum run.
class PendingQueue {
public:
    static constexpr int InitialSlots = 10;
    static constexpr int MaxSlots = 30;

    // Starts a worker in the given slot; false when the thread could not start.
    using WorkerStarter = std::function<bool(int slot)>;

    explicit PendingQueue(WorkerStarter starter);

    // Clears the stopped mark and frees every slot for a crawl of up to maximum workers.
    void reset(int maximum);
    // False, with nothing queued, once the queue is stopped: the caller keeps the record
    // for the next resume instead.
    [[nodiscard]] bool push(LinkRecord* record, bool atHead);
    // The head of the list, or nothing when it is empty.
    LinkRecord* take();
    // Marks the queue stopped and hands back what was queued, in queue order.
    std::vector<LinkRecord*> stopAndDrain();
    // Forgets every queued record, for a tree that is about to be emptied.
    void clear();

    bool stopped() const;
    int active() const;
    std::size_t size() const;
    // A worker leaving its loop frees its slot; true when it was the last one running.
    [[nodiscard]] bool releaseSlot(int slot);

private:
    mutable std::mutex m_lock;
    WorkerStarter m_starter;
    std::deque<LinkRecord*> m_list;
    std::vector<bool> m_slotTaken;
    int m_maximum = InitialSlots;
    int m_active = 0;
    bool m_stopped = false;
};

} // namespace vorrabine
