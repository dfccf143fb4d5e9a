#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bmp_file.h"
#include "file_calls.h"
#include "output_names.h"

// What a frame file carries besides its bytes.
struct FrameFileTag {
    std::uint64_t frame = 0;           // its number in the run, told when it reaches its name
    const FileTime* modified = nullptr;  // its access and modification time; nullptr: the write's
};

// Where a run's frames reach their names: the local tree (FrameFiles) or a server (an upload),
// the same calls in the same order for both. What each call means for the local tree is told
// at FrameFiles; a server makes its folders when a frame first needs them.
class FramePublication {
public:
    virtual ~FramePublication() = default;

    // The run's date folder (a frame path's first level), made when missing.
    virtual void OpenDateFolder(const std::string& path) = 0;
    // The folders of `names`' current stamp, made ahead of their frames when missing.
    virtual void MakeFolders(const OutputNames& names) = 0;
    virtual void MakeDateFolder(const std::string& path) = 0;
    // The first of them that is missing only: whether there was one.
    virtual bool MakeOneFolder(const OutputNames& names) = 0;

    // The frame of `names`' current stamp, whole at its name at this call or a later one (or at
    // Flush); `tag.frame` is told to OnPublished's function once it is.
    virtual void WriteFrameFile(const OutputNames& names, const FrameFileParts& parts,
                                const FrameFileTag& tag) = 0;
    virtual void OnPublished(std::function<void(std::uint64_t frame)> published) = 0;
    // Asked right before a whole frame takes its name (a live camera waits there for its stamp).
    // False: the frame is not published, its name left as it was.
    virtual void BeforeRename(std::function<bool(std::uint64_t frame)> ready) = 0;
    // Every frame written so far is at its name.
    virtual void Flush() = 0;
};
