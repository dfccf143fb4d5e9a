#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The free space, in KiB, of the file system the run's frames go to.

// Bytes to whole KiB, an exact half to the even neighbour; 2^31 - 1 KiB and more give
// 2147483647, so a large disk never shows as a small or negative one.
std::int32_t KiBFromBytes(std::uint64_t bytes);
// The same rounding, without the 32-bit bound.
std::int64_t KiBFromBytes64(std::uint64_t bytes);

struct FreeSpaceSource {
    // Free bytes available to the user on the file system of `folder`; throws Failure.
    std::function<std::uint64_t(const std::string& folder)> freeBytes;
    // Whether `path` is a folder, through links.
    std::function<bool(const std::string& path)> isFolder;
    // The file system `path` is on, through links (its st_dev); ~0 when it cannot be told.
    std::function<std::uint64_t(const std::string& path)> fileSystemOf;
    // The least a file takes on the file system of `folder`, in bytes (its fragment size); 0
    // when it cannot be told.
    std::function<std::uint64_t(const std::string& folder)> blockBytes = {};
};

// statvfs and stat on this machine.
FreeSpaceSource SystemFreeSpaceSource();
// Throws Failure with the trimmed system text when the query fails.
std::uint64_t SystemFreeBytes(const std::string& folder);

// That of `dateFolder` when it is already a folder (it may lead to another disk: the frames
// follow it), otherwise that of `outputRoot`.
std::int32_t FreeSpaceKB(const std::string& outputRoot, const std::string& dateFolder,
                         const FreeSpaceSource& source);
// FreeSpaceKB on this machine.
std::int32_t SystemFreeSpaceKB(const std::string& outputRoot, const std::string& dateFolder);

// One disk a run writes to: the root's, or that of an existing date folder on another file
// system (a link to another disk), with the run's frames that go there.
struct RunDisk {
    std::string folder;  // measured there
    std::int64_t freeKB = 0;
    std::int64_t frames = 0;
    std::int64_t blockBytes = 4096;  // when the source cannot tell: ext4's
    std::int64_t dates = 0;  // their folders are made there
};

// KiB a file of `bytes` takes on a disk of `blockBytes` blocks: whole blocks, in whole KiB.
std::int64_t OnDiskKB(std::int64_t bytes, std::int64_t blockBytes);
// What a run takes on `disk`: each frame of `frameBytes` as its blocks, and the folders, each
// date's of `hours` hour folders of `framesPerHour` entries.
std::int64_t NeededKB(const RunDisk& disk, std::int64_t frameBytes, int hours,
                      std::int64_t framesPerHour);
// The disks of a run whose dates go into `dateFolders` below `outputRoot`, `framesOfDate(i)`
// frames into the i-th; a date folder not yet made is made on the root's disk.
std::vector<RunDisk> RunDisks(const std::string& outputRoot,
                              const std::vector<std::string>& dateFolders,
                              const std::function<std::int64_t(std::size_t)>& framesOfDate,
                              const FreeSpaceSource& source);

// FreeSpaceKB as the window is given it; tests give their own.
using FreeSpaceQuery =
    std::function<std::int32_t(const std::string& outputRoot, const std::string& dateFolder)>;
