#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace vorrabine {

class LinkRecord;

// The links waiting for a worker, with the worker slots. Embedded objects jump to the
// head (the last queued first); every other link waits its turn at the tail. A link
// whose server asked for a pause waits aside until its time comes and then goes first.
// Queueing a link starts a worker while fewer than the maximum run.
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
    // As push, but the record is not handed out before delay has passed.
    [[nodiscard]] bool pushAfter(LinkRecord* record, std::chrono::milliseconds delay);
    // A link that waited aside and whose time has come, else the head of the list. While
    // only links waiting aside are left, waits for the first of them (or a new link, or
    // the stop). Nothing when nothing is left or the queue is stopped. The record stays in
    // the slot's hand until the worker takes the next one or leaves.
    LinkRecord* take(int slot);
    // Marks the queue stopped and hands back what was queued, in queue order.
    std::vector<LinkRecord*> stopAndDrain();
    // Forgets every queued record, for a tree that is about to be emptied.
    void clear();

    bool stopped() const;
    // Waits for the time given, or less when the queue is stopped meanwhile (a worker's
    // pause between links ends at once on Stop). False when the queue is stopped.
    bool pause(std::chrono::milliseconds time);
    int active() const;
    // Queued links, those waiting aside included.
    std::size_t size() const;
    // The links not yet fetched, in the order a continued crawl takes them: those in a
    // worker's hand and not finished, those waiting aside, then the list.
    std::vector<LinkRecord*> unfinished() const;
    // A worker leaving its loop frees its slot; true when it was the last one running.
    [[nodiscard]] bool releaseSlot(int slot);

private:
    using Clock = std::chrono::steady_clock;
    struct Waiting {
        Clock::time_point due;
        LinkRecord* record = nullptr;
    };

    // Under m_lock: starts a worker when a slot is free.
    void startWorkerIfRoom();
    // Under m_lock: the record take hands out, waiting as it says.
    LinkRecord* nextRecord(std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    WorkerStarter m_starter;
    std::deque<LinkRecord*> m_list;
    std::vector<Waiting> m_waiting; // in the order they were queued
    std::vector<bool> m_slotTaken;
    std::vector<LinkRecord*> m_inHand; // by slot
    int m_maximum = InitialSlots;
    int m_active = 0;
    bool m_stopped = false;
};

} // namespace vorrabine
