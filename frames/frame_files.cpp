#include "frame_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr std::size_t kMaxHolds = 68;  // 64 waiting and 4 being closed: far below most limits
constexpr std::size_t kReserve = 16;   // left to the frame's own create and the rest of the program
constexpr int kMaxReplacements = 4;    // something keeps reappearing at the path: give up
constexpr int kMaxAttempts = 4;        // writes of one frame after the pool has freed room

std::size_t OpenDescriptors(rlim_t limit) {
    if (DIR* dir = opendir("/proc/self/fd")) {
        std::size_t count = 0;
        while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
        return count > 0 ? count - 1 : 0;  // less the listing's own
    }
    const int top = static_cast<int>(std::min<rlim_t>(limit, 1 << 16));
    std::size_t count = 0;
    for (int fd = 0; fd < top; ++fd) count += fcntl(fd, F_GETFD) != -1;
    return count;
}

bool RunOutOfRoom(int error) {
    return error == EMFILE || error == ENFILE || error == ENOSPC || error == EDQUOT;
}

}  // namespace

FileCalls SystemFileCalls() {
    return {[](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
            ::unlink, ::writev, ::close};
}

std::size_t SpareDescriptors() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    const std::size_t open = OpenDescriptors(limit.rlim_cur);
    if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX - open;
    const auto cap = static_cast<std::size_t>(limit.rlim_cur);
    return cap > open ? cap - open : 0;
}

FrameFiles::FrameFiles(FileCalls calls) : m_calls(std::move(calls)) {
    const std::size_t spare = SpareDescriptors();
    if (spare > kReserve) m_pool.emplace(std::min(spare - kReserve, kMaxHolds), m_calls.close);
}

void FrameFiles::Write(const std::string& path, const BmpHeader& header,
                       const FrameRaster& raster, int folderError) {
    int fd = Create(path);
    int error = fd < 0 ? errno : 0;
    for (int attempt = 1; fd < 0 && attempt < kMaxAttempts && MayFreeUp(error); ++attempt) {
        fd = Create(path);
        error = fd < 0 ? errno : 0;
    }
    if (fd < 0) {
        // A missing folder is only the symptom; why it could not be made is the cause. (EEXIST:
        // something else stands there, which the create's own error names.)
        if ((error == ENOENT || error == ENOTDIR) && folderError != 0 && folderError != EEXIST)
            error = folderError;
        throw CreateFailure(path, error);
    }
    error = WriteFrameBytes(fd, header, raster, m_calls.writev);
    for (int attempt = 1; error != 0 && attempt < kMaxAttempts && MayFreeUp(error); ++attempt) {
        // The file is ours: the frame is written again over what was stored of it.
        error = lseek(fd, 0, SEEK_SET) == 0 ? WriteFrameBytes(fd, header, raster, m_calls.writev)
                                            : errno;
    }
    // Some file systems report a lost write only at close.
    if (close(fd) != 0 || error != 0) throw WriteFailure();
}

int FrameFiles::Create(const std::string& path) {
    // O_EXCL with O_NOFOLLOW: a link planted at the path, even after the delete, is never
    // followed; it is deleted like an older frame.
    constexpr int kCreate = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    for (int replaced = 0;; ++replaced) {
        const int fd = m_calls.open(path.c_str(), kCreate, 0666);
        if (fd >= 0 || errno != EEXIST || replaced == kMaxReplacements) return fd;
        if (const int error = DeleteOld(path); error != 0) {
            errno = error;  // a folder stays, and its EISDIR is the reason
            return -1;
        }
    }
}

// 0 once nothing stands at the path, or the errno of the delete.
int FrameFiles::DeleteOld(const std::string& path) {
    int hold = -1;
    if (m_pool) {
        constexpr int kHold = O_PATH | O_NOFOLLOW | O_CLOEXEC;
        hold = m_calls.open(path.c_str(), kHold, 0);
        if (hold < 0 && (errno == EMFILE || errno == ENFILE) && m_pool->Drain())
            hold = m_calls.open(path.c_str(), kHold, 0);
    }
    // Without a hold this is the plain order: the delete itself frees the old blocks.
    const int error = m_calls.unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
    if (hold >= 0) m_pool->Release(hold);
    return error;
}

// Waits for the old files still held when that may give the room that ran out.
bool FrameFiles::MayFreeUp(int error) { return RunOutOfRoom(error) && m_pool && m_pool->Drain(); }
