#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "descriptor_budget.h"
#include "file_calls.h"
#include "release_pool.h"
#include "sync_thread.h"

// What every writer of one run shares: its calls, the descriptors it may hold, the thread that
// syncs its frames, the pool that lets old files go, and the token of its temporary names with
// the rule that tells whether another run's token is still running.
class SharedFiles {
public:
    // `isLive` says whether the run of a token found in a temporary name may still be running.
    SharedFiles(FileCalls calls, int writers, std::string token,
                std::function<bool(std::string_view token)> isLive);
    // The same with the run plan's budget of `descriptors`.
    SharedFiles(FileCalls calls, std::size_t descriptors, std::string token,
                std::function<bool(std::string_view token)> isLive);
    SharedFiles(const SharedFiles&) = delete;
    SharedFiles& operator=(const SharedFiles&) = delete;

    FileCalls calls;
    std::string token;
    std::function<bool(std::string_view token)> isLive;
    DescriptorBudget budget;
    SyncThread sync;
    // Each hold it closes goes back to the budget. Reset (every old file let go) before the run
    // reports anything.
    std::optional<ReleasePool> pool;
};
