#include "frame_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kMaxHolds = 68;  // 64 waiting and 4 being closed: far below most limits
constexpr std::size_t kReserve = 16;   // left to the frame's own create and the rest of the program
constexpr int kMaxAttempts = 4;        // tries of one call after the pool has freed room
constexpr int kMaxLeftovers = 4;       // a temporary name that keeps reappearing: give up

constexpr int kFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr int kHold = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// Open descriptors below the limit: one inherited above it takes no room from the run.
std::size_t OpenDescriptors(rlim_t limit) {
    if (DIR* dir = opendir("/proc/self/fd")) {
        std::size_t count = 0;
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            count += std::strtoull(entry->d_name, nullptr, 10) < limit;
        }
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

// A call that a signal cut short is made again.
template <typename Call>
int Retried(Call&& call) {
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

bool IsLink(int folder, const char* name) {
    struct stat info;
    return fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

QString Detail(const std::string& path, int error) {
    return PathText(path) + QStringLiteral(": ") + SystemErrorText(error);
}

void CloseFolder(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

template <typename Call>
int FrameFiles::WithRoom(Call&& call) {
    int fd = Retried(call);
    for (int attempt = 1; fd < 0 && attempt < kMaxAttempts && MayFreeUp(errno); ++attempt)
        fd = Retried(call);
    return fd;
}

FileCalls SystemFileCalls() {
    return {::openat, ::mkdirat, ::unlinkat, ::renameat2, ::fstat,
            ::writev, ::lseek,   ::close,    ::close};
}

int WriteFrameBytes(int fd, FrameFileParts parts, const WritevCall& writev) {
    iovec* next = parts.data();
    int left = static_cast<int>(parts.size());
    while (left > 0) {
        const ssize_t n = writev(fd, next, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        auto done = static_cast<std::size_t>(n);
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
    return Failure(QStringLiteral("ファイル \"%1\" (%2) を作成できません")
                       .arg(PathText(path), SystemErrorText(error)),
                   Detail(path, error));
}

Failure WriteFailure(const std::string& path, int error) {
    return Failure(QStringLiteral("ストリームへの書き込みエラー"), Detail(path, error));
}

std::size_t SpareDescriptors() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    const std::size_t open = OpenDescriptors(limit.rlim_cur);
    if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX - open;
    const auto cap = static_cast<std::size_t>(limit.rlim_cur);
    return cap > open ? cap - open : 0;
}

FrameFiles::FrameFiles(FileCalls calls, Publication publication)
    : m_calls(std::move(calls)), m_publication(publication) {
    const std::size_t spare = SpareDescriptors();
    if (spare > kReserve) m_pool.emplace(std::min(spare - kReserve, kMaxHolds), m_calls.release);
}

FrameFiles::~FrameFiles() {
    m_pool.reset();  // every old file's blocks are freed before the run reports anything
    CloseFolder(m_hourFolder);
    CloseFolder(m_dateFolder);
}

void FrameFiles::OpenDateFolder(const std::string& path) {
    CloseFolder(m_hourFolder);
    CloseFolder(m_dateFolder);
    m_hourName.clear();
    // Through a link: the date folder may lead to another disk.
    m_dateFolder = OpenFolder(AT_FDCWD, path.c_str(), kFolder, m_dateError);
}

int FrameFiles::OpenFolder(int parent, const char* name, int flags, int& error) {
    const auto open = [&] { return m_calls.openat(parent, name, flags, 0); };
    int fd = WithRoom(open);
    error = fd < 0 ? errno : 0;
    if (error != ENOENT) return fd;
    const int made = Retried([&] { return m_calls.mkdirat(parent, name, 0777); });
    const int madeError = made == 0 ? 0 : errno;
    fd = Retried(open);
    // A missing folder is only the symptom; why it could not be made is the cause. (EEXIST:
    // something else stands there, which the open names.)
    error = fd >= 0 ? 0 : madeError != 0 && madeError != EEXIST ? madeError : errno;
    return fd;
}

int FrameFiles::HourFolder(const OutputNames& names, bool again) {
    const char* name = names.HourFolderEntry();
    if (!again && m_hourFolder >= 0 && m_hourName == name) return m_hourFolder;
    CloseFolder(m_hourFolder);
    m_hourName = name;
    if (m_dateFolder < 0) throw CreateFailure(names.FramePath(), m_dateError);

    int error = 0;
    const int fd = OpenFolder(m_dateFolder, name, kFolder | O_NOFOLLOW, error);
    if (fd < 0) {
        if (IsLink(m_dateFolder, name)) {
            const std::string folder = names.HourFolder();
            throw Failure(
                QStringLiteral("ファイル \"%1\" (\"%2\" はシンボリックリンクです) を作成できません")
                    .arg(PathText(names.FramePath()), PathText(folder)),
                PathText(folder) + QStringLiteral(": a symbolic link, not followed"));
        }
        throw CreateFailure(names.FramePath(), error);
    }
    m_hourFolder = fd;
    return fd;
}

void FrameFiles::WriteFrameFile(const OutputNames& names, const BmpHeader& header,
                                const FrameRaster& raster) {
    const FrameFileParts parts = FrameFilePartsOf(header, raster);
    const std::string& path = names.FramePath();
    const char* name = names.FrameEntry();
    int folder = HourFolder(names, false);
    if (m_publication == Publication::WholeOnly) return Replace(folder, name, path, parts);

    int fd = CreateFile(folder, name);
    if (fd < 0 && errno == ENOENT) {
        // The hour folder went away since it was opened: made again, as before every frame.
        folder = HourFolder(names, true);
        fd = CreateFile(folder, name);
    }
    if (fd < 0 && errno == EEXIST) return Replace(folder, name, path, parts);
    if (fd < 0) throw CreateFailure(path, errno);
    if (const int error = Store(fd, parts); error != 0) {
        // Never a truncated frame under its name.
        (void)Retried([&] { return m_calls.unlinkat(folder, name, 0); });
        throw WriteFailure(path, error);
    }
}

void FrameFiles::Replace(int folder, const char* name, const std::string& path,
                         const FrameFileParts& parts) {
    m_tempName.assign(1, '.').append(name).append(".part");
    const char* temp = m_tempName.c_str();
    // Taken before the rename, which drops the old name's link to the file: this hold is then
    // its last, and closing it on the pool frees the old blocks off the loop.
    const int hold = Hold(folder, name);
    const auto fail = [&](const Failure& failure) -> Failure {
        if (hold >= 0) m_calls.release(hold);
        return failure;
    };

    int fd = CreateFile(folder, temp);
    for (int leftover = 0; fd < 0 && errno == EEXIST && leftover < kMaxLeftovers; ++leftover) {
        // Left by a run that was killed while writing this frame.
        (void)Retried([&] { return m_calls.unlinkat(folder, temp, 0); });
        fd = CreateFile(folder, temp);
    }
    if (fd < 0) throw fail(CreateFailure(path, errno));
    if (const int error = Store(fd, parts); error != 0) {
        (void)Retried([&] { return m_calls.unlinkat(folder, temp, 0); });
        throw fail(WriteFailure(path, error));
    }
    if (!Publish(folder, temp, name, hold)) {
        const int error = errno;  // a folder at the frame's name stays, and says so
        (void)Retried([&] { return m_calls.unlinkat(folder, temp, 0); });
        throw fail(CreateFailure(path, error));
    }
    if (hold >= 0) m_pool->Release(hold);
}

// Puts the whole frame at `temp` under `name` in one step: false, with errno set, when it
// cannot. An old regular file is swapped out to `temp` and its name removed there: renaming
// over it would make some file systems (ext4) write the new frame back at once, frame by frame.
bool FrameFiles::Publish(int folder, const char* temp, const char* name, int hold) {
    struct stat old;
    if (hold >= 0 && m_calls.fstat(hold, &old) == 0 && S_ISREG(old.st_mode)) {
        if (Retried([&] {
                return m_calls.renameat2(folder, temp, folder, name, RENAME_EXCHANGE);
            }) == 0) {
            // What is left at the temporary name is the old frame; should it stay, the next
            // write of this frame takes it over.
            (void)Retried([&] { return m_calls.unlinkat(folder, temp, 0); });
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOENT)
            return false;
    }
    return Retried([&] { return m_calls.renameat2(folder, temp, folder, name, 0); }) == 0;
}

int FrameFiles::CreateFile(int folder, const char* name) {
    return WithRoom([&] { return m_calls.openat(folder, name, kCreate, 0666); });
}

int FrameFiles::Store(int fd, const FrameFileParts& parts) {
    int error = WriteFrameBytes(fd, parts, m_calls.writev);
    for (int attempt = 1; error != 0 && attempt < kMaxAttempts && MayFreeUp(error); ++attempt) {
        // The file is ours: the frame is written again over what was stored of it.
        error = m_calls.lseek(fd, 0, SEEK_SET) == 0 ? WriteFrameBytes(fd, parts, m_calls.writev)
                                                    : errno;
    }
    // Some file systems report a lost write only at close. (EINTR: the descriptor is closed.)
    if (m_calls.close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    return error;
}

// A descriptor on the old entry at `name`, or -1: none to be had, or no pool to close it.
int FrameFiles::Hold(int folder, const char* name) {
    return m_pool ? WithRoom([&] { return m_calls.openat(folder, name, kHold, 0); }) : -1;
}

// Waits for the old files still held when that may give the room that ran out.
bool FrameFiles::MayFreeUp(int error) { return RunOutOfRoom(error) && m_pool && m_pool->Drain(); }
