#pragma once

#include <string>

#include "encoders.h"

// The threads a run at disk speed takes when it is not told: the writers, each on a quarter of an
// hour at a time, and for JPEG and PNG the threads that paint and encode, from the machine.
struct RunThreads {
    int jobs = 1;     // RunOptions::jobs
    int writers = 1;  // RunOptions::writers
};

// JPEG and PNG: the cores (at most 8) encoding, each feeding a writer of its own. BMP: the cores
// (at most 4) writing, past which the copy into the page cache gains nothing. On a rotating disk,
// where the heads are the limit and more writers only seek, one writer, in stamp order.
RunThreads MachineThreads(FrameFileFormat format, int cores, bool rotatingDisk);

// The cores this process may run on.
int SystemCores();
// Whether the disk `folder` is on says it rotates (its queue's "rotational", or that of the
// whole disk for a partition); false where there is no such disk (tmpfs, a network share).
bool SystemRotatingDisk(const std::string& folder);
