#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <utility>

#include "confirm.h"
#include "run.h"
#include "terminal_locale.h"

// The command line's side of the run and estimate interfaces: the boxes' texts on standard
// error, a [Y/n] question on the terminal, a progress line, the completion text on standard
// output.

struct TerminalStreams {
    FILE* in = stdin;
    FILE* out = stdout;
    FILE* err = stderr;
    bool inIsTerminal = false;
    bool errIsTerminal = false;
    std::function<int()> columns;            // the terminal's width, asked as the line is drawn
    std::function<std::int64_t()> steadyMs;  // a clock for rates, never stepped
    TerminalLocale locale;                   // the bytes written, and yes and no read
    std::function<QTime()> timeOfDay;        // the closing line's, as the clock shows it
};

// The real terminal: its width from standard error, the monotonic clock.
TerminalStreams SystemTerminalStreams();

class TerminalRunView : public RunView {
public:
    explicit TerminalRunView(const TerminalStreams& streams);

    QTime CurrentTime() override;
    void SetBusyCursor() override {}
    void RestoreCursor() override {}
    void SetProgressMinimum(int) override {}
    void SetProgressMaximum(int value) override { m_total = value; }
    void SetProgressPosition(int value) override { m_written = value; }
    void ShowProgress() override;
    void HideProgress() override;
    void StepProgress() override;
    void ShowMessage(const QString& caption, const QString& text) override;
    void WaitingFor(const QDateTime& next, std::int32_t skipped,
                    std::int32_t rewritten) override;

    // The line as it would be drawn now, at most `columns` - 1 wide.
    QString ProgressLine(int columns) const;

private:
    void Draw();

    const TerminalStreams& m_streams;
    std::int64_t m_lastDrawnMs = 0;
    std::deque<std::pair<std::int64_t, int>> m_recent;  // (ms, frames written) of recent draws
    int m_total = 0;
    int m_written = 0;
    bool m_live = false;
    QDateTime m_next;
    std::int32_t m_skipped = 0;
    std::int32_t m_rewritten = 0;
    bool m_drawn = false;
};

class TerminalBoxes : public EstimateBoxes {
public:
    // What the options say to the question.
    enum class Given { Ask, Yes, EstimateOnly };
    // `stopped` tells whether a stop signal came while the question waited for its answer.
    TerminalBoxes(const TerminalStreams& streams, Given given, std::function<bool()> stopped);

    void ShowHourBox(const QString& text) override;
    void ShowRefusal(const QString& caption, const QString& summary) override;
    RunOutcome AskConfirmation(const QString& caption, const QString& summary) override;

private:
    const TerminalStreams& m_streams;
    Given m_given;
    std::function<bool()> m_stopped;
};

// The locale Print writes in while it lives (UTF-8 before and after).
class OutputLocale {
public:
    explicit OutputLocale(const TerminalLocale& locale);
    ~OutputLocale();
    OutputLocale(const OutputLocale&) = delete;
    OutputLocale& operator=(const OutputLocale&) = delete;
};

// "<title>: <text>" on a line of its own.
void PrintMessage(FILE* stream, const QString& text);
// The text as it stands, flushed.
void Print(FILE* stream, const QString& text);
// 0, or the errno of the first write or flush to `stream` that failed.
int OutputError(FILE* stream);
// Forgets what failed on `stream` before: a stream opened since may have the same address.
void ForgetOutputError(FILE* stream);
