/*
 * Settles the --output folder before the run: the constructor makes the path absolute, then either
 * checks what is there or has Make() create the missing folders. Folders it created are listed in
 * m_made, and the destructor removes those still listed, so Keep() must be called for them to
 * stay.
 */
#include "output_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "cli_text.h"
#include "failure.h"

namespace {

// Trailing slashes go because lstat() on "link/" would follow the link and hide that it dangles. A
// lone "/" is kept.
std::string Absolute(const std::string& path) {
    std::string absolute = path;
    if (path[0] != '/') {
        char* here = getcwd(nullptr, 0);
        absolute = std::string(here ? here : ".") + '/' + path;
        std::free(here);
    }
    while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    return absolute;
}

[[noreturn]] void Refuse(const std::string& path, const QString& reason) {
    throw OutputRefused{
        Cli::tr("cannot use '%1' for '--output': %2").arg(PathText(path), reason)};
}

}  // namespace

OutputFolder::OutputFolder(const std::string& path) : m_path(Absolute(path)) {
    struct stat info;
    // lstat() sees the link itself, so a dangling link is told apart from a missing path.
    if (lstat(m_path.c_str(), &info) == 0) {
        if (stat(m_path.c_str(), &info) != 0) {
            Refuse(path, errno == ENOENT ? Cli::tr("a dangling symbolic link")
                                         : SystemErrorText(errno));
        }
        if (!S_ISDIR(info.st_mode)) Refuse(path, SystemErrorText(ENOTDIR));
        if (access(m_path.c_str(), W_OK | X_OK) != 0) Refuse(path, SystemErrorText(errno));
        return;
    }
    if (errno != ENOENT) Refuse(path, SystemErrorText(errno));
    Make(path);
}

OutputFolder::~OutputFolder() {
    // Deepest first, as rmdir() takes only empty folders; one that has gained other content stays.
    for (auto made = m_made.rbegin(); made != m_made.rend(); ++made) rmdir(made->c_str());
}

void OutputFolder::Make(const std::string& typed) {
    // Each missing folder from the top, so that each made can be removed again.
    for (std::size_t at = 1; at <= m_path.size(); ++at) {
        // Stops at each slash and at the end: "/a/b" tries "/a", then "/a/b".
        if (at < m_path.size() && m_path[at] != '/') continue;
        const std::string folder = m_path.substr(0, at);
        if (mkdir(folder.c_str(), 0777) == 0) {
            m_made.push_back(folder);
            continue;
        }
        // Saved because stat() may overwrite errno.
        const int error = errno;
        struct stat info;
        // Folders already there are not listed in m_made, so they are never removed.
        if (error == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        Refuse(typed, SystemErrorText(error == EEXIST ? ENOTDIR : error));
    }
    if (access(m_path.c_str(), W_OK | X_OK) != 0) Refuse(typed, SystemErrorText(errno));
}
