/*
 * Finds the running program's path by reading a symbolic link, and falls back on g_startupPath
 * when that fails. RememberStartupPath fills it from argv[0] and has to run first, before the
 * working directory or PATH changes, because both decide what a name resolves to.
 */
#include "executable.h"

#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "failure.h"
#include "folders.h"

namespace {

std::string g_startupPath;

std::string Resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

}  // namespace

void RememberStartupPath(const char* argv0) {
    g_startupPath.clear();
    if (!argv0 || !*argv0) return;
    const std::string name(argv0);
    if (name.find('/') != std::string::npos) {
        g_startupPath = Resolved(name);
        return;
    }
    // Started by its bare name: the shell found it on PATH, as execvp does.
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (g_startupPath.empty() && !folders.empty()) {
        const std::size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        // An empty PATH entry, as in /bin::/usr/bin, means the current folder.
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + '/' + name;
        if (access(candidate.c_str(), X_OK) == 0) g_startupPath = Resolved(candidate);
    }
}

std::string ExecutablePath(const char* link) {
    char buffer[PATH_MAX];
    const ssize_t length = readlink(link, buffer, sizeof buffer);
    // readlink adds no terminator and cuts silently, so a completely filled buffer counts as too
    // long.
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(length));
    const int reason = length < 0 ? errno : ENAMETOOLONG;
    // The link's error is reported only when no startup path is known.
    if (!g_startupPath.empty()) return g_startupPath;
    throw Failure(
        QStringLiteral("\"%1\" (%2)").arg(QFile::decodeName(link), SystemErrorText(reason)));
}

std::string ExecutableFolder() { return FolderOf(ExecutablePath()); }
