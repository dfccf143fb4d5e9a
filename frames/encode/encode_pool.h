#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "encoders.h"
#include "painting.h"
#include "schedule.h"

// Paints and encodes frames on worker threads, each with its own raster, caption painter and
// encoder; the files come back in the order they were handed in, so one writer publishes them
// in stamp order. At most Capacity() frames are held at once.
class EncodePool {
public:
    EncodePool(const RunSettings& settings, const CaptionGlyphs& glyphs, FrameFileFormat format,
               int quality, JpegChroma chroma, int workers,
               EncodeCall encode = SystemEncodeCall());
    // Frames not taken are dropped.
    ~EncodePool();
    EncodePool(const EncodePool&) = delete;
    EncodePool& operator=(const EncodePool&) = delete;

    bool Full() const { return m_submitted - m_taken == m_slots.size(); }
    bool Empty() const { return m_submitted == m_taken; }

    // The frame of `caption` and `time`, to be encoded; the pool must not be Full().
    void Submit(std::string_view caption, const StampTime& time);
    // The oldest frame's file, swapped into `file`; a Failure of its encoding passes on here.
    void Take(std::vector<std::uint8_t>& file);

private:
    struct Slot {
        std::string caption;
        StampTime time;
        std::vector<std::uint8_t> file;
        std::exception_ptr error;
        bool done = false;
    };
    void Work(const RunSettings& settings, const CaptionGlyphs& glyphs, FrameFileFormat format,
              int quality, JpegChroma chroma);

    EncodeCall m_encode;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_done;
    std::size_t m_submitted = 0;  // counts; a frame's slot is its count modulo the slots
    std::size_t m_started = 0;
    std::size_t m_taken = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};
