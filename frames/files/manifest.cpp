#include "manifest.h"

#include <cerrno>

#include "failure.h"

namespace {

constexpr std::int64_t kFlushMs = 1000;

const char* FateName(StampFate fate) {
    switch (fate) {
        case StampFate::Written:
            return "written";
        case StampFate::Off:
            return "off";
        case StampFate::Dropped:
            return "dropped";
        case StampFate::Skipped:
            return "skipped";
        case StampFate::Planned:
            return "planned";
    }
    return "";
}

}  // namespace

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

Manifest::Manifest(FILE* out, QString name, std::function<std::int64_t()> steadyMs, bool header)
    : m_out(out), m_name(std::move(name)), m_steadyMs(std::move(steadyMs)) {
    m_flushedMs = m_steadyMs();
    if (header) m_ready = "path,stamp,bytes,status\r\n";
}

void Manifest::Append(std::string_view rows) {
    Release();
    m_ready.append(rows);
}

void Manifest::Row(std::string_view path, std::string_view stamp, std::int64_t bytes,
                   StampFate fate, std::uint64_t frame) {
    std::string text = CsvField(path);
    text.append(1, ',').append(CsvField(stamp)).append(1, ',');
    text.append(std::to_string(bytes)).append(1, ',').append(FateName(fate)).append("\r\n");
    if (frame == kNoFrame && m_held.empty()) {
        m_ready += text;
        return;
    }
    m_held.push_back({std::move(text), frame, frame == kNoFrame});
}

void Manifest::Published(std::uint64_t frame) {
    for (Held& held : m_held) {
        if (held.frame != frame) continue;
        held.published = true;
        break;
    }
    Release();
}

void Manifest::Release() {
    while (!m_held.empty() && m_held.front().published) {
        m_ready += m_held.front().text;
        m_held.pop_front();
    }
}

void Manifest::Tick() {
    if (m_steadyMs() - m_flushedMs >= kFlushMs) Flush();
}

void Manifest::Flush() {
    m_flushedMs = m_steadyMs();
    errno = 0;
    const bool stored = std::fwrite(m_ready.data(), 1, m_ready.size(), m_out) == m_ready.size() &&
                        std::fflush(m_out) == 0;
    m_ready.clear();
    if (stored) return;
    const int error = errno != 0 ? errno : EIO;
    throw Failure(QStringLiteral("cannot write the manifest '%1'").arg(m_name),
                  m_name + QStringLiteral(": ") + SystemErrorText(error));
}

void Manifest::Finish() {
    // Where the run ended: the first frame that never reached its name. Past it only frames that
    // did are listed (a fresh frame is in place at once, a replacing one waits for its batch).
    bool ended = false;
    for (const Held& held : m_held) {
        ended |= !held.published;
        if (held.published && (!ended || held.frame != kNoFrame)) m_ready += held.text;
    }
    m_held.clear();
    Flush();
}
