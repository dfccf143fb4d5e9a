#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

// The free space, in KiB, of the file system the run's frames go to: the one that holds the
// executable, or the one the run's date folder leads to when that folder already exists.

// The drive part of a Windows path: "C:" for "C:\...", "\\server\share" for a UNC path, empty
// otherwise (every POSIX path).
QString DriveText(const QString& path);

// Bytes to whole KiB, an exact half to the even neighbour; 2^31 - 1 KiB and more give
// 2147483647, so a large disk never shows as a small or negative one.
std::int32_t KiBFromBytes(std::uint64_t bytes);

// The system's text with its trailing spaces, control characters and full stops removed.
QString TrimSystemText(QString text);

struct FreeSpaceSource {
    std::function<std::string()> executablePath;  // throws Failure
    // Free bytes available to the user on the file system of `folder`; throws Failure.
    std::function<std::uint64_t(const std::string& folder)> freeBytes;
    // Whether `path` is a folder, through links.
    std::function<bool(const std::string& path)> isFolder;
};

// statvfs and stat on this machine, from the running executable.
FreeSpaceSource SystemFreeSpaceSource();
std::uint64_t SystemFreeBytes(const std::string& folder);

// The folder whose file system is measured. A path from "/" is never taken for a drive letter
// or share ("/:tools/x" has none): it is measured at its own folder.
std::string QueriedFolder(const std::string& executablePath);

// `dateFolder`, when given and already a folder, is measured instead of the executable's folder:
// the frames follow it wherever it leads. Throws Failure with the trimmed system text when the
// query fails.
std::int32_t FreeSpaceKB(const FreeSpaceSource& source = SystemFreeSpaceSource(),
                         const std::string& dateFolder = {});
