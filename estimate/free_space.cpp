/*
 * Measures the free space of the disks a run writes to and estimates what the run takes there.
 * RunDisks groups the date folders by file system and adds up their frames and dates; NeededKB
 * turns one such disk into KiB, counting whole blocks. All system calls go through a
 * FreeSpaceSource, so other functions can replace them.
 */
#include "free_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "failure.h"
#include "folders.h"

std::int64_t KiBFromBytes64(std::uint64_t bytes) {
    std::uint64_t kib = bytes / 1024;
    const std::uint64_t rest = bytes % 1024;
    // Rounds to nearest, a half to the even side: 1536 bytes give 2, and so do 2560.
    if (rest > 512 || (rest == 512 && kib % 2 == 1)) ++kib;
    return static_cast<std::int64_t>(kib);
}

std::int32_t KiBFromBytes(std::uint64_t bytes) {
    // Caps at the 32-bit maximum, where a plain cast could turn a huge disk into a negative
    // figure.
    constexpr auto kMax = std::int64_t(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::min(KiBFromBytes64(bytes), kMax));
}

std::uint64_t SystemFreeBytes(const std::string& folder) {
    struct statvfs info;
    if (statvfs(folder.c_str(), &info) != 0) throw Failure(TrimSystemText(SystemErrorText(errno)));
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

FreeSpaceSource SystemFreeSpaceSource() {
    return {SystemFreeBytes, IsFolder,
            [](const std::string& path) {
                struct stat info;
                // All ones stands for an unknown file system, which RunDisks never matches with
                // another.
                return stat(path.c_str(), &info) == 0 ? std::uint64_t(info.st_dev) : ~0ull;
            },
            [](const std::string& folder) {
                struct statvfs info;
                return statvfs(folder.c_str(), &info) == 0 ? std::uint64_t(info.f_frsize) : 0;
            }};
}

std::int64_t OnDiskKB(std::int64_t bytes, std::int64_t blockBytes) {
    // Keeps a block size of 0 from dividing by zero. With 4096-byte blocks, 5000 bytes take two,
    // so 8 KB.
    const std::int64_t block = std::max<std::int64_t>(blockBytes, 1);
    const std::int64_t taken = (bytes + block - 1) / block * block;
    return (taken + 1023) / 1024;
}

std::int64_t NeededKB(const RunDisk& disk, std::int64_t frameBytes, int hours,
                      std::int64_t framesPerHour) {
    // A folder's entries: a name, its length and a few fields (ext4's are 8 bytes and the name
    // padded to 4), and a block of its own at the least.
    constexpr std::int64_t kEntryBytes = 32;
    const std::int64_t block = disk.blockBytes;
    // For 3600 frames and 4096-byte blocks: 115,200 bytes of entries and one spare block make
    // 119,296, which fill 30 blocks, 120 KB.
    const std::int64_t hourFolderKB = OnDiskKB(framesPerHour * kEntryBytes + block, block);
    const std::int64_t dateFolderKB = OnDiskKB(hours * kEntryBytes + block, block);
    return disk.frames * OnDiskKB(frameBytes, block) +
           disk.dates * (dateFolderKB + hours * hourFolderKB);
}

std::vector<RunDisk> RunDisks(const std::string& outputRoot,
                              const std::vector<std::string>& dateFolders,
                              const std::function<std::int64_t(std::size_t)>& framesOfDate,
                              const FreeSpaceSource& source) {
    std::vector<RunDisk> disks;
    // Runs parallel to disks: entry i is the file system of disks[i], so both must grow together.
    std::vector<std::uint64_t> systems;
    const auto diskOf = [&](const std::string& folder) -> RunDisk& {
        const std::uint64_t system = source.fileSystemOf(folder);
        for (std::size_t i = 0; i < disks.size(); ++i)
            if (system != ~0ull && systems[i] == system) return disks[i];
        systems.push_back(system);
        RunDisk disk{folder, KiBFromBytes64(source.freeBytes(folder)), 0};
        const std::uint64_t block = source.blockBytes ? source.blockBytes(folder) : 0;
        if (block != 0) disk.blockBytes = std::int64_t(block);
        disks.push_back(disk);
        return disks.back();
    };
    // Puts the output root first, even if no frame ends up on its disk.
    diskOf(outputRoot);
    for (std::size_t i = 0; i < dateFolders.size(); ++i) {
        const bool there = source.isFolder(dateFolders[i]);
        // A date folder that does not exist is counted on the output root's disk. The reference is
        // good only until the next diskOf call, which may grow the vector.
        RunDisk& disk = diskOf(there ? dateFolders[i] : outputRoot);
        disk.frames += framesOfDate(i);
        ++disk.dates;
    }
    return disks;
}

std::int32_t FreeSpaceKB(const std::string& outputRoot, const std::string& dateFolder,
                         const FreeSpaceSource& source) {
    const bool there = !dateFolder.empty() && source.isFolder(dateFolder);
    return KiBFromBytes(source.freeBytes(there ? dateFolder : outputRoot));
}

std::int32_t SystemFreeSpaceKB(const std::string& outputRoot, const std::string& dateFolder) {
    return FreeSpaceKB(outputRoot, dateFolder, SystemFreeSpaceSource());
}
