#pragma once

#include <sys/uio.h>

#include <array>
#include <cstdint>

#include "frame_raster.h"

// The bytes of a frame file, and nothing else: writing them is frame_files' job.

// BITMAPFILEHEADER + BITMAPINFOHEADER of a raster: uncompressed (BI_RGB, also for 32 bits), no
// colour table, no masks. A run builds it once; every frame of the run shares it.
using BmpHeader = std::array<std::uint8_t, 54>;

BmpHeader MakeBmpHeader(const FrameRaster& raster);

// A whole frame file in order, for one writev: the header, then the raster's pixels as they lie.
using FrameFileParts = std::array<iovec, 2>;
FrameFileParts FrameFilePartsOf(const BmpHeader& header, const FrameRaster& raster);
