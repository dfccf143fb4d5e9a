#include "release_pool.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

ReleasePool::ReleasePool(std::size_t maxHolds, std::function<int(int fd)> close)
    : m_maxHolds(maxHolds > 0 ? maxHolds : 1), m_close(std::move(close)) {}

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
    if (m_threads.size() < kThreads) {
        // The threads take no signals: a stop request must reach the run's own thread, which
        // may be waiting for a frame's time.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        try {
            m_threads.emplace_back(&ReleasePool::Work, this);
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        } catch (const std::system_error&) {
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            if (m_threads.empty()) {
                lock.unlock();
                m_close(fd);  // no thread to be had: close it here, as without a pool
                return;
            }
        }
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
