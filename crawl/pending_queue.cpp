/*
 * Hands links to worker threads and keeps track of the worker slots. push and pushAfter add a
 * record to the deque or to the list waiting aside, wake any waiting take, and start at most one
 * worker in a free slot through m_starter. take, through nextRecord, hands out a waiting record
 * that is due, then the head of the deque, and blocks while only future waiting records are left.
 * m_slotTaken, m_active and m_inHand are set when a worker starts and cleared by releaseSlot.
 * stopAndDrain sets m_stopped, which ends take, pause and further pushes until reset.
 */
#include "crawl/pending_queue.h"

#include "crawl/link_record.h"

#include <algorithm>

namespace vorrabine {

PendingQueue::PendingQueue(WorkerStarter starter)
    : m_starter(std::move(starter)), m_slotTaken(InitialSlots, false), m_inHand(InitialSlots, nullptr)
{
}

void PendingQueue::reset(int maximum)
{
    std::lock_guard lock(m_lock);
    m_stopped = false;
    // reset(0) allows 1 worker and reset(50) allows 30.
    m_maximum = std::clamp(maximum, 1, MaxSlots);
    // Slots still held by workers of the last crawl stay taken until they leave.
    if (static_cast<int>(m_slotTaken.size()) < m_maximum) {
        m_slotTaken.resize(static_cast<std::size_t>(m_maximum), false);
        m_inHand.resize(static_cast<std::size_t>(m_maximum), nullptr);
    }
}

bool PendingQueue::push(LinkRecord* record, bool atHead)
{
    std::lock_guard lock(m_lock);
    // A stopped queue is drained once; what came later would outlive the tree.
    if (m_stopped)
        return false;
    if (atHead)
        m_list.push_front(record);
    else
        m_list.push_back(record);
    // A take blocked on a waiting record's due time wakes and can hand out the new one.
    m_changed.notify_all();
    startWorkerIfRoom();
    return true;
}

bool PendingQueue::pushAfter(LinkRecord* record, std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_lock);
    if (m_stopped)
        return false;
    m_waiting.push_back({Clock::now() + delay, record});
    m_changed.notify_all();
    startWorkerIfRoom();
    return true;
}

void PendingQueue::startWorkerIfRoom()
{
    // m_active may still count workers of the last crawl, which keeps new ones from starting.
    if (m_active >= m_maximum)
        return;
    for (int slot = 0; slot < m_maximum; ++slot) {
        if (m_slotTaken[static_cast<std::size_t>(slot)])
            continue;
        // The slot is taken before the thread runs, so that a fast worker that ends at
        // once cannot release a slot it does not hold yet.
        m_slotTaken[static_cast<std::size_t>(slot)] = true;
        ++m_active;
        // The starter runs under m_lock, so the new thread's first take waits until this push
        // returns.
        if (!m_starter || !m_starter(slot)) {
            m_slotTaken[static_cast<std::size_t>(slot)] = false;
            --m_active;
        }
        // One free slot at most is tried per push, whether or not the thread started.
        return;
    }
}

LinkRecord* PendingQueue::take(int slot)
{
    std::unique_lock lock(m_lock);
    LinkRecord* taken = nextRecord(lock);
    // With a slot outside the vector, such as -1, nothing is kept in hand.
    if (slot >= 0 && slot < static_cast<int>(m_inHand.size()))
        m_inHand[static_cast<std::size_t>(slot)] = taken;
    return taken;
}

LinkRecord* PendingQueue::nextRecord(std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        if (m_stopped)
            return nullptr;
        auto first = m_waiting.end();
        // On equal due times the strict < keeps the record queued first.
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it)
            if (first == m_waiting.end() || it->due < first->due)
                first = it;
        // A due record goes before the whole list, as the header promises.
        if (first != m_waiting.end() && first->due <= Clock::now()) {
            LinkRecord* record = first->record;
            m_waiting.erase(first);
            return record;
        }
        if (!m_list.empty()) {
            LinkRecord* record = m_list.front();
            m_list.pop_front();
            return record;
        }
        // With the list and the waiting records both empty, the null result ends the worker's
        // loop.
        if (first == m_waiting.end())
            return nullptr;
        // A push or a stop wakes the wait early, and the loop then checks everything again, the
        // stop first.
        m_changed.wait_until(lock, first->due);
    }
}

std::vector<LinkRecord*> PendingQueue::stopAndDrain()
{
    std::lock_guard lock(m_lock);
    m_stopped = true;
    std::vector<LinkRecord*> drained(m_list.begin(), m_list.end());
    for (const Waiting& waiting : m_waiting)
        drained.push_back(waiting.record);
    m_list.clear();
    m_waiting.clear();
    // Blocked takes wake, see the stop and return nothing.
    m_changed.notify_all();
    return drained;
}

void PendingQueue::clear()
{
    std::lock_guard lock(m_lock);
    m_list.clear();
    m_waiting.clear();
    // Slots stay taken, but their records are no longer reported by unfinished.
    std::fill(m_inHand.begin(), m_inHand.end(), nullptr);
    m_changed.notify_all();
}

bool PendingQueue::stopped() const
{
    std::lock_guard lock(m_lock);
    return m_stopped;
}

bool PendingQueue::pause(std::chrono::milliseconds time)
{
    std::unique_lock lock(m_lock);
    // The predicate is true once stopped, so the result is false when the queue is or becomes
    // stopped, and true after the full time otherwise.
    return !m_changed.wait_for(lock, time, [this] { return m_stopped; });
}

int PendingQueue::active() const
{
    std::lock_guard lock(m_lock);
    return m_active;
}

std::size_t PendingQueue::size() const
{
    std::lock_guard lock(m_lock);
    return m_list.size() + m_waiting.size();
}

std::vector<LinkRecord*> PendingQueue::unfinished() const
{
    std::lock_guard lock(m_lock);
    std::vector<LinkRecord*> records;
    for (LinkRecord* record : m_inHand)
        if (record && record->state() != LinkState::Complete && record->state() != LinkState::Failed)
            records.push_back(record);
    for (const Waiting& waiting : m_waiting)
        records.push_back(waiting.record);
    records.insert(records.end(), m_list.begin(), m_list.end());
    return records;
}

bool PendingQueue::releaseSlot(int slot)
{
    std::lock_guard lock(m_lock);
    if (slot >= 0 && slot < static_cast<int>(m_slotTaken.size())) {
        m_slotTaken[static_cast<std::size_t>(slot)] = false;
        m_inHand[static_cast<std::size_t>(slot)] = nullptr;
    }
    // True tells the caller that no worker is left running.
    --m_active;
    return m_active == 0;
}

} // namespace vorrabine
