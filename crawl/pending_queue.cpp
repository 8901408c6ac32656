#include "crawl/pending_queue.h"

#include <algorithm>

namespace vorrabine {

PendingQueue::PendingQueue(WorkerStarter starter)
    : m_starter(std::move(starter))
    , m_slotTaken(InitialSlots, false)
{
}

void PendingQueue::reset(int maximum)
{
    std::lock_guard lock(m_lock);
    m_stopped = false;
    m_maximum = std::clamp(maximum, 1, MaxSlots);
    // Slots still held by workers of the last crawl stay taken until they leave.
    if (static_cast<int>(m_slotTaken.size()) < m_maximum)
        m_slotTaken.resize(static_cast<std::size_t>(m_maximum), false);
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
    if (m_active >= m_maximum)
        return true;
    for (int slot = 0; slot < m_maximum; ++slot) {
        if (m_slotTaken[static_cast<std::size_t>(slot)])
            continue;
        // The slot is taken before the thread runs, so that a fast worker that ends at
        // once cannot release a slot it does not hold yet.
        m_slotTaken[static_cast<std::size_t>(slot)] = true;
        ++m_active;
        if (!m_starter || !m_starter(slot)) {
            m_slotTaken[static_cast<std::size_t>(slot)] = false;
            --m_active;
        }
        return true;
    }
    return true;
}

LinkRecord* PendingQueue::take()
{
    std::lock_guard lock(m_lock);
    if (m_list.empty())
        return nullptr;
    LinkRecord* record = m_list.front();
    m_list.pop_front();
    return record;
}

std::vector<LinkRecord*> PendingQueue::stopAndDrain()
{
    std::lock_guard lock(m_lock);
    m_stopped = true;
    std::vector<LinkRecord*> drained(m_list.begin(), m_list.end());
    m_list.clear();
    return drained;
}

void PendingQueue::clear()
{
    std::lock_guard lock(m_lock);
    m_list.clear();
}

bool PendingQueue::stopped() const
{
    std::lock_guard lock(m_lock);
    return m_stopped;
}

int PendingQueue::active() const
{
    std::lock_guard lock(m_lock);
    return m_active;
}

std::size_t PendingQueue::size() const
{
    std::lock_guard lock(m_lock);
    return m_list.size();
}

bool PendingQueue::releaseSlot(int slot)
{
    std::lock_guard lock(m_lock);
    if (slot >= 0 && slot < static_cast<int>(m_slotTaken.size()))
        m_slotTaken[static_cast<std::size_t>(slot)] = false;
    --m_active;
    return m_active == 0;
}

} // namespace vorrabine
