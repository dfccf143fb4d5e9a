/*
 * Tests a path with stat, or cuts it after its last '/'.
 */
#include "folders.h"

#include <sys/stat.h>

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
