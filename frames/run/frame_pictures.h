#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bmp_file.h"
#include "encode_pool.h"
#include "encoders.h"
#include "failure.h"
#include "frame_raster.h"
#include "run_context.h"

// A frame that could not be encoded, named: `ファイル "<path>" (<why>) を作成できません`.
Failure EncodeFailure(const std::string& path, const Failure& why);

// A writer's picture and bytes stages: frames handed in by caption and time, their files taken
// out in the order they were handed in. BMP paints each on the writer's own raster when it is
// taken; JPEG and PNG are painted and encoded ahead on the run's encoder pool.
class FramePictures {
public:
    virtual ~FramePictures() = default;

    // No frame can be handed in before one is taken.
    virtual bool Full() const = 0;
    virtual void Submit(std::string_view caption, const StampTime& time) = 0;
    // The oldest frame's file, valid until the next Take; a Failure of its encoding passes on.
    virtual FrameFileParts Take() = 0;
    // Of the file taken last.
    virtual std::int64_t Bytes() const = 0;
};

// The pictures of one writer of `run`: BMP's own raster, or a lane of the run's encoder pool.
std::unique_ptr<FramePictures> PicturesOf(const RunContext& run);
