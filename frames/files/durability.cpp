#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>
#include <string>

#include "frame_files.h"

namespace {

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

}  // namespace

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
