#include "sync_thread.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <system_error>

SyncThread::SyncThread(std::function<int(int fd)> fdatasync)
    : m_fdatasync(std::move(fdatasync)) {}

SyncThread::~SyncThread() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    if (m_thread.joinable()) m_thread.join();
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
    if (!m_started) {
        m_started = true;
        // The thread takes no signals: a stop request must reach the run's own thread.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        try {
            m_thread = std::thread(&SyncThread::Work, this);
        } catch (const std::system_error&) {
            m_inline = true;
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    if (m_inline) {
        lock.unlock();
        const int error = Sync(fd);
        lock.lock();
        m_results.emplace(ticket, error);
        return ticket;
    }
    m_queue.emplace_back(ticket, fd);
    lock.unlock();
    m_work.notify_one();
    return ticket;
}

int SyncThread::Wait(std::uint64_t ticket) {
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_results.count(ticket) != 0; });
    const int error = m_results[ticket];
    m_results.erase(ticket);
    return error;
}

void SyncThread::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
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
