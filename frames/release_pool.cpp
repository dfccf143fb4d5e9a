#include "release_pool.h"

#include <unistd.h>

#include <system_error>

namespace {

constexpr std::size_t kThreads = 4;      // overlaps the writeback waits of a few old files
constexpr std::size_t kMaxPending = 64;  // far below any descriptor limit

}  // namespace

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
    if (m_threads.size() < kThreads) {
        try {
            m_threads.emplace_back(&ReleasePool::Work, this);
        } catch (const std::system_error&) {
            if (m_threads.empty()) {
                lock.unlock();
                close(fd);  // no thread to be had: close it here, as without a pool
                return;
            }
        }
    }
    m_room.wait(lock, [this] { return m_pending.size() < kMaxPending; });
    m_pending.push_back(fd);
    lock.unlock();
    m_work.notify_one();
}

void ReleasePool::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
        if (m_pending.empty()) return;  // stopping, and nothing left
        const int fd = m_pending.front();
        m_pending.pop_front();
        lock.unlock();
        m_room.notify_one();
        close(fd);  // an O_PATH hold: nothing to flush, nothing to report
        lock.lock();
    }
}
