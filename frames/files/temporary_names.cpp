/*
 * Tells a frame's temporary name by its shape and removes leftovers from a folder. The owner part
 * of the name chooses the test: a run token goes to isLive, a decimal number to the process table,
 * and a name with no owner is removed untested.
 */
#include "temporary_names.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "file_call_rules.h"
#include "frame_files.h"
#include "run_lock.h"

bool IsTemporaryName(const char* name, std::string_view& owner) {
    // ".yymmddHHMMSS.ext.part", or with ".<owner>" before ".part"
    const std::size_t length = std::strlen(name);
    constexpr std::size_t kPart = 5;  // ".part"
    // At least 20 characters, which leaves one for the extension: ".240315123456.bmp.part" has 22,
    // and rest becomes "bmp".
    if (length < 1 + 12 + 2 + kPart || name[0] != '.' ||
        std::strcmp(name + length - kPart, ".part") != 0)
        return false;
    for (int i = 1; i <= 12; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    if (name[13] != '.') return false;
    const std::string_view rest(name + 14, length - 14 - kPart);  // "ext" or "ext.<owner>"
    const std::size_t dot = rest.find('.');
    if (rest.empty() || dot == 0) return false;
    owner = {};
    if (dot == std::string_view::npos) return true;
    owner = rest.substr(dot + 1);
    if (IsRunToken(owner)) return true;
    // Nine digits at most, so the number fits a pid_t.
    if (owner.empty() || owner.size() > 9 ||
        owner.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    // Zero is refused: kill(0, 0) would ask about the caller's own process group.
    return owner.find_first_not_of('0') != std::string_view::npos;
}

// Removes the temporary files that runs no longer running left in `folder`: a run's by its lock,
// in whatever PID namespace it ran; an earlier version's by its process.
void FrameFiles::RemoveLeftovers(int folder) {
    // Opened anew, since closedir closes its descriptor and `folder` must stay open.
    const int listing = m_calls.openat(folder, ".", kFolder, 0);
    if (listing < 0) return;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        std::string_view owner;
        if (!IsTemporaryName(entry->d_name, owner) || owner == m_disk.token) continue;
        if (IsRunToken(owner)) {
            if (m_disk.isLive(owner)) continue;
        } else if (!owner.empty()) {
            const long pid = std::strtol(std::string(owner).c_str(), nullptr, 10);
            // Signal 0 only tests; a failure other than ESRCH, such as EPERM, keeps the file.
            if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        }
        (void)Retried([&] { return m_calls.unlinkat(folder, entry->d_name, 0); });
    }
    closedir(dir);
}
