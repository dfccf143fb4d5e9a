#include "frame_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_call_rules.h"
#include "run_lock.h"

namespace {

constexpr int kMaxLeftovers = 4;  // a temporary name that keeps reappearing: give up

}  // namespace

FrameFiles::FrameFiles(SharedFiles& disk, Publication publication)
    : m_disk(disk),
      m_calls(disk.calls),
      m_publication(publication),
      m_folders(m_calls,
                [this](int parent, const char* name, int flags, int& error, bool& made) {
                    return OpenFolder(parent, name, flags, error, made);
                }),
      m_tempSuffix(TemporarySuffix(disk.token)) {
    m_pending.reserve(kMaxPendingFrames);
}

FrameFiles::FrameFiles(FileCalls calls, Publication publication)
    : m_ownDisk(std::make_unique<SharedFiles>(std::move(calls), 1, NewRunToken(),
                                          [](std::string_view) { return true; })),
      m_disk(*m_ownDisk),
      m_calls(m_disk.calls),
      m_publication(publication),
      m_folders(m_calls,
                [this](int parent, const char* name, int flags, int& error, bool& made) {
                    return OpenFolder(parent, name, flags, error, made);
                }),
      m_tempSuffix(TemporarySuffix(m_disk.token)) {
    m_pending.reserve(kMaxPendingFrames);
}

FrameFiles::~FrameFiles() {
    DiscardPending();
    // Every old file's blocks are freed before the run reports anything.
    if (m_ownDisk) m_ownDisk->pool.reset();
}

void FrameFiles::Flush() {
    if (m_pending.empty()) return;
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
    int folder = FrameFolder(names, false);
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
        // The frame's folder went away since it was opened: made again, as before every
        // frame.
        folder = FrameFolder(names, true);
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
