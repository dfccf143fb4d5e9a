#include "release_pool.h"

ReleasePool::ReleasePool(std::size_t maxHolds, std::function<int(int fd)> close,
                         ThreadRefusal refusal)
    : m_maxHolds(maxHolds > 0 ? maxHolds : 1),
      m_close(std::move(close)),
      m_refusal(std::move(refusal)) {}

ReleasePool::~ReleasePool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void ReleasePool::Release(int fd) {
    std::unique_lock lock(m_mutex);
    m_releasedSinceDrain = true;
    if (m_threads.size() < kThreads && !m_tried) {
        std::thread thread;
        if (StartThread(
                thread, "release", [this] { Work(); }, m_refusal) == 0) {
            m_threads.push_back(std::move(thread));
        } else {
            m_tried = true;  // the threads there are do with it
        }
    }
    if (m_threads.empty()) {
        lock.unlock();
        m_close(fd);  // no thread to be had: closed here, as without a pool
        return;
    }
    m_room.wait(lock, [this] { return m_pending.size() + m_closing < m_maxHolds; });
    m_pending.push_back(fd);
    lock.unlock();
    m_work.notify_one();
}

bool ReleasePool::Drain() {
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [this] { return m_pending.empty() && m_closing == 0; });
    const bool released = m_releasedSinceDrain;
    m_releasedSinceDrain = false;
    return released;
}

void ReleasePool::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
        if (m_pending.empty()) return;  // stopping, and nothing left
        const int fd = m_pending.front();
        m_pending.pop_front();
        ++m_closing;
        lock.unlock();
        m_close(fd);  // an O_PATH hold: nothing to flush, nothing to report
        lock.lock();
        --m_closing;
        m_room.notify_all();  // room for Release, and perhaps the end of a Drain
    }
}
