#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

// The free space of the file system that holds the executable, in KiB.

// The drive part of a Windows path: "C:" for "C:\...", "\\server\share" for a UNC path, empty
// otherwise (every POSIX path).
QString DriveText(const QString& path);

// Bytes to whole KiB, an exact half to the even neighbour; 2^31 - 1 KiB and more give
// 2147483647, so a large disk never shows as a small or negative one.
std::int32_t KiBFromBytes(std::uint64_t bytes);

// The system's text with its trailing spaces, control characters and full stops removed.
QString TrimSystemText(QString text);

struct FreeSpaceSource {
    std::string executablePath;
    // Free bytes available to the user on the file system of `folder`; throws Failure.
    std::function<std::uint64_t(const std::string& folder)> freeBytes;
};

// statvfs on this machine's executable.
FreeSpaceSource SystemFreeSpaceSource();
std::uint64_t SystemFreeBytes(const std::string& folder);

// Throws Failure with the trimmed system text when the query fails.
std::int32_t FreeSpaceKB(const FreeSpaceSource& source = SystemFreeSpaceSource());
