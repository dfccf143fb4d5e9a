#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "bmp_file.h"
#include "release_pool.h"

// The system calls a run makes on its frame files; tests put a fault or a race between them.
struct FileCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<int(const char* path)> unlink;
    WritevCall writev;
    std::function<int(int fd)> close;  // of an old file's hold, where its blocks are freed
};
FileCalls SystemFileCalls();

// Writes a run's frame files. Each is created exclusively and never through a link; whatever
// stands at its path (an older frame, a link, a FIFO) is deleted first, and the old file's last
// hold is closed on a release pool, so that freeing its blocks does not hold up the loop. The
// pool never makes a frame fail or lose an older one where deleting and then creating would not:
//  - it holds no more descriptors than the process has to spare;
//  - an old entry whose hold cannot be taken is deleted without one, as in the plain order;
//  - a create or write that runs out of descriptors or disk space while old files are still
//    held waits for the pool to close them, then writes the frame again from its start.
class FrameFiles {
public:
    explicit FrameFiles(FileCalls calls = SystemFileCalls());

    // Throws the create failure, naming `folderError` (the errno of a failed creation of the
    // file's folder) when the folder is what is missing, or the write failure.
    void Write(const std::string& path, const BmpHeader& header, const FrameRaster& raster,
               int folderError);

private:
    int Create(const std::string& path);  // a descriptor, or -1 with errno set
    int DeleteOld(const std::string& path);
    bool MayFreeUp(int error);

    FileCalls m_calls;
    std::optional<ReleasePool> m_pool;  // none when no descriptor can be spared
};

// Descriptors the process can open beyond those it has, by its RLIMIT_NOFILE.
std::size_t SpareDescriptors();
