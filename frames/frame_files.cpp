#include "frame_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "run_lock.h"

namespace {

// Held by the run at most, beyond its writers' own: frames waiting with their old files' holds.
constexpr std::size_t kMaxBudget = 256;
constexpr std::size_t kReserve = 16;  // left to the rest of the program
constexpr std::size_t kPerWriter = 4;  // its date and hour folders, a frame and its listing
constexpr int kMaxAttempts = 4;       // tries of one call after the pool has freed room
constexpr int kMaxLeftovers = 4;      // a temporary name that keeps reappearing: give up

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

QString MovedText(const std::string& frame, const std::string& folder) {
    return QStringLiteral("ファイル \"%1\" (\"%2\" は実行中に移動されました) を作成できません")
        .arg(PathText(frame), PathText(folder));
}

Failure MovedFailure(const std::string& frame, const std::string& folder) {
    return Failure(MovedText(frame, folder),
                   PathText(folder) + QStringLiteral(": moved during the run"));
}

// The entry `name` of the folder `parent` (AT_FDCWD: `name` a path) made durable.
void SyncParent(const FileCalls& calls, int parent, const char* name) {
    if (parent != AT_FDCWD) {
        (void)Retried([&] { return calls.fsync(parent); });
        return;
    }
    const std::string path(name);
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = calls.openat(AT_FDCWD, folder.c_str(), kFolder, 0);
    if (fd < 0) return;
    (void)Retried([&] { return calls.fsync(fd); });
    ::close(fd);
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
    return {::openat,
            ::mkdirat,
            ::unlinkat,
            ::renameat2,
            ::fstat,
            ::fstatat,
            ::writev,
            ::lseek,
            [](int fd) { return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); },
            ::fdatasync,
            ::fsync,
            ::futimens,
            ::close,
            ::close};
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

bool IsTemporaryName(const char* name, std::string_view& owner) {
    // ".yymmddHHMMSS.<ext>.part", or with ".<owner>" before ".part"
    const std::size_t length = std::strlen(name);
    constexpr std::size_t kPart = 5;  // ".part"
    if (length < 1 + 12 + 2 + kPart || name[0] != '.' ||
        std::strcmp(name + length - kPart, ".part") != 0)
        return false;
    for (int i = 1; i <= 12; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    if (name[13] != '.') return false;
    const std::string_view rest(name + 14, length - 14 - kPart);  // "ext" or "ext.<owner>"
    const std::size_t dot = rest.find('.');
    if (rest.empty() || dot == 0) return false;
    owner = {};
    if (dot == std::string_view::npos) return true;
    owner = rest.substr(dot + 1);
    if (IsRunToken(owner)) return true;
    if (owner.empty() || owner.size() > 9 || owner.find_first_not_of("0123456789") !=
                                                 std::string_view::npos)
        return false;
    return owner.find_first_not_of('0') != std::string_view::npos;
}

std::size_t SpareDescriptors() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    const std::size_t open = OpenDescriptors(limit.rlim_cur);
    if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX - open;
    const auto cap = static_cast<std::size_t>(limit.rlim_cur);
    return cap > open ? cap - open : 0;
}

bool DescriptorBudget::TryTake(std::ptrdiff_t count) {
    std::ptrdiff_t left = m_left.load();
    while (left >= count)
        if (m_left.compare_exchange_weak(left, left - count)) return true;
    return false;
}

SharedFiles::SharedFiles(FileCalls fileCalls, int writers, std::string runToken,
                 std::function<bool(std::string_view)> live)
    : calls(std::move(fileCalls)),
      token(std::move(runToken)),
      isLive(std::move(live)),
      budget([writers] {
          const std::size_t spare = SpareDescriptors();
          const std::size_t own = kReserve + kPerWriter * std::size_t(std::max(writers, 1));
          return std::min(spare > own ? spare - own : 0, kMaxBudget);
      }()),
      sync(calls.fdatasync) {
    // Each hold it closes goes back to the budget; the budget alone bounds them.
    pool.emplace(kMaxBudget, [this](int fd) {
        const int result = calls.release(fd);
        budget.Give();
        return result;
    });
}

FrameFiles::FrameFiles(SharedFiles& disk, Publication publication)
    : m_disk(disk),
      m_calls(disk.calls),
      m_publication(publication),
      m_tempSuffix('.' + disk.token + ".part") {
    m_pending.reserve(kMaxPendingFrames);
}

FrameFiles::FrameFiles(FileCalls calls, Publication publication)
    : m_ownDisk(std::make_unique<SharedFiles>(std::move(calls), 1, std::to_string(getpid()),
                                          [](std::string_view) { return true; })),
      m_disk(*m_ownDisk),
      m_calls(m_disk.calls),
      m_publication(publication),
      m_tempSuffix('.' + m_disk.token + ".part") {
    m_pending.reserve(kMaxPendingFrames);
}

FrameFiles::~FrameFiles() {
    DiscardPending();
    // Every old file's blocks are freed before the run reports anything.
    if (m_ownDisk) m_ownDisk->pool.reset();
    CloseFolder(m_hourFolder);
    CloseFolder(m_dateFolder);
}

void FrameFiles::OpenDateFolder(const std::string& path) {
    PublishPending();
    CloseFolder(m_hourFolder);
    CloseFolder(m_dateFolder);
    m_hourName.clear();
    m_datePath = path;
    bool made = false;
    // Through a link: the date folder may lead to another disk.
    m_dateFolder = OpenFolder(AT_FDCWD, path.c_str(), kFolder, m_dateError, made);
    struct stat info;
    if (m_dateFolder >= 0 && m_calls.fstat(m_dateFolder, &info) == 0)
        m_dateId = {info.st_dev, info.st_ino};
}

void FrameFiles::MakeFolders(const OutputNames& names) {
    int error = 0;
    bool made = false;
    const bool sameDate = names.DateFolder() == m_datePath;
    if (sameDate && m_dateFolder < 0) return;
    const int date = sameDate
                         ? m_dateFolder
                         : OpenFolder(AT_FDCWD, names.DateFolder().c_str(), kFolder, error, made);
    if (date < 0) return;
    const int hour = OpenFolder(date, names.HourFolderEntry(), kFolder | O_NOFOLLOW, error, made);
    if (hour >= 0) ::close(hour);
    if (!sameDate) ::close(date);
}

void FrameFiles::Flush() {
    if (m_pending.empty()) return;
    // The frames go where the run was asked to put them, or nowhere.
    CheckFolders(m_pending[0].path);
    PublishPending();
}

int FrameFiles::OpenFolder(int parent, const char* name, int flags, int& error, bool& made) {
    const auto open = [&] { return m_calls.openat(parent, name, flags, 0); };
    made = false;
    int fd = WithRoom(open);
    error = fd < 0 ? errno : 0;
    if (error != ENOENT) return fd;
    const int madeNow = Retried([&] { return m_calls.mkdirat(parent, name, 0777); });
    const int madeError = madeNow == 0 ? 0 : errno;
    made = madeNow == 0;
    fd = Retried(open);
    if (made && Durable()) SyncParent(m_calls, parent, name);
    // A missing folder is only the symptom; why it could not be made is the cause. (EEXIST:
    // something else stands there, which the open names.)
    error = fd >= 0 ? 0 : madeError != 0 && madeError != EEXIST ? madeError : errno;
    return fd;
}

int FrameFiles::HourFolder(const OutputNames& names, bool again) {
    const char* name = names.HourFolderEntry();
    if (!again && m_hourFolder >= 0 && m_hourName == name) return m_hourFolder;
    const bool entered = again ? false : m_hourName != name;
    PublishPending();
    CloseFolder(m_hourFolder);
    m_hourName = name;
    m_hourPath = names.HourFolder();
    if (m_dateFolder < 0) throw CreateFailure(names.FramePath(), m_dateError);

    int error = 0;
    bool made = false;
    const int fd = OpenFolder(m_dateFolder, name, kFolder | O_NOFOLLOW, error, made);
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
    struct stat info;
    if (m_calls.fstat(fd, &info) == 0) m_hourId = {info.st_dev, info.st_ino};
    if (entered && !made) RemoveLeftovers(fd);
    return fd;
}

// Whether the folder open as `fd` still stands at `name` in `parent`; `vanished` when it was
// removed (no name leads to it any more).
bool FrameFiles::StandsAt(int parent, const char* name, int flags, int fd, const FolderId& id,
                          bool& vanished) {
    struct stat info;
    vanished = false;
    if (m_calls.fstatat(parent, name, &info, flags) == 0 && info.st_dev == id.device &&
        info.st_ino == id.inode)
        return true;
    vanished = m_calls.fstat(fd, &info) == 0 && info.st_nlink == 0;
    return false;
}

void FrameFiles::CheckFolders(const std::string& frame) {
    bool vanished = false;
    if (m_dateFolder >= 0 &&
        !StandsAt(AT_FDCWD, m_datePath.c_str(), 0, m_dateFolder, m_dateId, vanished)) {
        if (!vanished) {
            DiscardPending();
            throw MovedFailure(frame, m_datePath);
        }
        DiscardPending();  // gone with their folder
        OpenDateFolder(m_datePath);
        return;
    }
    if (m_hourFolder >= 0 && !StandsAt(m_dateFolder, m_hourName.c_str(), AT_SYMLINK_NOFOLLOW,
                                       m_hourFolder, m_hourId, vanished)) {
        DiscardPending();
        if (!vanished) throw MovedFailure(frame, m_hourPath);
        CloseFolder(m_hourFolder);  // made again at the frame
    }
}

// Removes the temporary files that runs no longer running left in `folder`: a run's by its lock,
// an earlier version's by its process.
void FrameFiles::RemoveLeftovers(int folder) {
    const int listing = m_calls.openat(folder, ".", kFolder, 0);
    if (listing < 0) return;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        std::string_view owner;
        if (!IsTemporaryName(entry->d_name, owner) || owner == m_disk.token) continue;
        if (IsRunToken(owner)) {
            if (m_disk.isLive(owner)) continue;
        } else if (!owner.empty()) {
            const long pid = std::strtol(std::string(owner).c_str(), nullptr, 10);
            if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        }
        (void)Retried([&] { return m_calls.unlinkat(folder, entry->d_name, 0); });
    }
    closedir(dir);
}

