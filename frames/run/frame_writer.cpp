/*
 * Makes each frame's file from one raster that is reused throughout. Prepare draws the caption on
 * it and, for an encoded format, fills m_file; Write then sends that buffer, or the BMP header and
 * raster, so each frame needs its Prepare before its Write.
 */
#include "frame_writer.h"

#include <QCoreApplication>

#include "frame_format.h"

Failure EncodeFailure(const std::string& path, const Failure& why) {
    const QString reason = why.Detail().isEmpty() ? why.Text() : why.Detail();
    return Failure(
        QCoreApplication::translate("dayframes", "ファイル \"%1\" (%2) を作成できません")
            .arg(PathText(path), reason),
        PathText(path) + QStringLiteral(": ") + reason);
}

// The comma expression paints the background before the caption painter is built on the raster;
// this relies on m_raster being declared first.
FrameWriter::FrameWriter(const RunSettings& settings, const CaptionGlyphs& glyphs,
                         FrameFiles& files, const RunOptions& options)
    : m_raster(FrameFormatOf(settings).width, FrameFormatOf(settings).height,
               FrameFormatOf(settings).bitsPerPixel),
      m_caption((PaintFrameBackground(m_raster), m_raster), glyphs),
      m_header(MakeBmpHeader(m_raster)),
      m_files(files),
      m_encode(options.encode) {
    if (IsEncoded(options.fileFormat))
        m_encoder.emplace(options.fileFormat, options.quality, options.chroma);
    // A BMP's size doesn't depend on its caption, so it is summed once.
    for (const iovec& part : FrameFilePartsOf(m_header, m_raster)) m_bmpBytes += part.iov_len;
}

void FrameWriter::Prepare(const OutputNames& names, const StampTime& time) {
    m_caption.Draw(names.Caption());
    if (!m_encoder) return;
    try {
        m_encode(*m_encoder, m_raster, time, m_file);
    } catch (const Failure& f) {
        throw EncodeFailure(names.FramePath(), f);
    }
}

void FrameWriter::Write(const OutputNames& names, const FrameFileTag& tag) {
    if (!m_encoder) return m_files.WriteFrameFile(names, m_header, m_raster, tag);
    m_files.WriteFrameFile(names, {{{m_file.data(), m_file.size()}, {nullptr, 0}}}, tag);
}
