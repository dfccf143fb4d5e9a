#include "run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QScopeGuard>

#include "bmp_file.h"
#include "frame_raster.h"
#include "output_names.h"
#include "painting.h"
#include "time_text.h"

namespace {

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Folder creation is not checked: a folder that could not be made shows as the create error of
// the first frame file inside it.
void EnsureFolder(const std::string& path) {
    if (!IsFolder(path)) (void)mkdir(path.c_str(), 0777);
}

}  // namespace

FrameGeometry GeometryOf(const RunSettings& settings) {
    const bool small = settings.FrameSize == FrameSizeChoice::Size320x240;
    return {
        small ? 320 : 640, small ? 240 : 480,
        static_cast<std::uint16_t>(settings.ColourDepth == ColourDepthChoice::Bits24 ? 24 : 32)};
}

void RunFrames(const RunSettings& settings, std::int32_t frameCount, RunView& view,
               const RunOptions& options) {
    const QString startText = LongTimeText(view.CurrentTime(), options.locale);
    view.SetBusyCursor();
    // On a failure the screen is put back as after a finished run; the error passes on.
    auto restoreOnFailure = qScopeGuard([&view] {
        view.HideProgress();
        view.RestoreCursor();
    });

    OutputNames names(options.outputRoot(), settings.RunDate);
    EnsureFolder(names.DateFolder());

    view.SetProgressMinimum(0);
    view.SetProgressMaximum(frameCount);
    view.SetProgressPosition(0);
    view.ShowProgress();

    {
        const FrameGeometry geometry = GeometryOf(settings);
        FrameRaster raster(geometry.width, geometry.height, geometry.bitsPerPixel);
        PaintFrameBackground(raster);
        const CaptionGlyphs glyphs(options.captionFont);
        FrameCaptionPainter caption(raster, glyphs);
        const BmpHeader header = MakeBmpHeader(raster);

        EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
            names.SetStamp(stamp);
            EnsureFolder(names.HourFolder());  // before every frame, not only on a new hour
            caption.Draw(names.Caption());
            // unlink removes a file and leaves a folder alone, which is the "delete it if a
            // file exists" test in one call; its result is not looked at either.
            (void)unlink(names.FramePath().c_str());
            WriteFrameFile(raster, header, names.FramePath());
            view.StepProgress();
        });
    }

    restoreOnFailure.dismiss();
    view.HideProgress();
    view.RestoreCursor();
    const QString endText = LongTimeText(view.CurrentTime(), options.locale);
    view.ShowMessage(QStringLiteral("どうでもいいけど"),
                     startText + QStringLiteral(" - ") + endText);
}
