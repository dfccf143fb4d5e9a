/*
 * Counts cores from the scheduler's affinity mask.
 */
#include "run_threads.h"

#include <sched.h>

#include <algorithm>

// Reads the calling thread's mask; 1 on failure.
int SystemCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(CPU_COUNT(&set), 1);
}
