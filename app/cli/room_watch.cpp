/*
 * Checks before a frame is written that each disk of the run can take it and still keep the free
 * margin.
 */
#include "room_watch.h"

#include "confirm.h"
#include "failure.h"

RoomWatch::RoomWatch(const std::string& root, const std::vector<std::string>& dateFolders,
                     FreeSpaceSource source, std::int64_t frameBytes)
    : m_source(std::move(source)), m_frameBytes(frameBytes) {
    // Uses m_source, as `source` has already been moved from.
    m_disks = RunDisks(root, dateFolders, [](std::size_t) { return 0; }, m_source);
}

bool RoomWatch::RoomForAFrame() {
    for (const RunDisk& disk : m_disks) {
        std::int64_t freeKB = 0;
        try {
            freeKB = KiBFromBytes64(m_source.freeBytes(disk.folder));
        } catch (const Failure&) {
            // A disk whose free space cannot be read does not stop the run.
            continue;
        }
        if (freeKB - OnDiskKB(m_frameBytes, disk.blockBytes) < kFreeMarginKB) {
            m_tightKB = freeKB;
            return false;
        }
    }
    return true;
}
