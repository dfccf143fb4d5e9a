#include "frame_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// 16 waiting for each closing thread, and one being closed by each: far below most limits.
constexpr std::size_t kMaxHolds = 17 * ReleasePool::kThreads;
constexpr std::size_t kReserve = 16;  // left to the frame's own create and the rest of the program
constexpr int kMaxAttempts = 4;       // tries of one call after the pool has freed room
constexpr int kMaxLeftovers = 4;      // a temporary name that keeps reappearing: give up
constexpr std::size_t kMaxPending = 32;  // replaced frames synced together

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

// The super block's options of the mount that holds `device`, from /proc/self/mountinfo.
std::string MountOptions(dev_t device) {
    std::ifstream info("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ':' + std::to_string(minor(device));
    for (std::string line; std::getline(info, line);) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        fields >> id >> parent >> numbers;
        if (numbers != wanted) continue;
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream rest(line.substr(dash + 3));
        std::string type, source, options;
        rest >> type >> source >> options;
        return ',' + options + ',';
    }
    return {};
}

bool RenameOrdersData(int folder) {
    struct statfs fs;
    struct stat info;
    if (fstatfs(folder, &fs) != 0 || fs.f_type != EXT4_SUPER_MAGIC || fstat(folder, &info) != 0)
        return false;
    // ext4 starts a replacing file's write-out at the rename, and in its ordered data mode
    // commits the rename only with that data; other modes and noauto_da_alloc do not.
    const std::string options = MountOptions(info.st_dev);
    return !options.empty() && options.find(",noauto_da_alloc,") == std::string::npos &&
           options.find(",data=writeback,") == std::string::npos;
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
            ::futimens,
            ::close,
            ::close,
            RenameOrdersData};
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

