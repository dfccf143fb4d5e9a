#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "failure.h"
#include "frame_raster.h"

// BITMAPFILEHEADER + BITMAPINFOHEADER of a raster: uncompressed (BI_RGB, also for 32 bits), no
// colour table, no masks. A run builds it once; every frame of the run shares it.
using BmpHeader = std::array<std::uint8_t, 54>;

BmpHeader MakeBmpHeader(const FrameRaster& raster);

// writev(2), or a stand-in for it.
using WritevCall = std::function<ssize_t(int fd, const iovec* parts, int count)>;

// Stores header + pixels from the file's current offset, in one write where the system takes it
// (a partial write is followed by one for the rest). Returns 0, or the errno of the write that
// failed; a write that stores nothing counts as ENOSPC.
int WriteFrameBytes(int fd, const BmpHeader& header, const FrameRaster& raster,
                    const WritevCall& writev = ::writev);

// `ファイル "<path>" (<reason>) を作成できません`
Failure CreateFailure(const std::string& path, int error);
// "ストリームへの書き込みエラー": not every byte could be stored.
Failure WriteFailure();

// Creates (or truncates) the file at `path`, stores header + pixels and closes it. Throws the
// create failure when the file cannot be created (nothing written), the write failure when not
// every byte could be stored (the file keeps what was written).
void WriteFrameFile(const FrameRaster& raster, const BmpHeader& header, const std::string& path);
