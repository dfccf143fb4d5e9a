#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The free space, in KiB, of the file system the run's frames go to.

// Bytes to whole KiB, an exact half to the even neighbour; 2^31 - 1 KiB and more give
// 2147483647, so a large disk never shows as a small or negative one.
std::int32_t KiBFromBytes(std::uint64_t bytes);

struct FreeSpaceSource {
    // Free bytes available to the user on the file system of `folder`; throws Failure.
    std::function<std::uint64_t(const std::string& folder)> freeBytes;
    // Whether `path` is a folder, through links.
    std::function<bool(const std::string& path)> isFolder;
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

// FreeSpaceKB as the window and the command line are given it; tests give their own.
using FreeSpaceQuery =
    std::function<std::int32_t(const std::string& outputRoot, const std::string& dateFolder)>;
