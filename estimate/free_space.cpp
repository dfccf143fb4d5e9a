#include "free_space.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

#include "failure.h"
#include "folders.h"

std::int32_t KiBFromBytes(std::uint64_t bytes) {
    std::uint64_t kib = bytes / 1024;
    const std::uint64_t rest = bytes % 1024;
    if (rest > 512 || (rest == 512 && kib % 2 == 1)) ++kib;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(kib < kMax ? kib : kMax);
}

std::uint64_t SystemFreeBytes(const std::string& folder) {
    struct statvfs info;
    if (statvfs(folder.c_str(), &info) != 0) throw Failure(TrimSystemText(SystemErrorText(errno)));
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

FreeSpaceSource SystemFreeSpaceSource() { return {SystemFreeBytes, IsFolder}; }

std::int32_t FreeSpaceKB(const std::string& outputRoot, const std::string& dateFolder,
                         const FreeSpaceSource& source) {
    const bool there = !dateFolder.empty() && source.isFolder(dateFolder);
    return KiBFromBytes(source.freeBytes(there ? dateFolder : outputRoot));
}

std::int32_t SystemFreeSpaceKB(const std::string& outputRoot, const std::string& dateFolder) {
    return FreeSpaceKB(outputRoot, dateFolder, SystemFreeSpaceSource());
}
