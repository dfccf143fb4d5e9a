#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "file_call_rules.h"
#include "frame_files.h"

bool IsTemporaryName(const char* name, long& pid) {
    // ".yymmddHHMMSS.ext.part" or ".yymmddHHMMSS.ext.<pid>.part"
    const std::size_t length = std::strlen(name);
    constexpr std::size_t kPart = 5;  // ".part"
    if (length < 1 + 12 + 2 + kPart || name[0] != '.' ||
        std::strcmp(name + length - kPart, ".part") != 0)
        return false;
    for (int i = 1; i <= 12; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    if (name[13] != '.') return false;
    const std::string_view rest(name + 14, length - 14 - kPart);  // "ext" or "ext.<pid>"
    const std::size_t dot = rest.find('.');
    if (rest.empty() || dot == 0) return false;
    pid = 0;
    if (dot == std::string_view::npos) return true;
    const std::string_view digits = rest.substr(dot + 1);
    if (digits.empty() || digits.size() > 9) return false;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0;
}

// Removes the temporary files that runs no longer running left in `folder`.
void FrameFiles::RemoveLeftovers(int folder) {
    const int listing = m_calls.openat(folder, ".", kFolder, 0);
    if (listing < 0) return;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    const pid_t self = getpid();
    while (const dirent* entry = readdir(dir)) {
        long pid = 0;
        if (!IsTemporaryName(entry->d_name, pid) || pid == self) continue;
        if (pid != 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
        (void)Retried([&] { return m_calls.unlinkat(folder, entry->d_name, 0); });
    }
    closedir(dir);
}
