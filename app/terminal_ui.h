#pragma once

#include <QElapsedTimer>
#include <QString>
#include <csignal>
#include <cstdio>

#include "confirm.h"
#include "failure.h"
#include "run.h"

// The command line's side of the run and estimate interfaces: the boxes' texts on standard
// error, a y/N question on the terminal, a progress line, the completion text on standard output.

// Ends a run at the frame after the one being written when Ctrl+C was pressed.
class Interrupted : public Failure {
public:
    Interrupted() : Failure(QStringLiteral("interrupted")) {}
};

struct TerminalStreams {
    FILE* in = stdin;
    FILE* out = stdout;
    FILE* err = stderr;
    bool inIsTerminal = false;
    bool errIsTerminal = false;
};

class TerminalRunView : public RunView {
public:
    // `interrupted` is set by the SIGINT handler while the run lasts.
    TerminalRunView(const TerminalStreams& streams, const volatile std::sig_atomic_t& interrupted);

    QTime CurrentTime() override;
    void SetBusyCursor() override {}
    void RestoreCursor() override {}
    void SetProgressMinimum(int) override {}
    void SetProgressMaximum(int value) override { m_total = value; }
    void SetProgressPosition(int value) override { m_written = value; }
    void ShowProgress() override;
    void HideProgress() override;
    void StepProgress() override;  // throws Interrupted
    void ShowMessage(const QString& caption, const QString& text) override;

private:
    void DrawProgress();

    const TerminalStreams& m_streams;
    const volatile std::sig_atomic_t& m_interrupted;
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceDrawn;
    int m_total = 0;
    int m_written = 0;
    bool m_drawn = false;
};

class TerminalBoxes : public EstimateBoxes {
public:
    enum class Answer { Ask, Yes, EstimateOnly };
    TerminalBoxes(const TerminalStreams& streams, Answer answer);

    void ShowHourBox(const QString& text) override;
    void ShowRefusal(const QString& caption, const QString& summary) override;
    bool AskConfirmation(const QString& caption, const QString& summary) override;

    // The estimate was shown and the run would have gone ahead.
    bool EstimateShown() const { return m_estimateShown; }

private:
    const TerminalStreams& m_streams;
    Answer m_answer;
    bool m_estimateShown = false;
};

// "<title>: <text>" on a line of its own.
void PrintMessage(FILE* stream, const QString& text);
