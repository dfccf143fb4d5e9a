#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "free_space.h"

// The free space of every disk a run writes to, looked at as the run goes: each next frame is
// to leave the margin free where it goes, whatever else fills the disk meanwhile.
class RoomWatch {
public:
    // Each of `folders` (the root, the date folders) on its disk, frames of `frameBytes`.
    RoomWatch(const std::string& root, const std::vector<std::string>& dateFolders,
              FreeSpaceSource source, std::int64_t frameBytes);

    // False once a frame more would leave less than 500 MB free on a disk; a disk that cannot
    // be measured is taken as it was.
    bool RoomForAFrame();
    // The free space, in KiB, of the disk that had no room.
    std::int64_t TightKB() const { return m_tightKB; }

private:
    FreeSpaceSource m_source;
    std::vector<RunDisk> m_disks;
    std::int64_t m_frameBytes;
    std::int64_t m_tightKB = 0;
};
