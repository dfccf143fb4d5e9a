/*
 * Finds the running program through /proc and cuts its folder from that path.
 */
#include "executable.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "failure.h"

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length < 0) throw Failure(SystemErrorText(errno));
    // readlink adds no terminator and cuts silently, so a completely filled buffer may hold only
    // part of the path.
    if (static_cast<std::size_t>(length) == sizeof buffer)
        throw Failure(SystemErrorText(ENAMETOOLONG));
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string ExecutableFolder() {
    const std::string path = ExecutablePath();
    return path.substr(0, path.rfind('/') + 1);
}
