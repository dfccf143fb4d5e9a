#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

// Makes written files durable (fdatasync) on a thread of its own, in the order they come, so
// that the writers go on writing meanwhile. One serves a whole run and all of its writers: a
// disk takes its syncs one after the other anyway. The thread starts at the first file; a run
// that never syncs has none.
class SyncThread {
public:
    explicit SyncThread(std::function<int(int fd)> fdatasync);
    // Waits for every sync queued.
    ~SyncThread();
    SyncThread(const SyncThread&) = delete;
    SyncThread& operator=(const SyncThread&) = delete;

    // Queues the sync of `fd`, which stays open (and the caller's) until Wait returns for it.
    std::uint64_t Submit(int fd);
    // Waits until the sync of `ticket` is done: 0, or its errno. Once for each ticket.
    int Wait(std::uint64_t ticket);

private:
    void Work();
    int Sync(int fd);

    std::function<int(int fd)> m_fdatasync;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<std::pair<std::uint64_t, int>> m_queue;
    std::unordered_map<std::uint64_t, int> m_results;
    std::uint64_t m_next = 0;
    std::thread m_thread;
    bool m_started = false;
    bool m_inline = false;  // no thread to be had: each sync is made at its Submit
    bool m_stopping = false;
};
