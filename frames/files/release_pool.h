#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "thread_start.h"

// Closes file descriptors on a few threads of its own. A frame that replaces a file hands over
// its last hold on the old one here, so that the kernel frees the old blocks (which can mean
// waiting for their writeback) off the frame loop. Threads start at the first release; a run
// over a fresh tree has none. The destructor returns once every handed-over descriptor is
// closed, so nothing outlives the run.
class ReleasePool {
public:
    static constexpr std::size_t kThreads = 4;  // overlaps the writeback waits of a few old files

    // At most `maxHolds` descriptors are held at once, queued or being closed by `close`.
    ReleasePool(std::size_t maxHolds, std::function<int(int fd)> close, ThreadRefusal refusal = {});
    ~ReleasePool();
    ReleasePool(const ReleasePool&) = delete;
    ReleasePool& operator=(const ReleasePool&) = delete;

    // Takes ownership of `fd`. Blocks while `maxHolds` are held.
    void Release(int fd);

    // Waits until every descriptor handed over is closed. True when any was handed over since
    // the last Drain: only then can waiting have freed anything.
    bool Drain();

private:
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_room;
    std::deque<int> m_pending;
    std::vector<std::thread> m_threads;
    std::size_t m_maxHolds;
    std::function<int(int fd)> m_close;
    ThreadRefusal m_refusal;
    std::size_t m_closing = 0;  // taken off the queue, not yet closed
    bool m_releasedSinceDrain = false;
    bool m_tried = false;  // a thread could not start: those there are do with it
    bool m_stopping = false;
};
