#include "descriptor_budget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Held by the run at most, beyond its writers' own: frames waiting with their old files' holds.
constexpr std::size_t kMaxBudget = 256;
constexpr std::size_t kReserve = 16;   // left to the rest of the program
constexpr std::size_t kPerWriter = 4;  // its date and hour folders, a frame and its listing

// Open descriptors below the limit: one inherited above it takes no room from the run.
std::size_t OpenDescriptors(rlim_t limit) {
    if (DIR* dir = opendir("/proc/self/fd")) {
        std::size_t count = 0;
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            count += std::strtoull(entry->d_name, nullptr, 10) < limit;
        }
        closedir(dir);
        return count > 0 ? count - 1 : 0;  // less the listing's own
    }
    const int top = static_cast<int>(std::min<rlim_t>(limit, 1 << 16));
    std::size_t count = 0;
    for (int fd = 0; fd < top; ++fd) count += fcntl(fd, F_GETFD) != -1;
    return count;
}

}  // namespace

std::size_t SpareDescriptors() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    const std::size_t open = OpenDescriptors(limit.rlim_cur);
    if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX - open;
    const auto cap = static_cast<std::size_t>(limit.rlim_cur);
    return cap > open ? cap - open : 0;
}

std::size_t BudgetOf(std::size_t spare, int writers) {
    const std::size_t own = kReserve + kPerWriter * std::size_t(std::max(writers, 1));
    return std::min(spare > own ? spare - own : 0, kMaxBudget);
}

bool DescriptorBudget::TryTake(std::ptrdiff_t count) {
    std::ptrdiff_t left = m_left.load();
    while (left >= count)
        if (m_left.compare_exchange_weak(left, left - count)) return true;
    return false;
}
