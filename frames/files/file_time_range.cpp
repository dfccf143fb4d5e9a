/*
 * Decides whether a file time will survive on disk, either by plain arithmetic on the 32-bit range
 * or by a trial with a temporary file.
 */
#include "file_time_range.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kLeast32 = -2147483648LL;
constexpr std::int64_t kMost32 = 2147483647LL;

}  // namespace

bool EveryFileSystemKeeps(const Instant& instant) {
    // One day is kept clear at both ends, leaving -2147397248 to 2147397247.
    return instant.seconds >= kLeast32 + kDay && instant.seconds <= kMost32 - kDay;
}

bool KeepsFileTime(const FileCalls& calls, const std::string& folder, const Instant& instant) {
    const int dir = calls.openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir < 0) return true;
    const std::string name = ".dayframes-" + std::to_string(getpid()) + ".time";
    // O_EXCL leaves an existing file of that name untouched; the trial is then skipped and the
    // answer stays true.
    const int fd = calls.openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool kept = true;
    if (fd >= 0) {
        const FileTime times[2] = {{std::time_t(instant.seconds), 0},
                                   {std::time_t(instant.seconds), 0}};
        struct stat info;
        // Reading the time back is needed because a clamped time can still be reported as set.
        kept = calls.futimens(fd, times) == 0 && calls.fstat(fd, &info) == 0 &&
               std::int64_t(info.st_mtim.tv_sec) == instant.seconds;
        ::close(fd);
        (void)calls.unlinkat(dir, name.c_str(), 0);
    }
    ::close(dir);
    return kept;
}
