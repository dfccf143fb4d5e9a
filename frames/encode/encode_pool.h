#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "encoders.h"
#include "painting.h"
#include "schedule.h"
#include "thread_start.h"

// How a run's frames become files: the format and its settings, and the call that encodes.
struct Encoding {
    FrameFileFormat format = FrameFileFormat::Jpeg;
    int quality = kDefaultJpegQuality;
    JpegChroma chroma = JpegChroma::Sub420;
    EncodeCall encode = SystemEncodeCall();
};

// The run's one pool of encoders: threads that paint and encode frames, each with its own raster,
// caption painter and encoder, for every writer of the run. Each writer hands its frames in
// through a Lane of its own and takes their files back in the order it handed them in (its
// stamp order); the threads take the frames of all lanes in the order they came, so no encoder
// waits on a file while any writer has a frame for it.
class EncodePool {
public:
    class Lane;

    // Starts `workers` threads; one that cannot start ends the pool (those started are stopped)
    // with ThreadFailure.
    EncodePool(const RunSettings& settings, const CaptionGlyphs& glyphs, Encoding encoding,
               int workers, const ThreadRefusal& refusal = {});
    // Every lane is gone by then.
    ~EncodePool();
    EncodePool(const EncodePool&) = delete;
    EncodePool& operator=(const EncodePool&) = delete;

    int Workers() const { return int(m_workers.size()); }

private:
    struct Job {
        Lane* lane;
        std::size_t index;  // the frame's count in its lane
    };
    void Work(const RunSettings& settings, const CaptionGlyphs& glyphs);
    void Stop();

    Encoding m_encoding;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<Job> m_queue;
    int m_idle = 0;  // workers waiting for a frame: only they are woken
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

// One writer's frames through the pool: at most `depth` handed in and not yet taken.
class EncodePool::Lane {
public:
    Lane(EncodePool& pool, std::size_t depth);
    // Frames not taken are dropped (one being encoded is waited for).
    ~Lane();
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    bool Full() const { return m_submitted - m_taken == m_slots.size(); }
    bool Empty() const { return m_submitted == m_taken; }

    // The frame of `caption` and `time`, to be encoded; the lane must not be Full().
    void Submit(std::string_view caption, const StampTime& time);
    // The oldest frame's file, swapped into `file`; a Failure of its encoding passes on here.
    void Take(std::vector<std::uint8_t>& file);

private:
    friend class EncodePool;
    struct Slot {
        std::string caption;
        StampTime time;
        std::vector<std::uint8_t> file;
        std::exception_ptr error;
        bool done = false;
    };

    EncodePool& m_pool;
    std::vector<Slot> m_slots;  // a frame's slot is its count modulo the slots
    std::condition_variable m_done;
    std::size_t m_submitted = 0;
    std::size_t m_taken = 0;
    std::size_t ReadyAhead() const;

    std::size_t m_encoding = 0;  // taken by a worker, not yet done
    bool m_waiting = false;      // the writer waits: only then is it woken,
    std::size_t m_wanted = 0;    // once this many frames are done in a row
};
