#pragma once

#include <QDate>
#include <QString>

#include "failure.h"
#include "recording_view.h"
#include "run.h"

// What the run's tests share: a whole BMP frame's size, their usual two hours, and the failure
// a run ends with.

inline constexpr qint64 kFrameBytes = 54 + 320 * 240 * 3;

inline RunSettings EightToTen() {
    RunSettings s;
    s.RunDate = QDate(2024, 3, 15);
    s.StartHour = 8;
    s.EndHour = 10;
    s.IntervalSeconds = 15;
    return s;
}

// The text of the failure that ends a run (08-10 unless told); empty when it ends without one.
inline QString FailureOfRun(RecordingView& view, const RunOptions& options,
                            const RunSettings& s = EightToTen()) {
    try {
        RunFrames(s, view, options);
    } catch (const Failure& f) {
        return f.Text();
    }
    return QString();
}
