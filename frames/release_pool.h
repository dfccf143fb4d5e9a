#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Closes file descriptors on a few threads of its own. A frame that replaces a file hands over
// its last hold on the old one here, so that the kernel frees the old blocks (which can mean
// waiting for their writeback) off the frame loop. Threads start at the first release; a run
// over a fresh tree has none. The destructor returns once every handed-over descriptor is
// closed, so nothing outlives the run.
class ReleasePool {
public:
    ReleasePool() = default;
    ~ReleasePool();
    ReleasePool(const ReleasePool&) = delete;
    ReleasePool& operator=(const ReleasePool&) = delete;

    // Takes ownership of `fd`. Blocks while too many are waiting, so the number of open
    // descriptors stays bounded however long the run.
    void Release(int fd);

private:
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_room;
    std::deque<int> m_pending;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};
