#include "run_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::string_view kPrefix = ".dayframes-";
constexpr std::string_view kSuffix = ".lock";
constexpr int kMaxTries = 8;  // a file removed under the run as it was being locked: another token

}  // namespace

std::string NewRunToken() {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) != sizeof bits) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        bits = std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) ^
               (std::uint64_t(getpid()) << 44);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string token(kRunTokenDigits, '0');
    for (std::size_t i = 0; i < kRunTokenDigits; ++i) token[i] = kDigits[(bits >> (4 * i)) & 15];
    return token;
}

namespace {

int Locked(int fd, int operation) {
    int result;
    do {
        result = flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Whether the lock of the file open as `fd` is free; true taken, it is held until closed.
// `known` false when the file system cannot tell.
bool TakeFree(int fd, bool& known) {
    known = true;
    if (Locked(fd, LOCK_EX | LOCK_NB) == 0) return true;
    known = errno == EWOULDBLOCK;
    return false;
}

}  // namespace

std::string LockFileName(std::string_view token) {
    return std::string(kPrefix).append(token).append(kSuffix);
}

int RunLock::OpenFolder() const {
    return open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

RunLock::RunLock(const std::string& folder) : m_folder(folder), m_token(NewRunToken()) {
    const int dir = OpenFolder();
    if (dir < 0) return;
    for (int attempt = 0; attempt < kMaxTries; ++attempt, m_token = NewRunToken()) {
        m_name = LockFileName(m_token);
        const int fd = openat(dir, m_name.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        // Made unlocked: a run sweeping ended locks at this instant may have removed it.
        struct stat info;
        if (Locked(fd, LOCK_EX) != 0) {
            unlinkat(dir, m_name.c_str(), 0);  // a file system without locks
            close(fd);
            break;
        }
        if (fstat(fd, &info) == 0 && info.st_nlink > 0) {
            m_fd = fd;
            break;
        }
        close(fd);
    }
    if (m_fd < 0) m_name.clear();
    close(dir);
}

RunLock::~RunLock() {
    if (m_fd < 0) return;
    unlink((m_folder + '/' + m_name).c_str());
    close(m_fd);
}

bool RunLock::IsLive(std::string_view token) const {
    if (token == m_token) return true;
    const int fd = open((m_folder + '/' + LockFileName(token)).c_str(),
                        O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // Kept when it cannot be told: only a file that is not there says the run has ended.
    if (fd < 0) return errno != ENOENT;
    bool known = true;
    const bool free = TakeFree(fd, known);
    close(fd);
    return !free;
}

void RunLock::RemoveEnded() const {
    const int listing = OpenFolder();
    if (listing < 0) return;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        close(listing);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) continue;
        const std::string_view token =
            name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
        if (!IsRunToken(token) || token == m_token) continue;
        const int fd = openat(listing, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        bool known = true;
        // Removed while locked, so no run can be taking it at the same time.
        if (TakeFree(fd, known)) unlinkat(listing, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}
