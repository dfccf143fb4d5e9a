#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <functional>

#include "thread_start.h"

// A file's time as stat(2) holds it: seconds and nanoseconds.
using FileTime = decltype(stat::st_mtim);

// writev(2), or a stand-in for it.
using WritevCall = std::function<ssize_t(int fd, const iovec* parts, int count)>;

// Every system call a run makes on its folders and frame files, relative to open folders; tests
// put a fault or a race between two of them.
struct FileCalls {
    std::function<int(int folder, const char* name, int flags, mode_t mode)> openat;
    std::function<int(int folder, const char* name, mode_t mode)> mkdirat;
    std::function<int(int folder, const char* name, int flags)> unlinkat;
    std::function<int(int fromFolder, const char* from, int toFolder, const char* to,
                      unsigned flags)>
        renameat2;
    std::function<int(int fd, struct stat* info)> fstat;
    std::function<int(int folder, const char* name, struct stat* info, int flags)> fstatat;
    WritevCall writev;
    std::function<off_t(int fd, off_t offset, int whence)> lseek;
    std::function<int(int fd)> startWriteback;  // sync_file_range(2), the write-out only
    std::function<int(int fd)> fdatasync;  // a frame file's, on the run's sync thread
    std::function<int(int fd)> fsync;      // a folder's, for the names in it
    std::function<int(int fd, const FileTime times[2])> futimens;
    std::function<int(int fd)> close;    // a frame file's own, where a lost write may show
    std::function<int(int fd)> release;  // an old file's last hold, where its blocks are freed
    ThreadRefusal threadStart;  // asked before each of the run's threads starts; none: never
};
FileCalls SystemFileCalls();