bool IsTemporaryName(const char* name, long& pid) {
    // ".yymmddHHMMSS.ext.part" or ".yymmddHHMMSS.ext.<pid>.part"
    const std::size_t length = std::strlen(name);
    constexpr std::size_t kPart = 5;  // ".part"
    if (length < 1 + 12 + 2 + kPart || name[0] != '.' ||
        std::strcmp(name + length - kPart, ".part") != 0)
        return false;
    for (int i = 1; i <= 12; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    if (name[13] != '.') return false;
    const std::string_view rest(name + 14, length - 14 - kPart);  // "ext" or "ext.<pid>"
    const std::size_t dot = rest.find('.');
    if (rest.empty() || dot == 0) return false;
    pid = 0;
    if (dot == std::string_view::npos) return true;
    const std::string_view digits = rest.substr(dot + 1);
    if (digits.empty() || digits.size() > 9) return false;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0;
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
    : m_calls(std::move(calls)),
      m_publication(publication),
      m_tempSuffix('.' + std::to_string(getpid()) + ".part") {
    const std::size_t spare = SpareDescriptors();
    const std::size_t room = spare > kReserve ? spare - kReserve : 0;
    const std::size_t holds = std::min(room, kMaxHolds);
    if (holds > 0) m_pool.emplace(holds, m_calls.release);
    // A waiting frame keeps its file and its old entry's hold open.
    m_pending.resize(std::clamp<std::size_t>((room - holds) / 2, 1, kMaxPending));
}

FrameFiles::~FrameFiles() {
    DiscardPending();
    m_pool.reset();  // every old file's blocks are freed before the run reports anything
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
    if (m_pendingCount == 0) return;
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
    m_renameOrdersData = m_calls.renameOrdersData(fd);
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

// Removes the temporary files that runs no longer running left in `folder`.
void FrameFiles::RemoveLeftovers(int folder) {
    const int listing = m_calls.openat(folder, ".", kFolder, 0);
    if (listing < 0) return;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    const pid_t self = getpid();
    while (const dirent* entry = readdir(dir)) {
        long pid = 0;
        if (!IsTemporaryName(entry->d_name, pid) || pid == self) continue;
        if (pid != 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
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
    const std::string& path = names.FramePath();
    const char* name = names.FrameEntry();
    int folder = HourFolder(names, false);
    try {
        if (m_publication == Publication::WholeOnly)
            return Replace(folder, name, path, parts, tag);

        int fd = CreateFile(folder, name);
        if (fd < 0 && errno == ENOENT) {
            // The hour folder went away since it was opened: made again, as before every frame.
            folder = HourFolder(names, true);
            fd = CreateFile(folder, name);
        }
        if (fd < 0 && errno == EEXIST) return Replace(folder, name, path, parts, tag);
        if (fd < 0) throw CreateFailure(path, errno);
        int error = Store(fd, parts, tag);
        struct stat written;
        const bool known = error != 0 && m_calls.fstat(fd, &written) == 0;
        if (m_calls.close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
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
    } catch (const Failure&) {
        // The frames before this one are whole: they reach their names before it is reported.
        PublishPending();
        throw;
    }
}

void FrameFiles::Replace(int folder, const char* name, const std::string& path,
                         const FrameFileParts& parts, const FrameFileTag& tag) {
    if (m_pendingCount == m_pending.size()) PublishPending();
    Pending& frame = m_pending[m_pendingCount];
    frame.temp.assign(1, '.').append(name).append(m_tempSuffix);
    frame.name.assign(name);
    frame.path.assign(path);
    frame.frame = tag.frame;
    const char* temp = frame.temp.c_str();
    // Taken before the rename, which drops the old name's link to the file: this hold is then
    // its last, and closing it on the pool frees the old blocks off the loop.
    frame.hold = Hold(folder, name);
    const auto fail = [&](const Failure& failure) -> Failure {
        if (frame.hold >= 0) m_calls.release(frame.hold);
        frame.hold = -1;
        return failure;
    };

    int fd = CreateFile(folder, temp);
    for (int leftover = 0; fd < 0 && errno == EEXIST && leftover < kMaxLeftovers; ++leftover) {
        // This process's own: left by an earlier run of it that failed at this frame.
        (void)Retried([&] { return m_calls.unlinkat(folder, temp, 0); });
        fd = CreateFile(folder, temp);
    }
    if (fd < 0) throw fail(CreateFailure(path, errno));
    struct stat info;
    int error = Store(fd, parts, tag);
    if (error == 0 && m_calls.fstat(fd, &info) != 0) error = errno;
    if (error != 0) {
        m_calls.close(fd);
        (void)Retried([&] { return m_calls.unlinkat(folder, temp, 0); });
        throw fail(WriteFailure(path, error));
    }
    frame.fd = fd;
    frame.file = {info.st_dev, info.st_ino};
    ++m_pendingCount;
    if (m_publication == Publication::WholeOnly || m_renameOrdersData) return PublishPending();
    // Written out while the next frames are made; synced with them.
    (void)m_calls.startWriteback(fd);
}

// Puts a whole frame under its name: synced where the file system needs it, checked to be the
// file this run wrote, renamed over the old entry in one step.
void FrameFiles::Publish(Pending& frame) {
    const char* temp = frame.temp.c_str();
    int error = 0;
    if (!m_renameOrdersData || m_publication == Publication::WholeOnly)
        error = Retried([&] { return m_calls.fdatasync(frame.fd); }) == 0 ? 0 : errno;
    // Some file systems report a lost write only at close. (EINTR: the descriptor is closed.)
    if (m_calls.close(frame.fd) != 0 && error == 0 && errno != EINTR) error = errno;
    frame.fd = -1;
    if (error != 0) {
        Discard(frame);
        throw WriteFailure(frame.path, error);
    }
    struct stat standing;
    if (m_calls.fstatat(m_hourFolder, temp, &standing, AT_SYMLINK_NOFOLLOW) != 0 ||
        standing.st_dev != frame.file.device || standing.st_ino != frame.file.inode) {
        // Something else was put at this run's own temporary name: it is not published.
        const std::string tempPath = m_hourPath + '/' + frame.temp;
        if (frame.hold >= 0) m_calls.release(frame.hold);
        frame.hold = -1;
        throw Failure(CreateFailure(frame.path, EEXIST).Text(),
                      PathText(tempPath) + QStringLiteral(": replaced during the run"));
    }
    if (m_beforeRename && !m_beforeRename(frame.frame)) {
        Discard(frame);
        return;
    }
    if (Retried([&] {
            return m_calls.renameat2(m_hourFolder, temp, m_hourFolder, frame.name.c_str(), 0);
        }) != 0) {
        error = errno;  // a folder at the frame's name stays, and says so
        Discard(frame);
        throw CreateFailure(frame.path, error);
    }
    if (frame.hold >= 0) m_pool->Release(frame.hold);
    frame.hold = -1;
    Published(frame.frame);
}

void FrameFiles::PublishPending() {
    std::size_t next = 0;
    try {
        for (; next < m_pendingCount; ++next) Publish(m_pending[next]);
    } catch (const Failure&) {
        // Those after the one that failed are not published; their old frames stay.
        for (std::size_t i = next + 1; i < m_pendingCount; ++i) Discard(m_pending[i]);
        m_pendingCount = 0;
        throw;
    }
    m_pendingCount = 0;
}

void FrameFiles::DiscardPending() {
    for (std::size_t i = 0; i < m_pendingCount; ++i) Discard(m_pending[i]);
    m_pendingCount = 0;
}

void FrameFiles::Discard(Pending& frame) {
    if (frame.fd >= 0) m_calls.close(frame.fd);
    frame.fd = -1;
    (void)Retried([&] { return m_calls.unlinkat(m_hourFolder, frame.temp.c_str(), 0); });
    if (frame.hold >= 0) m_calls.release(frame.hold);
    frame.hold = -1;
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

// A descriptor on the old entry at `name`, or -1: none to be had, or no pool to close it.
int FrameFiles::Hold(int folder, const char* name) {
    return m_pool ? WithRoom([&] { return m_calls.openat(folder, name, kHold, 0); }) : -1;
}

// Waits for the old files still held when that may give the room that ran out.
bool FrameFiles::MayFreeUp(int error) { return RunOutOfRoom(error) && m_pool && m_pool->Drain(); }
