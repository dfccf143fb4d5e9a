#pragma once

#include <string>

#include "file_calls.h"
#include "local_instants.h"

// Whether the file system of `folder` keeps a file time of `instant` to the second: a hidden file
// made there, dated, read back and removed. Ext4 keeps 1901-12-13 to 2446-05-10 (to 2038-01-19
// in small inodes) and quietly clamps what lies outside; tmpfs and btrfs keep 64-bit seconds.
// True when no file can be made there: the run's own first write then says why.
bool KeepsFileTime(const FileCalls& calls, const std::string& folder, const Instant& instant);

// Whether every file system keeps `instant`: 1901-12-14 to 2038-01-18, where 32-bit seconds do.
bool EveryFileSystemKeeps(const Instant& instant);
