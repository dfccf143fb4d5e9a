#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "output_names.h"

struct FileCalls;

// The open folders of a frame's path, from the first level under the output root to the frame's
// own: every level made when missing and opened relative to the one above without following a
// link, but the first, which is opened by its path and may be a link (to another disk, say).
// A frame's folders are kept open while the next frames share them; a level that changes closes
// those below it. Each level can be checked to stand at its name still. With no folder level,
// the root itself is the one level.
class FolderLevels {
public:
    // Opens the folder `name` in `parent`, made first when missing: a descriptor, or -1 with the
    // reason in `error`; `made` when the call made it.
    using OpenCall =
        std::function<int(int parent, const char* name, int flags, int& error, bool& made)>;

    FolderLevels(const FileCalls& calls, OpenCall open) : m_calls(calls), m_open(std::move(open)) {}
    ~FolderLevels() { CloseFrom(0); }
    FolderLevels(const FolderLevels&) = delete;
    FolderLevels& operator=(const FolderLevels&) = delete;

    // Makes the first level, `path`, when it is not a folder, and opens it; the others close. A
    // folder that cannot be made or opened is reported at the first frame inside it.
    void OpenFirst(const std::string& path);
    // Whether the first level open is that of `names`.
    bool HasFirst(const OutputNames& names) const;

    // Whether the frame folder open is that of `names`.
    bool Holds(const OutputNames& names) const;

    // The frame folder of `names`, made and opened from the first level that differs; `entered`
    // when it was not open, `made` when this call made it. Throws the frame's CreateFailure, or
    // a failure naming a level that is a link.
    int Enter(const OutputNames& names, bool& entered, bool& made);

    // The frame folder of `names` opened again, it alone (it went away since it was opened).
    int Reenter(const OutputNames& names);

    // Makes the folders of `names` that are missing, ahead of their frames; those open stay.
    // Failures wait for the frame.
    void MakeAhead(const OutputNames& names);
    // Makes only the first folder of `names` that is missing: whether there was one. So a
    // watcher that follows each new folder has its watch on it before a folder appears in it.
    bool MakeOneAhead(const OutputNames& names);

    // How the levels open stand.
    struct Standing {
        enum { Put, Vanished, Moved } state = Put;
        std::size_t level = 0;  // the first that does not stand
        std::string path;       // its path
    };
    // Put: each stands where it was opened. Vanished: one was removed. Moved: one was moved
    // away or replaced. Nothing is closed.
    Standing Check();
    // After a level vanished: it and those below are closed, to be made again at the frame; the
    // first is made again at once.
    void Recover(std::size_t level);

    int FrameFolder() const { return m_levels.empty() ? -1 : m_levels.back().fd; }
    const std::string& FrameFolderPath() const { return m_framePath; }
    // Closes every level.
    void Close() { CloseFrom(0); }

private:
    struct Level {
        int fd = -1;
        int error = 0;  // why it is not open
        dev_t device = 0;
        ino_t inode = 0;
        std::string name;  // in its parent; the first's, its path
        std::string path;
    };

    // The levels of `names`: the first's path, then each name below it.
    static std::size_t CountOf(const OutputNames& names);
    static std::string_view NameOf(const OutputNames& names, std::size_t level);
    static std::string_view PathOf(const OutputNames& names, std::size_t level);
    // The first level of `names` that is not open as it should be.
    std::size_t FirstDiffering(const OutputNames& names) const;
    void OpenLevel(std::size_t level, const OutputNames& names, bool& made);
    int Opened(const OutputNames& names);  // the frame folder, or throws why not
    void CloseFrom(std::size_t level);
    bool StandsAt(std::size_t level, bool& vanished) const;

    const FileCalls& m_calls;
    OpenCall m_open;
    std::vector<Level> m_levels;
    std::string m_framePath;  // the frame folder's, for the messages
};

// The frame that cannot be made because `folder` was moved during the run.
Failure MovedFailure(const std::string& frame, const std::string& folder);
