#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_call_rules.h"
#include "frame_files.h"

namespace {

bool IsLink(int folder, const char* name) {
    struct stat info;
    return fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

QString MovedText(const std::string& frame, const std::string& folder) {
    return QStringLiteral("ファイル \"%1\" (\"%2\" は実行中に移動されました) を作成できません")
        .arg(PathText(frame), PathText(folder));
}

Failure MovedFailure(const std::string& frame, const std::string& folder) {
    return Failure(MovedText(frame, folder),
                   PathText(folder) + QStringLiteral(": moved during the run"));
}

}  // namespace

void CloseFolder(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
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

void FrameFiles::MakeDateFolder(const std::string& path) {
    int error = 0;
    bool made = false;
    const int date = OpenFolder(AT_FDCWD, path.c_str(), kFolder, error, made);
    if (date >= 0) ::close(date);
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
