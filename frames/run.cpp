#include "run.h"

#include <QScopeGuard>
#include <cerrno>

#include "bmp_file.h"
#include "folders.h"
#include "frame_files.h"
#include "frame_format.h"
#include "frame_raster.h"
#include "output_names.h"
#include "painting.h"
#include "time_text.h"

namespace {

// A failed creation does not stop the run: it shows as the create error of the first frame
// file inside the folder, which then gives the folder's reason. 0 when the folder is there.
int EnsureFolder(const std::string& path, const RunOptions& options) {
    return IsFolder(path) ? 0 : options.makeFolder(path);
}

}  // namespace

void RunFrames(const RunSettings& settings, std::int32_t frameCount, RunView& view,
               const RunOptions& options) {
    const QString startText = LongTimeText(view.CurrentTime(), options.locale);
    view.SetBusyCursor();
    // On a failure the screen is put back as after a finished run; the error passes on.
    auto restoreOnFailure = qScopeGuard([&view] {
        view.HideProgress();
        view.RestoreCursor();
    });

    // Before anything is made on disk: a face that cannot draw the caption refuses the run.
    const CaptionGlyphs glyphs(options.captionFont);
    OutputNames names(options.outputRoot(), settings.RunDate);
    const int dateFolderError = EnsureFolder(names.DateFolder(), options);

    view.SetProgressMinimum(0);
    view.SetProgressMaximum(frameCount);
    view.SetProgressPosition(0);
    view.ShowProgress();

    {
        const FrameFormat& format = FrameFormatOf(settings);
        FrameRaster raster(format.width, format.height, format.bitsPerPixel);
        PaintFrameBackground(raster);
        FrameCaptionPainter caption(raster, glyphs);
        const BmpHeader header = MakeBmpHeader(raster);
        // Declared last, so that it is done with every replaced file (also on a failure)
        // before the raster goes and before the run reports anything.
        FrameFiles files(options.fileCalls);

        EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
            names.SetStamp(stamp);
            // Before every frame, not only on a new hour.
            int folderError = EnsureFolder(names.HourFolder(), options);
            if (folderError == ENOENT && dateFolderError != 0) folderError = dateFolderError;
            caption.Draw(names.Caption());
            files.Write(names.FramePath(), header, raster, folderError);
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
