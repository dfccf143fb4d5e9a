#pragma once

#include <fcntl.h>

#include <cerrno>

#include "frame_files.h"

// What the parts of FrameFiles share about the calls they make: the flags, the retry of a call a
// signal cut short, and the errors that more room may cure.

inline constexpr int kFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
inline constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
inline constexpr int kHold = O_PATH | O_NOFOLLOW | O_CLOEXEC;
inline constexpr int kMaxAttempts = 4;  // tries of one call after the pool has freed room

inline bool RunOutOfRoom(int error) {
    return error == EMFILE || error == ENFILE || error == ENOSPC || error == EDQUOT;
}

// A call that a signal cut short is made again.
template <typename Call>
int Retried(Call&& call) {
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

void CloseFolder(int& fd);

template <typename Call>
inline int FrameFiles::WithRoom(Call&& call) {
    int fd = Retried(call);
    for (int attempt = 1; fd < 0 && attempt < kMaxAttempts && MayFreeUp(errno); ++attempt)
        fd = Retried(call);
    return fd;
}
