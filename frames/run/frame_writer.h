#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "encoders.h"
#include "failure.h"
#include "frame_files.h"
#include "frame_raster.h"
#include "output_names.h"
#include "painting.h"
#include "run.h"

// A frame that could not be encoded, named: `ファイル "<path>" (<why>) を作成できません`.
Failure EncodeFailure(const std::string& path, const Failure& why);

// What every frame of a run shares: its raster, caption painter, header (or encoder) and
// files. A frame is prepared (painted, encoded), then written.
class FrameWriter {
public:
    FrameWriter(const RunSettings& settings, const CaptionGlyphs& glyphs, FrameFiles& files,
                const RunOptions& options);

    // The frame of `names`' stamp, taken at `time`.
    void Prepare(const OutputNames& names, const StampTime& time);
    void Write(const OutputNames& names, const FrameFileTag& tag);
    // Of the frame prepared.
    std::int64_t Bytes() const { return std::int64_t(m_encoder ? m_file.size() : m_bmpBytes); }
    bool Encodes() const { return m_encoder.has_value(); }

private:
    FrameRaster m_raster;
    FrameCaptionPainter m_caption;
    BmpHeader m_header;
    FrameFiles& m_files;
    EncodeCall m_encode;
    std::optional<FrameEncoder> m_encoder;
    std::vector<std::uint8_t> m_file;
    std::size_t m_bmpBytes = 0;
};
