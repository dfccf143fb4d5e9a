/*
 * Fills the call table with the real system calls, in the order of FileCalls' fields. The empty
 * last entry lets threads start unasked.
 */
#include "file_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>

FileCalls SystemFileCalls() {
    return {::openat,
            ::mkdirat,
            ::unlinkat,
            ::renameat2,
            ::fstat,
            ::fstatat,
            ::writev,
            ::lseek,
            [](int fd) { return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); },
            ::fdatasync,
            ::fsync,
            ::futimens,
            ::close,
            ::close,
            {}};
}
