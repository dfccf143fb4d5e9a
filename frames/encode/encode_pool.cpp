#include "encode_pool.h"

#include <algorithm>
#include <optional>

#include "frame_format.h"
#include "frame_raster.h"

EncodePool::EncodePool(const RunSettings& settings, const CaptionGlyphs& glyphs,
                       FrameFileFormat format, int quality, JpegChroma chroma, int workers,
                       EncodeCall encode)
    : m_encode(std::move(encode)), m_slots(std::size_t(std::max(workers, 1)) * 2) {
    for (int i = 0; i < std::max(workers, 1); ++i)
        m_workers.emplace_back(
            [=, this, &glyphs] { Work(settings, glyphs, format, quality, chroma); });
}

EncodePool::~EncodePool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    for (std::thread& worker : m_workers) worker.join();
}

void EncodePool::Submit(std::string_view caption, const StampTime& time) {
    {
        std::lock_guard lock(m_mutex);
        Slot& slot = m_slots[m_submitted % m_slots.size()];
        slot.caption.assign(caption);
        slot.time = time;
        slot.error = nullptr;
        slot.done = false;
        ++m_submitted;
    }
    m_queued.notify_one();
}

void EncodePool::Take(std::vector<std::uint8_t>& file) {
    std::unique_lock lock(m_mutex);
    Slot& slot = m_slots[m_taken % m_slots.size()];
    m_done.wait(lock, [&] { return slot.done; });
    ++m_taken;
    if (slot.error) std::rethrow_exception(std::exchange(slot.error, nullptr));
    file.swap(slot.file);
}

void EncodePool::Work(const RunSettings& settings, const CaptionGlyphs& glyphs,
                      FrameFileFormat format, int quality, JpegChroma chroma) {
    const FrameFormat& geometry = FrameFormatOf(settings);
    std::exception_ptr setUp;
    std::optional<FrameRaster> raster;
    std::optional<FrameCaptionPainter> caption;
    std::optional<FrameEncoder> encoder;
    try {
        raster.emplace(geometry.width, geometry.height, geometry.bitsPerPixel);
        PaintFrameBackground(*raster);
        caption.emplace(*raster, glyphs);
        encoder.emplace(format, quality, chroma);
    } catch (...) {
        setUp = std::current_exception();  // each frame of this worker fails with it
    }
    std::vector<std::uint8_t> file;
    for (;;) {
        std::size_t index;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [&] { return m_stopping || m_started < m_submitted; });
            if (m_stopping) return;
            index = m_started++;
        }
        Slot& slot = m_slots[index % m_slots.size()];
        std::exception_ptr error = setUp;
        if (!error) {
            try {
                caption->Draw(slot.caption);
                m_encode(*encoder, *raster, slot.time, file);
            } catch (...) {
                error = std::current_exception();
            }
        }
        {
            std::lock_guard lock(m_mutex);
            slot.file.swap(file);
            slot.error = error;
            slot.done = true;
        }
        m_done.notify_all();
    }
}
