#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame_files.h"
#include "gaps.h"
#include "manifest.h"
#include "output_names.h"

// The manifest's side of a run: a row for each stamp it reaches, a frame's row once the frame is
// at its name. Without a manifest it only numbers the frames.
class Recorder {
public:
    Recorder(Manifest* manifest, const std::string& root, FramePublication& files);

    bool Wanted() const { return m_manifest != nullptr; }

    void NotWritten(const OutputNames& names, std::string_view stamp, StampFate fate) {
        if (m_manifest) m_manifest->Row(Relative(names), stamp, 0, fate);
    }
    // The number of the frame about to be written, its row waiting for it (Written, or
    // Rewritten over this run's own).
    std::uint64_t Writing(const OutputNames& names, std::string_view stamp, std::int64_t bytes,
                          StampFate fate = StampFate::Written) {
        const std::uint64_t frame = m_frames++;
        if (m_manifest) m_manifest->Row(Relative(names), stamp, bytes, fate, frame);
        return frame;
    }
    // The number the next frame will have.
    std::uint64_t NextFrame() const { return m_frames; }
    // Once a second: the frames written so far made durable and published, their rows synced.
    void Tick() {
        if (!m_manifest || !m_manifest->Due()) return;
        m_files.Flush();
        m_manifest->Flush();
    }
    void Flush() {
        if (m_manifest) m_manifest->Flush();
    }
    void Finish() {
        if (m_manifest) m_manifest->Finish();
    }

private:
    std::string_view Relative(const OutputNames& names) const {
        return std::string_view(names.FramePath()).substr(m_rootLength);
    }

    Manifest* m_manifest;
    FramePublication& m_files;
    std::size_t m_rootLength;
    std::uint64_t m_frames = 0;
};
