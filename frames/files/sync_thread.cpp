/*
 * Queues descriptors under one mutex; up to kThreads workers take them in order, sync them with
 * the mutex free and file each result under its ticket, where Wait picks it up. Submit adds a
 * thread only while none is idle. The destructor lets the workers empty the queue before it joins
 * them.
 */
#include "sync_thread.h"

#include <cerrno>

SyncThread::SyncThread(std::function<int(int fd)> fdatasync, ThreadRefusal refusal)
    : m_fdatasync(std::move(fdatasync)), m_refusal(std::move(refusal)) {}

SyncThread::~SyncThread() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

int SyncThread::Sync(int fd) {
    int result;
    do {
        result = m_fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

std::uint64_t SyncThread::Submit(int fd) {
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = m_next++;
    // A thread more while every one is busy, up to a few: as many syncs in flight as files come.
    if (!m_tried && m_idle == 0) {
        std::thread thread;
        // The new thread blocks on m_mutex until the file is queued below, so it finds work
        // without a wake.
        if (StartThread(
                thread, "sync", [this] { Work(); }, m_refusal) == 0) {
            m_threads.push_back(std::move(thread));
        } else {
            m_tried = true;  // the threads there are do with it
        }
        m_tried = m_tried || m_threads.size() == kThreads;
    }
    if (m_threads.empty()) {
        lock.unlock();
        const int error = Sync(fd);
        lock.lock();
        // No notify: nobody has this ticket before Submit returns.
        m_results.emplace(ticket, error);
        return ticket;
    }
    m_queue.emplace_back(ticket, fd);
    // A busy worker looks at the queue again before it sleeps, so only an idle one needs waking.
    const bool wake = m_idle > 0;
    lock.unlock();
    if (wake) m_work.notify_one();
    return ticket;
}

int SyncThread::Wait(std::uint64_t ticket) {
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_results.count(ticket) != 0; });
    const int error = m_results[ticket];
    // The result goes with the first Wait; a second on the same ticket would block.
    m_results.erase(ticket);
    return error;
}

void SyncThread::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_queue.empty() && !m_stopping) {
            ++m_idle;
            m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            --m_idle;
        }
        if (m_queue.empty()) return;  // stopping, and nothing left
        const auto [ticket, fd] = m_queue.front();
        m_queue.pop_front();
        lock.unlock();
        const int error = Sync(fd);
        lock.lock();
        m_results.emplace(ticket, error);
        m_done.notify_all();
    }
}
