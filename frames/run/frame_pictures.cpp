#include "frame_pictures.h"

#include <QCoreApplication>

#include "frame_format.h"

Failure EncodeFailure(const std::string& path, const Failure& why) {
    const QString reason = why.Detail().isEmpty() ? why.Text() : why.Detail();
    return Failure(QCoreApplication::translate("dayframes", "ファイル \"%1\" (%2) を作成できません")
                       .arg(PathText(path), reason),
                   PathText(path) + QStringLiteral(": ") + reason);
}

namespace {

// The writer's raster, painted once; each frame's caption drawn on it as the frame is taken.
class BmpPictures : public FramePictures {
public:
    BmpPictures(const RunSettings& settings, const CaptionGlyphs& glyphs)
        : m_raster(FrameFormatOf(settings).width, FrameFormatOf(settings).height,
                   FrameFormatOf(settings).bitsPerPixel),
          m_caption((PaintFrameBackground(m_raster), m_raster), glyphs),
          m_header(MakeBmpHeader(m_raster)) {
        for (const iovec& part : FrameFilePartsOf(m_header, m_raster)) m_bytes += part.iov_len;
    }

    bool Full() const override { return m_held; }
    void Submit(std::string_view caption, const StampTime&) override {
        m_text.assign(caption);
        m_held = true;
    }
    FrameFileParts Take() override {
        m_caption.Draw(m_text);
        m_held = false;
        return FrameFilePartsOf(m_header, m_raster);
    }
    std::int64_t Bytes() const override { return std::int64_t(m_bytes); }

private:
    FrameRaster m_raster;
    FrameCaptionPainter m_caption;
    BmpHeader m_header;
    std::string m_text;
    bool m_held = false;
    std::size_t m_bytes = 0;
};

// The writer's lane of the run's encoder pool.
class EncodedPictures : public FramePictures {
public:
    EncodedPictures(EncodePool& pool, int depth) : m_lane(pool, std::size_t(depth)) {}

    bool Full() const override { return m_lane.Full(); }
    void Submit(std::string_view caption, const StampTime& time) override {
        m_lane.Submit(caption, time);
    }
    FrameFileParts Take() override {
        m_lane.Take(m_file);
        // One part; the second empty, but at a real address: a copy of no bytes from it is
        // still a copy from somewhere.
        return {{{m_file.data(), m_file.size()}, {m_file.data(), 0}}};
    }
    std::int64_t Bytes() const override { return std::int64_t(m_file.size()); }

private:
    EncodePool::Lane m_lane;
    std::vector<std::uint8_t> m_file;
};

}  // namespace

std::unique_ptr<FramePictures> PicturesOf(const RunContext& run) {
    if (run.encoders) return std::make_unique<EncodedPictures>(*run.encoders, run.plan.queue);
    return std::make_unique<BmpPictures>(run.settings, run.glyphs);
}
