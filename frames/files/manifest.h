#pragma once

#include <unistd.h>

#include <QString>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "gaps.h"

// What a run did with each stamp of its schedule, as CSV (RFC 4180: UTF-8, a header row, CRLF
// line ends, a field quoted where it needs it), written to a stream as the run goes. A frame's
// row goes out only once the frame is at its name, so a manifest cut short by a stop or a
// failure lists exactly the frames that are there.
class Manifest {
public:
    static constexpr std::uint64_t kNoFrame = std::numeric_limits<std::uint64_t>::max();

    // `name` names the stream in a failure; `steadyMs` is a clock that is never stepped. Without
    // `header`, rows only: a part of a manifest that another one takes in (Append). `fdatasync`
    // is the run's own call (FileCalls), so that a fault reaches the rows as it reaches a frame.
    Manifest(FILE* out, QString name, std::function<std::int64_t()> steadyMs, bool header = true,
             std::function<int(int fd)> fdatasync = ::fdatasync);
    Manifest(const Manifest&) = delete;
    Manifest& operator=(const Manifest&) = delete;

    // The row of a stamp, in the schedule's order. The row of a frame being written (`frame`, its
    // number in the run) waits, with the rows after it, until Published(frame).
    void Row(std::string_view path, std::string_view stamp, std::int64_t bytes, StampFate fate,
             std::uint64_t frame = kNoFrame);
    void Published(std::uint64_t frame);
    // Whether a second has passed since the last flush.
    bool Due() const;
    // Flushes when it is due.
    void Tick();
    // Stores the rows made so far, whole rows only, and syncs them when the stream is a file:
    // on a failure the file ends in the last whole row stored. Throws a Failure that names the
    // stream.
    void Flush();
    // Flushes what the run came to: the rows of frames that never reached their names are left
    // out, and past the first of them, the rows of stamps not written.
    void Finish();
    // Rows made elsewhere, in their place after those here.
    void Append(std::string_view rows);

private:
    struct Held {
        std::string text;
        std::uint64_t frame;
        bool published;
    };
    void Release();
    int Reserve(int fd);  // 0, or the errno that leaves no room for the next rows

    FILE* m_out;
    QString m_name;
    std::function<std::int64_t()> m_steadyMs;
    std::function<int(int fd)> m_fdatasync;
    std::int64_t m_flushedMs = 0;
    bool m_failed = false;  // reported once: nothing more is written
    long long m_stored = -1;   // bytes of whole rows in the file; -1: a stream, not a file
    long long m_reserved = 0;  // bytes allocated ahead of the file's end, up to this offset
    bool m_reserves = true;    // false where the file system allocates nothing ahead
    std::string m_ready;
    std::deque<Held> m_held;
};

// A CSV field: as it is, or quoted with its quotes doubled when it holds a comma, a quote, CR or
// LF.
std::string CsvField(std::string_view text);