void FrameFiles::WriteFrameFile(const OutputNames& names, const BmpHeader& header,
                                const FrameRaster& raster, const FrameFileTag& tag) {
    WriteFrameFile(names, FrameFilePartsOf(header, raster), tag);
}

void FrameFiles::WriteFrameFile(const OutputNames& names, const FrameFileParts& parts,
                                const FrameFileTag& tag) {
    if (names.DateFolder() != m_datePath) OpenDateFolder(names.DateFolder());
    CheckFolders(names.FramePath());
    int folder = HourFolder(names, false);
    try {
        if (m_publication == Publication::WholeOnly)
            return Replace(folder, names.FrameEntry(), names.FramePath(), parts, tag);
        WriteFresh(folder, names, parts, tag);
    } catch (const Failure&) {
        // The frames before this one are whole: they reach their names before it is reported.
        PublishPending();
        throw;
    }
}

// A frame at a free name, straight under it; one whose name is taken goes to Replace.
void FrameFiles::WriteFresh(int& folder, const OutputNames& names, const FrameFileParts& parts,
                            const FrameFileTag& tag) {
    const std::string& path = names.FramePath();
    const char* name = names.FrameEntry();
    Pending frame;
    // Room for it to wait for its sync, taken before its create can use the last descriptor.
    if (Durable()) Reserve(frame, false);
    int fd = CreateFile(folder, name);
    if (fd < 0 && errno == ENOENT) {
        // The hour folder went away since it was opened: made again, as before every frame.
        folder = HourFolder(names, true);
        fd = CreateFile(folder, name);
    }
    if (fd < 0) {
        const int error = errno;
        if (frame.fdCounted) m_disk.budget.Give();
        if (error == EEXIST) return Replace(folder, name, path, parts, tag);
        throw CreateFailure(path, error);
    }
    int error = Store(fd, parts, tag);
    struct stat written;
    const bool known = m_calls.fstat(fd, &written) == 0;
    if (error == 0 && !known) error = errno;
    if (error == 0 && Durable()) {
        frame.fd = fd;
        frame.frame = tag.frame;
        frame.file = {written.st_dev, written.st_ino};
        frame.name.assign(name);
        frame.path.assign(path);
        return Submit(frame);
    }
    if (m_calls.close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (frame.fdCounted) m_disk.budget.Give();
    if (error != 0) {
        // Never a truncated frame under its name; but a frame another run put there since
        // stays.
        struct stat standing;
        if (!known || (m_calls.fstatat(folder, name, &standing, AT_SYMLINK_NOFOLLOW) == 0 &&
                       standing.st_dev == written.st_dev && standing.st_ino == written.st_ino))
            (void)Retried([&] { return m_calls.unlinkat(folder, name, 0); });
        throw WriteFailure(path, error);
    }
    Published(tag.frame);
}

void FrameFiles::Replace(int folder, const char* name, const std::string& path,
                         const FrameFileParts& parts, const FrameFileTag& tag) {
    Pending frame;
    frame.temp.assign(1, '.').append(name).append(m_tempSuffix);
    frame.name.assign(name);
    frame.path.assign(path);
    frame.frame = tag.frame;
    const char* temp = frame.temp.c_str();
    try {
        Reserve(frame, true);
        // Taken before the rename, which drops the old name's link to the file: this hold is
        // then its last, and closing it on the pool frees the old blocks off the loop.
        if (frame.holdCounted) frame.hold = Hold(folder, name);
        int fd = CreateFile(folder, temp);
        for (int leftover = 0; fd < 0 && errno == EEXIST && leftover < kMaxLeftovers;
             ++leftover) {
            // This run's own: left at this frame by a failure of it.
            (void)Retried([&] { return m_calls.unlinkat(folder, temp, 0); });
            fd = CreateFile(folder, temp);
        }
        if (fd < 0) throw CreateFailure(path, errno);
        struct stat info;
        int error = Store(fd, parts, tag);
        if (error == 0 && m_calls.fstat(fd, &info) != 0) error = errno;
        frame.fd = fd;
        if (error != 0) {
            Discard(frame);
            throw WriteFailure(path, error);
        }
        frame.file = {info.st_dev, info.st_ino};
    } catch (const Failure&) {
        if (frame.fdCounted && frame.fd < 0) m_disk.budget.Give();
        frame.fdCounted = false;
        LetGo(frame);
        throw;
    }
    Submit(frame);
}

int FrameFiles::CreateFile(int folder, const char* name) {
    return WithRoom([&] { return m_calls.openat(folder, name, kCreate, 0666); });
}

int FrameFiles::Store(int fd, const FrameFileParts& parts, const FrameFileTag& tag) {
    int error = WriteFrameBytes(fd, parts, m_calls.writev);
    for (int attempt = 1; error != 0 && attempt < kMaxAttempts && MayFreeUp(error); ++attempt) {
        // The file is ours: the frame is written again over what was stored of it.
        error = m_calls.lseek(fd, 0, SEEK_SET) == 0 ? WriteFrameBytes(fd, parts, m_calls.writev)
                                                    : errno;
    }
    // After the last write, which would set the modification time again.
    if (error == 0 && tag.modified != nullptr && m_calls.futimens(fd, tag.modified) != 0)
        error = errno;
    return error;
}

// A descriptor on the old entry at `name`, or -1: none to be had.
int FrameFiles::Hold(int folder, const char* name) {
    return WithRoom([&] { return m_calls.openat(folder, name, kHold, 0); });
}

// Publishes the frames waiting (their holds go to the pool) and waits for the old files the pool
// still holds, when that may give the room that ran out.
bool FrameFiles::MayFreeUp(int error) {
    if (!RunOutOfRoom(error)) return false;
    const bool waited = !m_pending.empty();
    PublishPending();
    return (m_disk.pool && m_disk.pool->Drain()) || waited;
}
