// How a written frame reaches its name: synced on the run's sync thread, renamed into place, its
// folder synced, and only then its old file let go and the frame reported.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <exception>

#include "file_call_rules.h"
#include "frame_files.h"

// Room in the run's budget for the frame to wait for its sync, and for a hold on its old file.
// None to be had once this writer's own frames are out: it is published at once, and the old
// file let go at the rename.
void FrameFiles::Reserve(Pending& frame, bool withHold) {
    const std::ptrdiff_t wanted = withHold ? 2 : 1;
    if (!m_disk.budget.TryTake(wanted)) {
        PublishPending();
        if (!m_disk.budget.TryTake(wanted)) {
            // One at most: for the old file's hold first, which spares the loop its freeing;
            // the frame itself then goes to its name at once.
            if (m_disk.budget.TryTake(1)) (withHold ? frame.holdCounted : frame.fdCounted) = true;
            return;
        }
    }
    frame.fdCounted = true;
    frame.holdCounted = withHold;
}

void FrameFiles::Submit(Pending& frame) {
    if (frame.holdCounted && frame.hold < 0) {
        m_disk.budget.Give();  // no old file to hold
        frame.holdCounted = false;
    }
    // Written out while the next frames are made; synced on the sync thread meanwhile.
    (void)m_calls.startWriteback(frame.fd);
    frame.ticket = m_disk.sync.Submit(frame.fd);
    frame.synced = true;
    const bool now = m_publication == Publication::WholeOnly || !frame.fdCounted;
    m_pending.push_back(std::move(frame));
    if (now) return PublishPending();
    // The older half goes while the newer one is still being synced.
    if (m_pending.size() >= kMaxPendingFrames) Publish(kMaxPendingFrames / 2);
}

// 0, or the errno of the frame's sync or close; its descriptor is closed either way.
int FrameFiles::Wait(Pending& frame) {
    int error = frame.synced ? m_disk.sync.Wait(frame.ticket) : 0;
    frame.synced = false;
    // Some file systems report a lost write only at close. (EINTR: the descriptor is closed.)
    if (frame.fd >= 0 && m_calls.close(frame.fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    frame.fd = -1;
    if (frame.fdCounted) m_disk.budget.Give();
    frame.fdCounted = false;
    return error;
}

// Checked to be the file this run wrote, renamed over the old entry in one step, unless the run
// declines it at the last moment (then removed: false).
bool FrameFiles::Rename(Pending& frame) {
    const char* temp = frame.temp.c_str();
    struct stat standing;
    const int folder = m_folders.FrameFolder();
    if (m_calls.fstatat(folder, temp, &standing, AT_SYMLINK_NOFOLLOW) != 0 ||
        standing.st_dev != frame.file.device || standing.st_ino != frame.file.inode) {
        // Something else was put at this run's own temporary name: it is not published.
        const std::string tempPath = m_folders.FrameFolderPath() + '/' + frame.temp;
        LetGo(frame);
        throw Failure(CreateFailure(frame.path, EEXIST).Text(),
                      PathText(tempPath) + QStringLiteral(": replaced during the run"));
    }
    if (m_beforeRename && !m_beforeRename(frame.frame)) {
        Discard(frame);
        return false;
    }
    if (Retried([&] {
            return m_calls.renameat2(folder, temp, folder, frame.name.c_str(), 0);
        }) != 0) {
        const int error = errno;  // a folder at the frame's name stays, and says so
        Discard(frame);
        throw CreateFailure(frame.path, error);
    }
    return true;
}

void FrameFiles::Publish(std::size_t count) {
    count = std::min(count, m_pending.size());
    if (count == 0) return;
    std::size_t placed = 0;  // the first frames, at their names
    bool declined = false;
    std::exception_ptr failure;
    try {
        for (; placed < count; ++placed) {
            Pending& frame = m_pending[placed];
            if (const int error = Wait(frame); error != 0) {
                Discard(frame);
                throw WriteFailure(frame.path, error);
            }
            if (!frame.temp.empty() && !Rename(frame)) {
                declined = true;  // the frames before it go on; it goes, those after it wait
                break;
            }
        }
    } catch (const Failure&) {
        failure = std::current_exception();
        // Those after it are not published; their old frames stay.
        for (std::size_t i = placed + 1; i < m_pending.size(); ++i) Discard(m_pending[i]);
        count = m_pending.size();
    }
    // The names reach the disk before the old files' blocks may be taken by other frames, and
    // before anything is told of them.
    int folderError = 0;
    if (placed > 0 && Retried([&] { return m_calls.fsync(m_folders.FrameFolder()); }) != 0)
        folderError = errno;
    for (std::size_t i = 0; i < placed; ++i) {
        LetGo(m_pending[i]);
        if (folderError == 0) Published(m_pending[i].frame);
    }
    const std::string first = placed > 0 ? m_pending[0].path : std::string();
    if (declined) count = placed + 1;
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(count));
    if (failure) std::rethrow_exception(failure);
    if (folderError != 0) throw WriteFailure(first, folderError);
}

void FrameFiles::DiscardPending() {
    for (Pending& frame : m_pending) Discard(frame);
    m_pending.clear();
}

// A frame that is not published: a replacing one's temporary file removed, its old file kept;
// a fresh one removed from its name (unless another file stands there now), so that nothing is
// left that was never reported.
void FrameFiles::Discard(Pending& frame) {
    (void)Wait(frame);
    const int folder = m_folders.FrameFolder();
    const char* name = frame.temp.empty() ? frame.name.c_str() : frame.temp.c_str();
    struct stat standing;
    if (frame.temp.empty() &&
        (m_calls.fstatat(folder, name, &standing, AT_SYMLINK_NOFOLLOW) != 0 ||
         standing.st_dev != frame.file.device || standing.st_ino != frame.file.inode))
        name = nullptr;
    if (name != nullptr) (void)Retried([&] { return m_calls.unlinkat(folder, name, 0); });
    LetGo(frame);
}

void FrameFiles::LetGo(Pending& frame) {
    if (frame.hold >= 0 && frame.holdCounted && m_disk.pool) {
        m_disk.pool->Release(frame.hold);  // the pool gives its descriptor back
    } else {
        if (frame.hold >= 0) m_calls.release(frame.hold);
        if (frame.holdCounted) m_disk.budget.Give();
    }
    frame.hold = -1;
    frame.holdCounted = false;
}
