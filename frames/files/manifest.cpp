#include "manifest.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "failure.h"

namespace {

constexpr std::int64_t kFlushMs = 1000;
// Room allocated ahead for the rows to come, refreshed when half of it is used: the rows of a
// few seconds of frames, so that a disk that fills fails the frames, not their rows.
constexpr long long kReserveBytes = 1 << 20;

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
        case StampFate::Rewritten:
            return "rewritten";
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

Manifest::Manifest(FILE* out, QString name, std::function<std::int64_t()> steadyMs, bool header,
                   std::function<int(int fd)> fdatasync)
    : m_out(out),
      m_name(std::move(name)),
      m_steadyMs(std::move(steadyMs)),
      m_fdatasync(std::move(fdatasync)) {
    m_flushedMs = m_steadyMs();
    if (header) m_ready = "path,stamp,bytes,status\r\n";
    struct stat info;
    const int fd = out != nullptr ? fileno(out) : -1;
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const off_t at = ftello(out);
        m_stored = at >= 0 ? at : 0;
    }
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

bool Manifest::Due() const { return m_steadyMs() - m_flushedMs >= kFlushMs; }

void Manifest::Tick() {
    if (Due()) Flush();
}

void Manifest::Flush() {
    m_flushedMs = m_steadyMs();
    if (m_failed) return;
    errno = 0;
    bool stored = std::fwrite(m_ready.data(), 1, m_ready.size(), m_out) == m_ready.size() &&
                  std::fflush(m_out) == 0;
    const int fd = fileno(m_out);
    const bool file = m_stored >= 0;
    if (stored && file) stored = m_fdatasync(fd) == 0;
    int error = 0;
    if (!stored) {
        error = errno != 0 ? errno : EIO;
    } else if (file) {
        m_stored += static_cast<long long>(m_ready.size());
        error = Reserve(fd);  // no room for the next rows: the run ends at this row
    }
    m_ready.clear();
    if (error == 0) return;
    m_failed = true;
    if (!stored && file) {
        // A row cut short is taken back: the file ends in the last whole one.
        __fpurge(m_out);
        std::clearerr(m_out);
        (void)!ftruncate(fd, off_t(m_stored));
        (void)fseeko(m_out, off_t(m_stored), SEEK_SET);
    }
    throw Failure(QStringLiteral("cannot write the manifest '%1'").arg(m_name),
                  m_name + QStringLiteral(": ") + SystemErrorText(error));
}

int Manifest::Reserve(int fd) {
    if (!m_reserves || m_reserved - m_stored >= kReserveBytes / 2) return 0;
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(m_stored), off_t(kReserveBytes)) == 0) {
        m_reserved = m_stored + kReserveBytes;
        return 0;
    }
    if (errno == ENOSPC || errno == EDQUOT) return errno;
    m_reserves = false;  // not supported here: rows are written as they come
    return 0;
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
    if (m_stored >= 0 && m_reserved > m_stored) {
        // The room taken ahead is given back: a file cut to its end keeps no blocks past it.
        const int fd = fileno(m_out);
        if (ftruncate(fd, off_t(m_stored + 1)) == 0) (void)!ftruncate(fd, off_t(m_stored));
        m_reserved = m_stored;
    }
}
