#include "free_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

#include "executable.h"
#include "failure.h"

QString DriveText(const QString& path) {
    if (path.size() >= 2 && path[1] == u':') return path.left(2);
    if (path.startsWith(QStringLiteral("\\\\"))) {
        // Up to, not including, the backslash after the share name.
        qsizetype at = 2;
        if (at >= path.size()) return path;
        int backslashes = 0;
        for (; at < path.size() - 1; ++at) {
            if (path[at] == u'\\' && ++backslashes == 2) break;
        }
        return path[at] == u'\\' ? path.left(at) : path.left(at + 1);
    }
    return QString();
}

std::int32_t KiBFromBytes(std::uint64_t bytes) {
    std::uint64_t kib = bytes / 1024;
    const std::uint64_t rest = bytes % 1024;
    if (rest > 512 || (rest == 512 && kib % 2 == 1)) ++kib;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(kib < kMax ? kib : kMax);
}

QString TrimSystemText(QString text) {
    while (!text.isEmpty()) {
        const QChar last = text.back();
        if (last != u' ' && last != u'.' && last.category() != QChar::Other_Control) break;
        text.chop(1);
    }
    return text;
}

std::uint64_t SystemFreeBytes(const std::string& folder) {
    struct statvfs info;
    if (statvfs(folder.c_str(), &info) != 0) throw Failure(TrimSystemText(SystemErrorText(errno)));
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

FreeSpaceSource SystemFreeSpaceSource() {
    return {ExecutablePath, SystemFreeBytes, [](const std::string& path) {
                struct stat info;
                return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            }};
}

std::string QueriedFolder(const std::string& executablePath) {
    if (!executablePath.starts_with('/')) {
        const QString drive = DriveText(QString::fromStdString(executablePath));
        if (!drive.isEmpty()) return drive.toStdString();
    }
    return executablePath.substr(0, executablePath.rfind('/') + 1);
}

std::int32_t FreeSpaceKB(const FreeSpaceSource& source, const std::string& dateFolder) {
    if (!dateFolder.empty() && source.isFolder(dateFolder))
        return KiBFromBytes(source.freeBytes(dateFolder));
    return KiBFromBytes(source.freeBytes(QueriedFolder(source.executablePath())));
}
