#include "descriptor_budget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "release_pool.h"

namespace {

// 16 waiting for each closing thread, and one being closed by each: far below most limits.
constexpr std::size_t kMaxHolds = 17 * ReleasePool::kThreads;
constexpr std::size_t kReserve = 16;  // left to the frame's own create and the rest of the program
constexpr std::size_t kMaxPending = 32;  // replaced frames synced together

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

DescriptorBudget BudgetOf(std::size_t spare) {
    const std::size_t room = spare > kReserve ? spare - kReserve : 0;
    const std::size_t holds = std::min(room, kMaxHolds);
    // A waiting frame keeps its file and its old entry's hold open.
    return {holds, std::clamp<std::size_t>((room - holds) / 2, 1, kMaxPending)};
}
