/*
 * Keeps the chain of open folders that leads to a frame, one entry per level, each opened relative
 * to the entry above. Enter compares the wanted names with the chain, closes from the first
 * difference down and opens the rest, while Opened turns a stored error into an exception.
 * MakeAhead and MakeOneAhead create folders through descriptors of their own and leave the chain
 * alone. Check compares each open level with what its name leads to now, and Recover drops a level
 * that has gone so that the next Enter makes it again.
 */
#include "folder_levels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>

#include "failure.h"
#include "file_calls.h"
#include "frame_bytes.h"

namespace {

constexpr int kFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Looks at the name itself, not its target; used after a failed open to choose the message.
bool IsLink(int folder, const char* name) {
    struct stat info;
    return fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

Failure LinkFailure(const std::string& frame, const std::string& folder) {
    return Failure(
        QCoreApplication::translate("dayframes",
                                    "ファイル \"%1\" (\"%2\" はシンボリックリンクです) を作成できません")
            .arg(PathText(frame), PathText(folder)),
        PathText(folder) + QStringLiteral(": a symbolic link, not followed"));
}

}  // namespace

Failure MovedFailure(const std::string& frame, const std::string& folder) {
    return Failure(QCoreApplication::translate(
                       "dayframes", "ファイル \"%1\" (\"%2\" は実行中に移動されました) を作成できません")
                       .arg(PathText(frame), PathText(folder)),
                   PathText(folder) + QStringLiteral(": moved during the run"));
}

// At least 1, because the root stands in when there are no folder levels.
std::size_t FolderLevels::CountOf(const OutputNames& names) {
    return names.Levels() > 0 ? names.Levels() : 1;
}

// Level 0 is opened from AT_FDCWD and needs its whole path; the others need just their name in the
// parent.
std::string_view FolderLevels::NameOf(const OutputNames& names, std::size_t level) {
    return level == 0 ? PathOf(names, 0) : names.LevelName(level);
}

std::string_view FolderLevels::PathOf(const OutputNames& names, std::size_t level) {
    if (names.Levels() > 0) return names.LevelPath(level);
    std::string_view root = names.FrameFolder();  // ends in '/'
    // "/out/" becomes "/out", but a lone "/" stays, as it would otherwise become empty.
    if (root.size() > 1) root.remove_suffix(1);
    return root;
}

// Equals the count when everything matches. With A, B, C open and A, B, D wanted it gives 2, so A
// and B stay open.
std::size_t FolderLevels::FirstDiffering(const OutputNames& names) const {
    const std::size_t count = CountOf(names);
    std::size_t level = 0;
    // The first level stays as it was opened, open or not, until another is asked for; one
    // below it that is not open is opened again.
    while (level < count && level < m_levels.size() && m_levels[level].name == NameOf(names, level) &&
           (level == 0 || m_levels[level].fd >= 0))
        ++level;
    return level;
}

void FolderLevels::CloseFrom(std::size_t level) {
    for (std::size_t i = level; i < m_levels.size(); ++i)
        if (m_levels[i].fd >= 0) ::close(m_levels[i].fd);
    if (level < m_levels.size()) m_levels.resize(level);
}

// Appends one entry even when the open fails, so `level` must equal m_levels.size(). The error
// stays in the entry for Opened to report.
void FolderLevels::OpenLevel(std::size_t level, const OutputNames& names, bool& made) {
    Level open;
    open.name.assign(NameOf(names, level));
    open.path.assign(PathOf(names, level));
    // Reset for each level, so after Enter's loop it speaks of the frame folder alone, not of a
    // parent made on the way.
    made = false;
    if (level == 0) {
        // Through a link: it may lead to another disk.
        open.fd = m_open(AT_FDCWD, open.name.c_str(), kFolder, open.error, made);
    } else if (m_levels[level - 1].fd >= 0) {
        open.fd = m_open(m_levels[level - 1].fd, open.name.c_str(), kFolder | O_NOFOLLOW,
                         open.error, made);
    } else {
        // Nothing can be opened below a closed parent; its error is passed down.
        open.error = m_levels[level - 1].error;
    }
    struct stat info;
    if (open.fd >= 0 && m_calls.fstat(open.fd, &info) == 0) {
        // Device and inode identify the folder when StandsAt later looks its name up again.
        open.device = info.st_dev;
        open.inode = info.st_ino;
    }
    m_levels.push_back(std::move(open));
}

void FolderLevels::OpenFirst(const std::string& path) {
    CloseFrom(0);
    Level open;
    open.name = path;
    open.path = path;
    bool made = false;
    open.fd = m_open(AT_FDCWD, path.c_str(), kFolder, open.error, made);
    struct stat info;
    if (open.fd >= 0 && m_calls.fstat(open.fd, &info) == 0) {
        open.device = info.st_dev;
        open.inode = info.st_ino;
    }
    m_levels.push_back(std::move(open));
}

bool FolderLevels::HasFirst(const OutputNames& names) const {
    return !m_levels.empty() && m_levels[0].name == NameOf(names, 0);
}

bool FolderLevels::Holds(const OutputNames& names) const {
    // The size must match too: FirstDiffering alone would accept a chain that goes on below the
    // folder of `names`.
    return m_levels.size() == CountOf(names) && FirstDiffering(names) == m_levels.size() &&
           m_levels.back().fd >= 0;
}

// Needs at least one level. It goes from the top down, so the outermost failure is the one thrown.
int FolderLevels::Opened(const OutputNames& names) {
    for (std::size_t i = 0; i < m_levels.size(); ++i) {
        if (m_levels[i].fd >= 0) continue;
        if (i > 0 && m_levels[i - 1].fd >= 0 &&
            IsLink(m_levels[i - 1].fd, m_levels[i].name.c_str()))
            throw LinkFailure(names.FramePath(), m_levels[i].path);
        throw CreateFailure(names.FramePath(), m_levels[i].error);
    }
    return m_levels.back().fd;
}

int FolderLevels::Enter(const OutputNames& names, bool& entered, bool& made) {
    const std::size_t count = CountOf(names);
    const std::size_t from = FirstDiffering(names);
    // Not when the frame folder is opened again after it went away.
    entered = m_framePath != PathOf(names, count - 1);
    made = false;
    // With equal names but surplus levels below, the chain must still be cut, so the sizes are
    // compared as well.
    if (from == count && m_levels.size() == count) return Opened(names);
    CloseFrom(from);
    for (std::size_t level = from; level < count; ++level) OpenLevel(level, names, made);
    m_framePath.assign(PathOf(names, count - 1));
    return Opened(names);
}

// Replaces just the last entry; the levels above must already be those of `names`.
int FolderLevels::Reenter(const OutputNames& names) {
    CloseFrom(m_levels.size() - 1);
    bool made = false;
    OpenLevel(m_levels.size(), names, made);
    return Opened(names);
}

void FolderLevels::MakeAhead(const OutputNames& names) {
    const std::size_t count = CountOf(names);
    std::size_t level = FirstDiffering(names);
    if (level == count) return;
    int parent = level == 0 ? AT_FDCWD : m_levels[level - 1].fd;
    // The first level failed to open earlier; its stored error is left for the frame to report.
    if (level > 0 && parent < 0) return;
    std::vector<int> opened;
    for (; level < count; ++level) {
        int error = 0;
        bool made = false;
        const std::string name(NameOf(names, level));
        const int fd = m_open(parent, name.c_str(), level == 0 ? kFolder : kFolder | O_NOFOLLOW,
                              error, made);
        if (fd < 0) break;
        opened.push_back(fd);
        parent = fd;
    }
    for (const int fd : opened) ::close(fd);
}

bool FolderLevels::MakeOneAhead(const OutputNames& names) {
    const std::size_t count = CountOf(names);
    std::size_t level = FirstDiffering(names);
    int parent = level == 0 ? AT_FDCWD : m_levels[level - 1].fd;
    if (level == count || (level > 0 && parent < 0)) return false;
    std::vector<int> opened;
    bool made = false;
    for (; level < count; ++level) {
        const std::string name(NameOf(names, level));
        const int flags = level == 0 ? kFolder : kFolder | O_NOFOLLOW;
        // Opened without creating first, so that a folder already there is told from a missing
        // one.
        int fd = m_calls.openat(parent, name.c_str(), flags, 0);
        if (fd < 0 && errno == ENOENT) {
            // Made, and synced into its parent where the run asks for that, as at the frame.
            int error = 0;
            fd = m_open(parent, name.c_str(), flags, error, made);
            if (fd >= 0) ::close(fd);
            // Stops after one folder: with B and C missing under A, this call makes B and the next
            // makes C.
            break;
        }
        if (fd < 0) break;
        opened.push_back(fd);
        parent = fd;
    }
    for (const int fd : opened) ::close(fd);
    return made;
}

bool FolderLevels::StandsAt(std::size_t level, bool& vanished) const {
    const Level& open = m_levels[level];
    struct stat info;
    vanished = false;
    const int parent = level == 0 ? AT_FDCWD : m_levels[level - 1].fd;
    // Links are followed for level 0 alone, matching how the levels were opened; otherwise a
    // linked first level would look replaced.
    if (m_calls.fstatat(parent, open.name.c_str(), &info, level == 0 ? 0 : AT_SYMLINK_NOFOLLOW) ==
            0 &&
        info.st_dev == open.device && info.st_ino == open.inode)
        return true;
    // Removed: no name leads to it any more.
    vanished = m_calls.fstat(open.fd, &info) == 0 && info.st_nlink == 0;
    return false;
}

FolderLevels::Standing FolderLevels::Check() {
    for (std::size_t level = 0; level < m_levels.size(); ++level) {
        // Levels below a closed one have no parent descriptor to be looked up from.
        if (m_levels[level].fd < 0) break;
        bool vanished = false;
        if (StandsAt(level, vanished)) continue;
        return {vanished ? Standing::Vanished : Standing::Moved, level, m_levels[level].path};
    }
    return {};
}

void FolderLevels::Recover(std::size_t level) {
    // The path is copied because OpenFirst destroys the entry that owns it before using its
    // argument.
    if (level == 0) return OpenFirst(std::string(m_levels[0].path));  // made again at once
    CloseFrom(level);  // made again at the frame
}
