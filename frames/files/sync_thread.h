#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "thread_start.h"

// Makes written files durable (fdatasync) on a few threads of its own, so that the writers go
// on writing meanwhile, and several syncs are in flight at once: the file system commits them
// together (one journal commit for many files) where one at a time would wait for each. One
// serves a whole run and all of its writers. The threads start at the first file; a run that
// never syncs has none, and one that can start none syncs each file at its Submit.
class SyncThread {
public:
    static constexpr std::size_t kThreads = 4;

    explicit SyncThread(std::function<int(int fd)> fdatasync, ThreadRefusal refusal = {});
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
    ThreadRefusal m_refusal;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<std::pair<std::uint64_t, int>> m_queue;
    std::unordered_map<std::uint64_t, int> m_results;
    std::uint64_t m_next = 0;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;  // threads waiting for a file
    bool m_tried = false;    // every thread that would start has
    bool m_stopping = false;
};
