#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "failure.h"
#include "file_calls.h"
#include "folder_levels.h"
#include "frame_bytes.h"
#include "frame_publication.h"
#include "output_names.h"
#include "shared_files.h"
#include "temporary_names.h"

// How a frame reaches its name.
enum class Publication {
    // A frame whose name is free is written straight under it (the fast path); one that
    // replaces an entry goes under a temporary name first.
    InPlace,
    // The same, and a fresh frame too is made durable before it is reported published (its
    // manifest row waits for it).
    InPlaceDurable,
    // Every frame goes under a temporary name first, so that its name appears only with the
    // whole frame behind it (a live camera, watched while it records).
    WholeOnly,
};


// Writes a run's frame files, and nothing outside the run's tree:
//  - the folders of a frame's path (the date and hour folders, or a names pattern's levels) are
//    kept by FolderLevels: the first made when missing and opened (it may be a link, to another
//    disk), each below it made and opened without following a link, and every frame created
//    relative to its open folder. Before each frame every level is checked to stand at its name
//    still: a folder moved away or replaced ends the run there, one that was removed is made
//    again;
//  - a frame that replaces an entry is written under a temporary name of this run's own beside
//    it (".<name>.<token>.part"), its write-out started at once, synced on the run's sync thread
//    a few dozen at a time while the next frames are written, checked to be the file written,
//    renamed over the entry, and its folder synced; only then is the old file let go and the
//    frame reported published. Whatever fails, even the power, the old entry is as it was, or
//    the new frame is there whole. A fresh frame that fails is removed;
//  - a fresh frame goes straight under its name, unsynced (no whole frame stood there), unless
//    the run reports only durable frames (InPlaceDurable); a frame published whole only (live)
//    is synced before its name appears;
//  - temporary files of runs no longer running (their lock free) are removed from each existing
//    frame folder the run enters (they lie beside their frames, at no other level);
//  - the old file's last hold is closed on the run's release pool, so that freeing its blocks
//    does not hold up the loop. A create or write that runs out of descriptors or disk space
//    publishes the frames waiting, waits for the pool, then writes the frame again from its
//    start.
// Failures name the frame's path (or the folder's) and the reason.
class FrameFiles : public FramePublication {
public:
    static constexpr std::size_t kMaxPendingFrames = 32;  // waiting for their sync, in one writer

    // A writer of the run whose shared parts are `disk`.
    FrameFiles(SharedFiles& disk, Publication publication);
    // A run of one writer, with parts of its own.
    explicit FrameFiles(FileCalls calls = SystemFileCalls(),
                        Publication publication = Publication::InPlace);
    // Frames written but not yet renamed into place are removed: their old frames stay.
    ~FrameFiles() override;
    FrameFiles(const FrameFiles&) = delete;
    FrameFiles& operator=(const FrameFiles&) = delete;

    // Makes the date folder (a frame path's first level) when it is not one and opens it. A
    // folder that cannot be made or opened is reported at the first frame inside it.
    void OpenDateFolder(const std::string& path) override;

    // Makes the folders of `names`' current stamp when missing, ahead of their frames, and
    // leaves the folders open as they were. Failures wait for the frame.
    void MakeFolders(const OutputNames& names) override;
    // Makes the date folder at `path` when missing, ahead of the hour folders made in it.
    void MakeDateFolder(const std::string& path) override;
    // Makes the first of them that is missing only: whether there was one.
    bool MakeOneFolder(const OutputNames& names) override { return m_folders.MakeOneAhead(names); }

    // Writes the frame of `names`' current stamp, making its folders when missing, its times
    // set before it is published. The frame may reach its name only at a later call or at Flush.
    void WriteFrameFile(const OutputNames& names, const BmpHeader& header,
                        const FrameRaster& raster, const FrameFileTag& tag = {});
    // The same for a file's bytes in parts (an encoded frame: one part, the other empty).
    void WriteFrameFile(const OutputNames& names, const FrameFileParts& parts,
                        const FrameFileTag& tag) override;

    // Called with a frame's number once it is whole at its name, and durable where it replaced
    // one or the publication asks for it.
    void OnPublished(std::function<void(std::uint64_t frame)> published) override {
        m_published = std::move(published);
    }

    // Asked with a frame's number once it is whole and durable under its temporary name, right
    // before the rename that puts it at its name (a live camera waits there for its stamp, so
    // the rename is all that is left to do then). False: the frame is removed, its name left as
    // it was.
    void BeforeRename(std::function<bool(std::uint64_t frame)> ready) override {
        m_beforeRename = std::move(ready);
    }

    // Every frame written so far is at its name, whole, and durable as above.
    void Flush() override;

private:
    struct FolderId {
        dev_t device = 0;
        ino_t inode = 0;
    };
    // A frame written, waiting for its sync: a replacing one under its temporary name, a fresh
    // one of a durable publication at its name (no temporary name).
    struct Pending {
        int fd = -1;  // open until the frame is synced
        int hold = -1;
        bool fdCounted = false;    // its descriptor taken from the budget
        bool holdCounted = false;  // its hold's
        std::uint64_t ticket = 0;  // of its sync
        bool synced = false;       // submitted to the sync thread
        std::uint64_t frame = 0;
        FolderId file;
        std::string temp;
        std::string name;
        std::string path;
    };

    int FrameFolder(const OutputNames& names, bool again);  // a descriptor; throws
    void CheckFolders(const std::string& frame);             // named in a failure
    void RemoveLeftovers(int folder, const OutputNames& names);
    void WriteFresh(int& folder, const OutputNames& names, const FrameFileParts& parts,
                    const FrameFileTag& tag);
    void Replace(int folder, const char* name, const std::string& path,
                 const FrameFileParts& parts, const FrameFileTag& tag);
    int Wait(Pending& frame);  // for its sync: 0 or the errno; its descriptor closed
    void Submit(Pending& frame);
    bool Rename(Pending& frame);
    void Publish(std::size_t count);  // the first `count` frames waiting, in order
    void PublishPending() { Publish(m_pending.size()); }
    void SyncFolders(const std::string& frame);
    void DiscardPending();
    void Discard(Pending& frame);
    void LetGo(Pending& frame);  // the hold on its old file
    void Reserve(Pending& frame, bool withHold);
    int CreateFile(int folder, const char* name);    // a descriptor, or -1 with errno set
    // 0, or the errno; leaves fd open.
    int Store(int fd, const FrameFileParts& parts, const FrameFileTag& tag);
    void Published(std::uint64_t frame) {
        if (m_published) m_published(frame);
    }
    int Hold(int folder, const char* name);
    bool MayFreeUp(int error);
    // Opens the folder `name` in `parent`, made first when missing: a descriptor, or -1 with the
    // reason in `error`; `made` says whether this call made it.
    // A folder made for a durable publication has its entry synced in `parent`.
    int OpenFolder(int parent, const char* name, int flags, int& error, bool& made);
    bool Durable() const { return m_publication != Publication::InPlace; }
    // The call, made again (a few times) while it runs out of descriptors or room that the
    // pool's old files hold: a descriptor, or -1 with errno set.
    template <typename Call>
    int WithRoom(Call&& call);

    std::unique_ptr<SharedFiles> m_ownDisk;  // a run of one writer's
    SharedFiles& m_disk;
    FileCalls& m_calls;
    Publication m_publication;
    FolderLevels m_folders;
    std::string m_tempSuffix;        // ".<token>.part"
    std::vector<Pending> m_pending;  // in the open frame folder
    std::function<void(std::uint64_t)> m_published;
    std::function<bool(std::uint64_t)> m_beforeRename;
};
