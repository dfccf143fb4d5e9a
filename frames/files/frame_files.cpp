#include "frame_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "descriptor_budget.h"
#include "file_call_rules.h"

namespace {

constexpr int kMaxLeftovers = 4;  // a temporary name that keeps reappearing: give up

}  // namespace

FrameFiles::FrameFiles(FileCalls calls, Publication publication)
    : m_calls(std::move(calls)),
      m_publication(publication),
      m_folders(m_calls,
                [this](int parent, const char* name, int flags, int& error, bool& made) {
                    return OpenFolder(parent, name, flags, error, made);
                }),
      m_tempSuffix('.' + std::to_string(getpid()) + ".part") {
    const DescriptorBudget budget = BudgetOf(SpareDescriptors());
    if (budget.holds > 0) m_pool.emplace(budget.holds, m_calls.release);
    m_pending.resize(budget.pending);
}

FrameFiles::~FrameFiles() {
    DiscardPending();
    m_pool.reset();  // every old file's blocks are freed before the run reports anything
}

void FrameFiles::Flush() {
    if (m_pendingCount == 0) return;
    // The frames go where the run was asked to put them, or nowhere.
    CheckFolders(m_pending[0].path);
    PublishPending();
}

void FrameFiles::WriteFrameFile(const OutputNames& names, const BmpHeader& header,
                                const FrameRaster& raster, const FrameFileTag& tag) {
    WriteFrameFile(names, FrameFilePartsOf(header, raster), tag);
}

void FrameFiles::WriteFrameFile(const OutputNames& names, const FrameFileParts& parts,
                                const FrameFileTag& tag) {
    CheckFolders(names.FramePath());
    const std::string& path = names.FramePath();
    const char* name = names.FrameEntry();
    int folder = FrameFolder(names, false);
    try {
        if (m_publication == Publication::WholeOnly) return Replace(folder, name, path, parts, tag);

        int fd = CreateFile(folder, name);
        if (fd < 0 && errno == ENOENT) {
            // The frame's folder went away since it was opened: made again, as before every
            // frame.
            folder = FrameFolder(names, true);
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
    const int folder = m_folders.FrameFolder();
    if (m_calls.fstatat(folder, temp, &standing, AT_SYMLINK_NOFOLLOW) != 0 ||
        standing.st_dev != frame.file.device || standing.st_ino != frame.file.inode) {
        // Something else was put at this run's own temporary name: it is not published.
        const std::string tempPath = m_folders.FrameFolderPath() + '/' + frame.temp;
        if (frame.hold >= 0) m_calls.release(frame.hold);
        frame.hold = -1;
        throw Failure(CreateFailure(frame.path, EEXIST).Text(),
                      PathText(tempPath) + QStringLiteral(": replaced during the run"));
    }
    if (Retried([&] {
            return m_calls.renameat2(folder, temp, folder, frame.name.c_str(), 0);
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
    (void)Retried([&] { return m_calls.unlinkat(m_folders.FrameFolder(), frame.temp.c_str(), 0); });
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
