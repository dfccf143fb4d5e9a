#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame_raster.h"

// BITMAPFILEHEADER + BITMAPINFOHEADER of a raster: uncompressed (BI_RGB, also for 32 bits), no
// colour table, no masks. A run builds it once; every frame of the run shares it.
using BmpHeader = std::array<std::uint8_t, 54>;

BmpHeader MakeBmpHeader(const FrameRaster& raster);

// Stores header + pixels as the file at `path`, replacing what is there, in one write. Throws
// Failure: `ファイル "<path>" (<reason>) を作成できません` when the file cannot be created
// (nothing written), "ストリームへの書き込みエラー" when not every byte could be stored (the file
// keeps what was written).
void WriteFrameFile(const FrameRaster& raster, const BmpHeader& header, const std::string& path);
