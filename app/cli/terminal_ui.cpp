/*
 * Writes the run's progress, messages and question to the standard streams. Output passes through
 * Print, which encodes it by the locale an OutputLocale has set and notes the first failure of
 * each stream for OutputError to return later. The run view counts frames and redraws one line in
 * place, with its rate taken from a short history of draws; the boxes turn the options or a typed
 * answer into a RunOutcome. Both hold a reference to the TerminalStreams, which must outlive them.
 */
#include "terminal_ui.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTime>
#include <cerrno>
#include <chrono>
#include <map>

#include "cli_text.h"

namespace {

constexpr std::int64_t kDrawMs = 100;   // the progress line at most ten times a second
constexpr std::int64_t kRateMs = 5000;  // the rate, and so the time left, of the last 5 s
constexpr int kFallbackColumns = 80;

// Null means UTF-8. It points at the caller's object, which must therefore live as long as the
// OutputLocale that set it.
const TerminalLocale* g_outputLocale = nullptr;

std::map<FILE*, int>& OutputErrors() {
    static std::map<FILE*, int> errors;
    return errors;
}

// Hours are neither padded nor wrapped at a day: 3725 seconds give "1:02:05", 90000 give
// "25:00:00".
QString Duration(std::int64_t seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

TerminalStreams SystemTerminalStreams() {
    TerminalStreams streams;
    streams.inIsTerminal = isatty(STDIN_FILENO) == 1;
    streams.errIsTerminal = isatty(STDERR_FILENO) == 1;
    streams.columns = [] {
        winsize size{};
        // A terminal may answer with a width of 0 when it does not know it, so that counts as no
        // answer.
        return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? int(size.ws_col)
                                                                               : kFallbackColumns;
    };
    streams.steadyMs = [] {
        return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    };
    streams.locale = TerminalLocale::System();
    streams.timeOfDay = [] { return QTime::currentTime(); };
    return streams;
}

OutputLocale::OutputLocale(const TerminalLocale& locale) { g_outputLocale = &locale; }
// Goes back to UTF-8, not to a locale set before, so these objects are not to be nested.
OutputLocale::~OutputLocale() { g_outputLocale = nullptr; }

void Print(FILE* stream, const QString& text) {
    const std::string bytes = g_outputLocale ? g_outputLocale->Encoded(text) : text.toStdString();
    const std::size_t n = std::fwrite(bytes.data(), 1, bytes.size(), stream);
    // The flush is tried only after a full write, and an error already noted is kept, since the
    // first one tells the cause. An errno of 0 is stored as EIO, because 0 would read as success.
    if ((n != bytes.size() || std::fflush(stream) != 0) &&
        OutputErrors().count(stream) == 0) {
        OutputErrors()[stream] = errno != 0 ? errno : EIO;
    }
}

void ForgetOutputError(FILE* stream) { OutputErrors().erase(stream); }

int OutputError(FILE* stream) {
    // Flushing first brings out a failure that was still waiting in the buffer.
    if (std::fflush(stream) != 0 && OutputErrors().count(stream) == 0)
        OutputErrors()[stream] = errno != 0 ? errno : EIO;
    const auto found = OutputErrors().find(stream);
    if (found != OutputErrors().end()) return found->second;
    // The stream's own error flag also covers writes that did not go through Print, whose errno is
    // no longer known.
    return std::ferror(stream) ? EIO : 0;
}

void PrintMessage(FILE* stream, const QString& text) {
    Print(stream, QCoreApplication::applicationName() + QStringLiteral(": ") + text + u'\n');
}

TerminalRunView::TerminalRunView(const TerminalStreams& streams) : m_streams(streams) {}

QTime TerminalRunView::CurrentTime() { return m_streams.timeOfDay(); }

void TerminalRunView::ShowProgress() {
    // Old samples go, so that time spent with the line hidden does not lower the rate.
    m_recent.clear();
    if (m_streams.errIsTerminal) Draw();
}

void TerminalRunView::HideProgress() {
    // Back to the first column, then erase to the end of the line, so that the next text starts on
    // an empty one.
    if (m_drawn) Print(m_streams.err, QStringLiteral("\r\x1b[K"));
    m_drawn = false;
}

void TerminalRunView::StepProgress() {
    // The count goes up even when no line is drawn, so the next draw has the true figure.
    ++m_written;
    if (m_streams.errIsTerminal && m_streams.steadyMs() - m_lastDrawnMs >= kDrawMs) Draw();
}

void TerminalRunView::WaitingFor(const QDateTime& next, std::int32_t skipped,
                                 std::int32_t rewritten) {
    // Stays set from here on, so later lines show the counts of a live run in place of a
    // percentage and time left.
    m_live = true;
    m_next = next;
    m_skipped = skipped;
    m_rewritten = rewritten;
    if (m_streams.errIsTerminal) Draw();
}

QString TerminalRunView::ProgressLine(int columns) const {
    QStringList fields;
    if (m_live) {
        fields << Cli::tr("%1 written").arg(m_written)
               << Cli::tr("next %1").arg(m_next.toString(QStringLiteral("HH:mm:ss")))
               << Cli::tr("%1 skipped").arg(m_skipped);
        if (m_rewritten > 0) fields << Cli::tr("%1 rewritten").arg(m_rewritten);
    } else {
        // 100LL makes the product 64 bits wide, so it does not overflow for large counts. 1 of 3
        // gives 33; a total of 0 gives 0 instead of a division by zero.
        const int percent = m_total > 0 ? int(100LL * m_written / m_total) : 0;
        fields << QStringLiteral("%1/%2").arg(m_written).arg(m_total)
               << QStringLiteral("%1%").arg(percent);
        if (m_recent.size() >= 2) {
            const auto& [fromMs, fromFrames] = m_recent.front();
            const auto& [toMs, toFrames] = m_recent.back();
            // Both differences must be above zero: the first is divided by, and a rate of 0 would
            // be divided by for the time left.
            if (toMs > fromMs && toFrames > fromFrames) {
                // From 40 to 90 frames in 5000 ms is 10 frames/s; with 90 of 190 written, 100 / 10
                // leaves 10 s, shown as "0:00:10". The 0.5 rounds to the nearest second.
                const double rate = (toFrames - fromFrames) * 1000.0 / double(toMs - fromMs);
                fields << Cli::tr("%1 frames/s").arg(std::int64_t(rate))
                       << Cli::tr("%1 left").arg(
                              Duration(std::int64_t((m_total - m_written) / rate + 0.5)));
            }
        }
    }
    // The fields that fit, from the first; never wider than the terminal, so it never wraps.
    const int room = std::max(columns - 1, 0);
    QString line;
    for (const QString& field : fields) {
        const QString longer = line.isEmpty() ? field : line + QStringLiteral("  ") + field;
        // Stops at the first field that does not fit, even if a later, shorter one would, so the
        // order of the fields is their importance.
        if (m_streams.locale.Columns(longer) > room) break;
        line = longer;
    }
    return line.isEmpty() ? fields.first().left(room) : line;
}

void TerminalRunView::Draw() {
    const std::int64_t now = m_streams.steadyMs();
    // Sampled before the line is made, so the rate reaches up to this draw. The loop below keeps
    // at least two samples, however old, since a rate needs two.
    m_recent.emplace_back(now, m_written);
    while (m_recent.size() > 2 && now - m_recent.front().first > kRateMs) m_recent.pop_front();
    // The erase comes after the text, to clear what a longer line before it left at the right.
    Print(m_streams.err, u'\r' + ProgressLine(m_streams.columns()) + QStringLiteral("\x1b[K"));
    m_drawn = true;
    m_lastDrawnMs = now;
}

void TerminalRunView::ShowMessage(const QString&, const QString& text) {
    Print(m_streams.out, text + u'\n');
}

TerminalBoxes::TerminalBoxes(const TerminalStreams& streams, Given given,
                             std::function<bool()> stopped)
    : m_streams(streams), m_given(given), m_stopped(std::move(stopped)) {}

void TerminalBoxes::ShowHourBox(const QString& text) { PrintMessage(m_streams.err, text); }

void TerminalBoxes::ShowRefusal(const QString& caption, const QString& summary) {
    // The summary is the result asked for and goes to standard output; the reason for the refusal
    // stays on standard error.
    if (m_given == Given::EstimateOnly) {
        Print(m_streams.out, summary + u'\n');
        PrintMessage(m_streams.err, caption);
        return;
    }
    PrintMessage(m_streams.err, caption + u'\n' + summary);
}

RunOutcome TerminalBoxes::AskConfirmation(const QString& caption, const QString& summary) {
    if (m_given == Given::EstimateOnly) {
        Print(m_streams.out, summary + u'\n');
        return RunOutcome::EstimateShown;
    }
    // Already answered: what is about to be written, not a question nobody is asked.
    if (m_given == Given::Yes) {
        Print(m_streams.err, summary + u'\n');
        return RunOutcome::GoAhead;
    }
    Print(m_streams.err, caption + u'\n' + summary + u'\n');
    // The summary has been shown by now, but without a terminal no answer is read from the input.
    if (!m_streams.inIsTerminal) return RunOutcome::NoTerminal;
    // Yes is the default, as in the box.
    Print(m_streams.err, Cli::tr("[Y/n] "));
    char line[256];
    // Null comes at the end of input or when a signal interrupts the read; m_stopped tells the two
    // apart, and may be empty.
    if (!std::fgets(line, sizeof line, m_streams.in)) {
        Print(m_streams.err, QStringLiteral("\n"));
        return m_stopped && m_stopped() ? RunOutcome::Stopped : RunOutcome::Declined;
    }
    std::string answer(line);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!answer.empty() && blank(answer.back())) answer.pop_back();
    // A blank answer is already empty here: the search gives npos, and the min makes that a count
    // of 0.
    answer.erase(0, std::min(answer.find_first_not_of(" \t"), answer.size()));
    if (answer.empty()) return RunOutcome::GoAhead;
    switch (m_streams.locale.ReplyOf(answer)) {
        case TerminalLocale::Reply::Yes:
            return RunOutcome::GoAhead;
        case TerminalLocale::Reply::No:
            PrintMessage(m_streams.err, Cli::tr("nothing written"));
            break;
        case TerminalLocale::Reply::Unknown:
            PrintMessage(m_streams.err, Cli::tr(
                                            "not an answer of yes or no: nothing written"));
            break;
    }
    return RunOutcome::Declined;
}
