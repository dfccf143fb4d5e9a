#pragma once

#include <cstddef>

// Descriptors the process can open beyond those it has, by its RLIMIT_NOFILE.
std::size_t SpareDescriptors();

// How a run's frame files share the descriptors they may hold: old files held for the release
// pool, and replaced frames waiting to be synced together (at least one).
struct DescriptorBudget {
    std::size_t holds;
    std::size_t pending;
};
DescriptorBudget BudgetOf(std::size_t spare);
