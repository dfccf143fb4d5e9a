#pragma once

#include <QFont>
#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>
#include <functional>
#include <string>

#include "folders.h"
#include "frame_files.h"
#include "schedule.h"

// What a run shows on the screen: the progress bar, the busy cursor, the completion message and
// the clock. The window implements it with Qt; tests record the calls.
class RunView {
public:
    virtual ~RunView() = default;

    virtual QTime CurrentTime() = 0;
    virtual void SetBusyCursor() = 0;
    virtual void RestoreCursor() = 0;
    virtual void SetProgressMinimum(int value) = 0;
    virtual void SetProgressMaximum(int value) = 0;
    virtual void SetProgressPosition(int value) = 0;
    virtual void ShowProgress() = 0;
    virtual void HideProgress() = 0;
    virtual void StepProgress() = 0;
    // Modal, OK only, no icon; returns when the user has closed it.
    virtual void ShowMessage(const QString& caption, const QString& text) = 0;
};

struct RunOptions {
    std::function<std::string()> outputRoot;  // a folder ending in '/'
    QLocale locale;                           // for the start and end time texts
    QFont captionFont;
    // Makes one folder whose parent exists: 0, or the errno of the failure.
    std::function<int(const std::string& path)> makeFolder = MakeFolder;
    FileCalls fileCalls = SystemFileCalls();
};

// One whole run: the dated tree under the output root, one BMP per stamp of the schedule, the
// progress and busy cursor while it lasts, and the "<start> - <end>" message at its end.
// `frameCount` is CountFrames(settings). A Failure ends the run at the frame where it happened:
// what was written stays, the cursor and progress bar are restored, no message is shown.
void RunFrames(const RunSettings& settings, std::int32_t frameCount, RunView& view,
               const RunOptions& options);
