#pragma once

#include <QDir>
#include <QList>
#include <QLocale>
#include <QStringList>
#include <QTime>

#include "font_faces.h"
#include "run.h"

// A RunView that writes down what a run asked of the screen, in order. Progress steps are
// counted, not listed, and the clock answers from a queue of times.
class RecordingView : public RunView {
public:
    QStringList calls;
    int steps = 0;
    int stepsWhenHidden = -1;
    bool busy = false;
    bool progressVisible = false;
    QList<QTime> clock;

    QTime CurrentTime() override {
        calls << QStringLiteral("time");
        return clock.isEmpty() ? QTime(0, 0) : clock.takeFirst();
    }
    void SetBusyCursor() override {
        busy = true;
        calls << QStringLiteral("busy");
    }
    void RestoreCursor() override {
        busy = false;
        calls << QStringLiteral("restore");
    }
    void SetProgressMinimum(int v) override { calls << QStringLiteral("min %1").arg(v); }
    void SetProgressMaximum(int v) override { calls << QStringLiteral("max %1").arg(v); }
    void SetProgressPosition(int v) override {
        steps = v;
        calls << QStringLiteral("position %1").arg(v);
    }
    void ShowProgress() override {
        progressVisible = true;
        calls << QStringLiteral("show");
    }
    void HideProgress() override {
        progressVisible = false;
        stepsWhenHidden = steps;
        calls << QStringLiteral("hide");
    }
    void StepProgress() override { ++steps; }
    void ShowMessage(const QString& caption, const QString& text) override {
        calls << QStringLiteral("message %1|%2").arg(caption, text);
    }
};

// A run's options for a test: its tree under `root` (made when missing), a Japanese locale and a
// caption face every test machine has.
inline RunOptions TestRunOptions(const QString& root) {
    QDir().mkpath(root);
    return {[root] { return QDir(root).absolutePath().toStdString() + '/'; }, QLocale("ja_JP"),
            CaptionFont(96, QStringLiteral("DejaVu Sans"))};
}
