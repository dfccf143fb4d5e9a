#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "file_call_rules.h"
#include "frame_files.h"
#include "run_lock.h"

// Removes the temporary files that runs no longer running left in `folder`, the folder of a frame
// of `names`: a run's by its lock, in whatever PID namespace it ran; an earlier version's by its
// process. The names say which shapes are temporary names, for any pattern.
void FrameFiles::RemoveLeftovers(int folder, const OutputNames& names) {
    const int listing = m_calls.openat(folder, ".", kFolder, 0);
    if (listing < 0) return;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        std::string_view owner;
        if (!names.IsTemporaryName(entry->d_name, owner) || owner == m_disk.token) continue;
        if (IsRunToken(owner)) {
            if (m_disk.isLive(owner)) continue;
        } else if (!owner.empty()) {
            const long pid = std::strtol(std::string(owner).c_str(), nullptr, 10);
            if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        }
        (void)Retried([&] { return m_calls.unlinkat(folder, entry->d_name, 0); });
    }
    closedir(dir);
}
