#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame_raster.h"

// BITMAPFILEHEADER + BITMAPINFOHEADER of a raster: uncompressed (BI_RGB, also for 32 bits), no
// colour table, no masks. A run builds it once; every frame of the run shares it.
using BmpHeader = std::array<std::uint8_t, 54>;

BmpHeader MakeBmpHeader(const FrameRaster& raster);

class ReleasePool;

// Stores header + pixels as the file at `path`, in one write.
// - Without a `pool`, the file is opened with truncation, as any writer would (so /dev/full
//   stays a device).
// - With a `pool` (the run), whatever stands at the path is first deleted, as the run does for
//   an older frame: the file is created exclusively, and only when something is there is that
//   removed (a file or a link; a folder stays and fails the create) and the file created over it.
//   The removed file's last hold goes to the pool, so freeing its blocks does not hold up the
//   caller.
//
// Throws Failure: `ファイル "<path>" (<reason>) を作成できません` when the file cannot be created
// (nothing written), "ストリームへの書き込みエラー" when not every byte could be stored (the file
// keeps what was written). `folderError` is the errno of a failed creation of the file's folder
// just before; when the create then fails for want of that folder, it is the reason given.
void WriteFrameFile(const FrameRaster& raster, const BmpHeader& header, const std::string& path,
                    int folderError = 0, ReleasePool* pool = nullptr);
