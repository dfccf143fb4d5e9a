#pragma once

#include <atomic>
#include <cstddef>

// Descriptors the process can open beyond those it has, by its RLIMIT_NOFILE.
std::size_t SpareDescriptors();

// Descriptors a run may keep open beyond each writer's own few, shared by all of its writers:
// frames waiting for their sync and the holds on old files. Taken without waiting; a writer that
// finds none left does without (publishes at once, lets an old file go itself).
class DescriptorBudget {
public:
    explicit DescriptorBudget(std::size_t total) : m_left(std::ptrdiff_t(total)) {}
    bool TryTake(std::ptrdiff_t count = 1);
    void Give(std::ptrdiff_t count = 1) { m_left.fetch_add(count); }

private:
    std::atomic<std::ptrdiff_t> m_left;
};

// The budget of a run of `writers` when the process can open `spare` more descriptors.
std::size_t BudgetOf(std::size_t spare, int writers);
