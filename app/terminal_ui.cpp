/*
 * Sends the run's and the estimate's texts to the streams of a TerminalStreams. The completion
 * text, and the summary when only an estimate was asked for, go to `out`; everything else goes to
 * `err`, so a redirected `out` stays free of progress and questions. TerminalRunView counts frames
 * and redraws one line, and its StepProgress() is also where Ctrl+C becomes an exception;
 * ShowProgress() has to come first, since it starts both timers. TerminalBoxes settles the
 * confirmation by its Answer mode or by a line read from `in`.
 */
#include "terminal_ui.h"

#include <QCoreApplication>
#include <QTime>
#include <cstring>

namespace {

constexpr qint64 kDrawMs = 100;  // the progress line at most ten times a second

void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    // The progress line and the prompt end without a newline, so a buffered stream would hold them
    // back without the flush.
    std::fflush(stream);
}

// Hours are not padded and may pass 24: 3725 seconds give 1:02:05.
QString Duration(qint64 seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

void PrintMessage(FILE* stream, const QString& text) {
    Print(stream, QCoreApplication::applicationName() + QStringLiteral(": ") + text + u'\n');
}

TerminalRunView::TerminalRunView(const TerminalStreams& streams,
                                 const volatile std::sig_atomic_t& interrupted)
    : m_streams(streams), m_interrupted(interrupted) {}

QTime TerminalRunView::CurrentTime() { return QTime::currentTime(); }

void TerminalRunView::ShowProgress() {
    m_sinceStart.start();
    m_sinceDrawn.start();
    if (m_streams.errIsTerminal) DrawProgress();
}

void TerminalRunView::HideProgress() {
    if (m_drawn) Print(m_streams.err, QStringLiteral("\r\x1b[K"));
    m_drawn = false;
}

void TerminalRunView::StepProgress() {
    ++m_written;
    if (m_interrupted) throw Interrupted();
    if (m_streams.errIsTerminal && m_sinceDrawn.hasExpired(kDrawMs)) DrawProgress();
}

void TerminalRunView::DrawProgress() {
    const double seconds = static_cast<double>(m_sinceStart.elapsed()) / 1000.0;
    const double rate = seconds > 0 ? m_written / seconds : 0;
    // Multiplied as 64-bit, since 100 times an int overflows from about 21.5 million frames. With
    // 250 of 1000 frames after 10 seconds the line says 25%, 25 frames/s and 0:00:30 left.
    const int percent = m_total > 0 ? static_cast<int>(100LL * m_written / m_total) : 0;
    QString line = QStringLiteral("\r%1/%2 frames  %3%  %4 frames/s")
                       .arg(m_written)
                       .arg(m_total)
                       .arg(percent)
                       .arg(static_cast<qint64>(rate));
    if (rate > 0)
        line += QStringLiteral("  %1 left").arg(Duration(static_cast<qint64>((m_total - m_written) / rate)));
    // The new line can be shorter than the one it covers, so the rest is erased.
    Print(m_streams.err, line + QStringLiteral("\x1b[K"));
    m_drawn = true;
    m_sinceDrawn.start();
}

void TerminalRunView::ShowMessage(const QString&, const QString& text) {
    Print(m_streams.out, text + u'\n');
}

TerminalBoxes::TerminalBoxes(const TerminalStreams& streams, Answer answer)
    : m_streams(streams), m_answer(answer) {}

void TerminalBoxes::ShowHourBox(const QString& text) { PrintMessage(m_streams.err, text); }

void TerminalBoxes::ShowRefusal(const QString& caption, const QString& summary) {
    if (m_answer == Answer::EstimateOnly) {
        Print(m_streams.out, summary + u'\n');
        PrintMessage(m_streams.err, caption);
        return;
    }
    PrintMessage(m_streams.err, caption + u'\n' + summary);
}

bool TerminalBoxes::AskConfirmation(const QString& caption, const QString& summary) {
    if (m_answer == Answer::EstimateOnly) {
        Print(m_streams.out, summary + u'\n');
        // Lets the caller tell this false from a No, which leaves the flag unset.
        m_estimateShown = true;
        return false;
    }
    Print(m_streams.err, caption + u'\n' + summary + u'\n');
    if (m_answer == Answer::Yes) return true;
    if (!m_streams.inIsTerminal) {
        PrintMessage(m_streams.err,
                     QStringLiteral("standard input is not a terminal, so nobody can answer; "
                                    "give --yes to run without asking"));
        return false;
    }
    // Yes is the default, as in the box.
    Print(m_streams.err, QStringLiteral("[Y/n] "));
    char line[64];
    // End of input or a read error is a No, unlike an empty line.
    if (!std::fgets(line, sizeof line, m_streams.in)) {
        Print(m_streams.err, QStringLiteral("\n"));
        return false;
    }
    const QString answer = QString::fromLocal8Bit(line).trimmed().toLower();
    // trimmed() took off the newline, so Enter alone arrives here empty.
    return answer.isEmpty() || answer == u"y" || answer == u"yes";
}
