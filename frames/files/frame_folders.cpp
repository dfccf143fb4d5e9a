/*
 * Opens and makes the folders that frames are created in, and settles what becomes of waiting
 * frames when those folders change. Waiting frames belong to the open frame folder, so they are
 * published before another is entered and discarded once a level no longer stands at its name.
 * FolderLevels keeps the open levels and calls back OpenFolder to open or make one.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include "file_call_rules.h"
#include "frame_files.h"

namespace {

// The entry `name` of the folder `parent` (AT_FDCWD: `name` a path) made durable.
void SyncParent(const FileCalls& calls, int parent, const char* name) {
    if (parent != AT_FDCWD) {
        (void)Retried([&] { return calls.fsync(parent); });
        return;
    }
    // With no parent descriptor the parent is cut from the path: "out/240131" gives "out/", a bare
    // "240131" gives ".".
    const std::string path(name);
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = calls.openat(AT_FDCWD, folder.c_str(), kFolder, 0);
    if (fd < 0) return;
    (void)Retried([&] { return calls.fsync(fd); });
    ::close(fd);
}

}  // namespace

void CloseFolder(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void FrameFiles::OpenDateFolder(const std::string& path) {
    PublishPending();
    m_folders.OpenFirst(path);
}

void FrameFiles::MakeDateFolder(const std::string& path) {
    int error = 0;
    bool made = false;
    const int date = OpenFolder(AT_FDCWD, path.c_str(), kFolder, error, made);
    if (date >= 0) ::close(date);
}

void FrameFiles::MakeFolders(const OutputNames& names) { m_folders.MakeAhead(names); }

int FrameFiles::OpenFolder(int parent, const char* name, int flags, int& error, bool& made) {
    const auto open = [&] { return m_calls.openat(parent, name, flags, 0); };
    made = false;
    int fd = WithRoom(open);
    error = fd < 0 ? errno : 0;
    if (error != ENOENT) return fd;
    const int madeNow = Retried([&] { return m_calls.mkdirat(parent, name, 0777); });
    const int madeError = madeNow == 0 ? 0 : errno;
    made = madeNow == 0;
    // Tried even after a failed mkdirat: another writer may have made the folder since the first
    // open, and then the open succeeds while `made` stays false.
    fd = Retried(open);
    if (made && Durable()) SyncParent(m_calls, parent, name);
    // A missing folder is only the symptom; why it could not be made is the cause. (EEXIST:
    // something else stands there, which the open names.)
    error = fd >= 0 ? 0 : madeError != 0 && madeError != EEXIST ? madeError : errno;
    return fd;
}

int FrameFiles::FrameFolder(const OutputNames& names, bool again) {
    // While stamps stay in the open folder nothing is published early, so frames gather into
    // batches. `again` skips this, as that folder was just found gone.
    if (!again && m_folders.Holds(names)) return m_folders.FrameFolder();
    PublishPending();
    bool entered = false;
    bool made = false;
    const int fd = again ? m_folders.Reenter(names) : m_folders.Enter(names, entered, made);
    // A folder made just now holds no leftovers, so only one that already existed is searched.
    if (entered && !made) RemoveLeftovers(fd, names);
    return fd;
}

void FrameFiles::CheckFolders(const std::string& frame) {
    const FolderLevels::Standing standing = m_folders.Check();
    if (standing.state == FolderLevels::Standing::Put) return;
    DiscardPending();  // moved: never published there; removed: gone with their folder
    if (standing.state == FolderLevels::Standing::Moved) throw MovedFailure(frame, standing.path);
    m_folders.Recover(standing.level);
}
