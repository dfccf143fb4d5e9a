/*
 * Worker threads take jobs from one shared queue, paint and encode outside the lock, and leave the
 * file or the error in the slot of the lane that submitted the frame. The pool's one mutex guards
 * the queue, the counters and the slots' hand-over. A lane's slots form a ring: Submit fills the
 * next one, Take empties the oldest, so files come back in order though workers may finish out of
 * order. Errors travel through the slots and surface in Take.
 */
#include "encode_pool.h"

#include <algorithm>
#include <optional>

#include "frame_format.h"
#include "frame_raster.h"

EncodePool::EncodePool(const RunSettings& settings, const CaptionGlyphs& glyphs, Encoding encoding,
                       int workers, const ThreadRefusal& refusal)
    : m_encoding(std::move(encoding)) {
    // Room is made first so that push_back cannot throw while `worker` holds a running thread,
    // whose destruction would end the process.
    m_workers.reserve(std::size_t(std::max(workers, 1)));
    for (int i = 0; i < std::max(workers, 1); ++i) {
        std::thread worker;
        const int error = StartThread(
            worker, "encoder", [=, this, &glyphs] { Work(settings, glyphs); }, refusal);
        if (error != 0) {
            // The destructor does not run when the constructor throws, so the threads already
            // started are joined here.
            Stop();
            throw ThreadFailure(error);
        }
        m_workers.push_back(std::move(worker));
    }
}

EncodePool::~EncodePool() { Stop(); }

void EncodePool::Stop() {
    {
        // Set under the lock: a worker that has just found the flag false could otherwise miss the
        // wake-up and sleep on, and join would hang.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    for (std::thread& worker : m_workers) worker.join();
    m_workers.clear();
}

EncodePool::Lane::Lane(EncodePool& pool, std::size_t depth)
    : m_pool(pool), m_slots(std::max<std::size_t>(depth, 1)) {}

EncodePool::Lane::~Lane() {
    std::unique_lock lock(m_pool.m_mutex);
    // Queued jobs point at this lane, so they must go before it does; a job already taken still
    // uses its slot, hence the wait below.
    std::erase_if(m_pool.m_queue, [this](const Job& job) { return job.lane == this; });
    m_waiting = true;
    m_wanted = 0;
    m_done.wait(lock, [this] { return m_encoding == 0; });
}

void EncodePool::Lane::Submit(std::string_view caption, const StampTime& time) {
    bool wake;
    {
        std::lock_guard lock(m_pool.m_mutex);
        // With 4 slots, frame 5 reuses slot 1, which is free because a lane that is not full has
        // already had frame 1 taken.
        Slot& slot = m_slots[m_submitted % m_slots.size()];
        slot.caption.assign(caption);
        slot.time = time;
        slot.error = nullptr;
        slot.done = false;
        m_pool.m_queue.push_back({this, m_submitted++});
        // A busy worker takes the next frame without being woken.
        wake = m_pool.m_idle > 0;
    }
    if (wake) m_pool.m_queued.notify_one();
}

// Under the pool's lock: the frames done in a row from the oldest.
std::size_t EncodePool::Lane::ReadyAhead() const {
    // Stops at the first unfinished frame: done, done, not done, done counts 2. The bound by
    // m_submitted keeps out old `done` flags of slots already taken.
    std::size_t ready = 0;
    while (m_taken + ready < m_submitted && m_slots[(m_taken + ready) % m_slots.size()].done)
        ++ready;
    return ready;
}

void EncodePool::Lane::Take(std::vector<std::uint8_t>& file) {
    std::unique_lock lock(m_pool.m_mutex);
    Slot& slot = m_slots[m_taken % m_slots.size()];
    if (!slot.done) {
        // Woken once for half a lane's frames, not once a frame: the encoders go on with the
        // other half meanwhile.
        m_wanted = std::min(std::max<std::size_t>(m_slots.size() / 2, 1), m_submitted - m_taken);
        // The number wanted is capped by the frames outstanding, or the wait would never end: with
        // 8 slots and 3 frames out it is 3, not 4.
        m_waiting = true;
        m_done.wait(lock, [&] { return ReadyAhead() >= m_wanted; });
        m_waiting = false;
    }
    // Counted before the rethrow, so a failed frame gives up its slot and the next Take moves on
    // to the following frame.
    ++m_taken;
    if (slot.error) std::rethrow_exception(std::exchange(slot.error, nullptr));
    // The caller's old buffer stays in the slot and later reaches a worker, so its capacity is
    // used again.
    file.swap(slot.file);
}

void EncodePool::Work(const RunSettings& settings, const CaptionGlyphs& glyphs) {
    const FrameFormat& geometry = FrameFormatOf(settings);
    std::exception_ptr setUp;
    std::optional<FrameRaster> raster;
    std::optional<FrameCaptionPainter> caption;
    std::optional<FrameEncoder> encoder;
    // An exception leaving a thread would end the process, so a failed set-up is kept and handed
    // out with the frames.
    try {
        raster.emplace(geometry.width, geometry.height, geometry.bitsPerPixel);
        PaintFrameBackground(*raster);
        caption.emplace(*raster, glyphs);
        encoder.emplace(m_encoding.format, m_encoding.quality, m_encoding.chroma);
    } catch (...) {
        setUp = std::current_exception();  // each frame of this worker fails with it
    }
    std::vector<std::uint8_t> file;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_queue.empty() && !m_stopping) {
            ++m_idle;
            m_queued.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            --m_idle;
        }
        if (m_stopping) return;
        const Job job = m_queue.front();
        m_queue.pop_front();
        Lane& lane = *job.lane;
        Lane::Slot& slot = lane.m_slots[job.index % lane.m_slots.size()];
        // While this count is above zero the lane's destructor waits, which keeps the slot alive
        // during the unlocked encoding.
        ++lane.m_encoding;
        lock.unlock();
        std::exception_ptr error = setUp;
        if (!error) {
            try {
                caption->Draw(slot.caption);
                m_encoding.encode(*encoder, *raster, slot.time, file);
            } catch (...) {
                error = std::current_exception();
            }
        }
        lock.lock();
        slot.file.swap(file);
        slot.error = error;
        slot.done = true;
        --lane.m_encoding;
        // The first condition serves the destructor, the second Take; both waits check their own
        // condition again.
        if (lane.m_waiting && (lane.m_encoding == 0 || lane.ReadyAhead() >= lane.m_wanted))
            lane.m_done.notify_all();
    }
}
