/*
 * Sets a run's thread counts from the frame format, the usable cores and the kind of disk. The two
 * queries to Linux fall back, when they fail, to one core and to a disk that does not rotate.
 */
#include "run_threads.h"

#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

RunThreads MachineThreads(FrameFileFormat format, int cores, bool rotatingDisk) {
    const int most = format == FrameFileFormat::Bmp ? 4 : 8;
    const int jobs = std::clamp(cores, 1, most);
    // With 16 cores, Bmp gives {1, 1} here and {4, 4} below; another format gives {8, 1} and {8,
    // 8}.
    if (rotatingDisk) return {format == FrameFileFormat::Bmp ? 1 : jobs, 1};
    return {jobs, jobs};
}

int SystemCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(CPU_COUNT(&set), 1);
}

namespace {

// "0" or "1" from a queue's "rotational"; -1 when there is none.
int Rotational(const std::string& device) {
    FILE* file = std::fopen((device + "/queue/rotational").c_str(), "re");
    if (file == nullptr) return -1;
    int value = -1;
    if (std::fscanf(file, "%d", &value) != 1) value = -1;
    std::fclose(file);
    return value;
}

}  // namespace

bool SystemRotatingDisk(const std::string& folder) {
    struct stat st{};
    if (stat(folder.c_str(), &st) != 0) return false;
    char link[64];
    std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(st.st_dev), minor(st.st_dev));
    // Resolved to the real path, where a partition lies inside its disk (.../sda/sda1), so that
    // cutting the last part finds the disk.
    char* device = realpath(link, nullptr);
    if (device == nullptr) return false;
    const std::string path(device);
    std::free(device);
    int value = Rotational(path);
    if (value < 0) value = Rotational(path.substr(0, path.rfind('/')));  // a partition's disk
    return value == 1;
}
