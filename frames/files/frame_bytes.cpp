/*
 * Writes a frame's parts to its descriptor with gathered writes, and builds the failures for files
 * that cannot be created or written. WriteFrameBytes returns an errno instead of throwing, leaving
 * the caller to choose the report.
 */
#include <QCoreApplication>
#include <cerrno>
#include <cstdint>

#include "frame_files.h"

namespace {

QString Detail(const std::string& path, int error) {
    return PathText(path) + QStringLiteral(": ") + SystemErrorText(error);
}

}  // namespace

int WriteFrameBytes(int fd, FrameFileParts parts, const WritevCall& writev) {
    iovec* next = parts.data();
    int left = static_cast<int>(parts.size());
    while (left > 0) {
        const ssize_t n = writev(fd, next, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // No progress without an error is treated as a full disk, which also keeps the loop from
        // running forever.
        if (n == 0) return ENOSPC;
        auto done = static_cast<std::size_t>(n);
        // Skips the parts written whole, then trims the next: with parts of 100 and 50 bytes and
        // 120 written, the second resumes at 20 with 30 left.
        while (left > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --left;
        }
        if (left > 0) {
            next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return 0;
}

Failure CreateFailure(const std::string& path, int error) {
    return Failure(QCoreApplication::translate("dayframes", "ファイル \"%1\" (%2) を作成できません")
                       .arg(PathText(path), SystemErrorText(error)),
                   Detail(path, error));
}

Failure WriteFailure(const std::string& path, int error) {
    return Failure(QCoreApplication::translate("dayframes", "ストリームへの書き込みエラー"),
                   Detail(path, error));
}
