/*
 * Thin wrappers over stat and mkdir, and a path split that works on the text alone.
 */
#include "folders.h"

#include <sys/stat.h>

#include <cerrno>

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

// Without a '/', npos + 1 wraps to 0 and the result is empty.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
