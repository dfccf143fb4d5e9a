#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bmp_file.h"
#include "upload_fault.h"
#include "upload_settings.h"

// One connection to the server, through one libcurl easy handle kept for the run, so its control
// connection (or SSH session) and its folder are reused from frame to frame (a new one for every
// frame with `reconnect`). A frame is stored whole or not claimed: its folders made one level at a
// time where missing (libcurl's MKD after a failed CWD), then in Rename mode stored under
// ".<name>.<token>.part" beside its name and renamed into place once the server has acknowledged
// every byte (a server that refuses to rename over an existing file gets DELE, then the rename),
// in Straight mode stored under its name. A lost connection is retried on a fresh one a bounded
// number of times with a pause that doubles; every other fault ends the frame at once. Failures
// name the frame, the server and the cause, with the server's own reply, never the login.
class UploadConnection {
public:
    explicit UploadConnection(const UploadSettings& settings);
    ~UploadConnection();
    UploadConnection(const UploadConnection&) = delete;
    UploadConnection& operator=(const UploadConnection&) = delete;

    // Connects and logs in, storing nothing: what a run reports before it asks.
    void Check();

    // Stores `parts` at `relative` (below the target's folder), whole, as above.
    void Store(std::string_view relative, const FrameFileParts& parts);

    // The same in two steps, for a live camera. Rename: the frame stored under its temporary
    // name, ahead; Straight: only its folder entered (and swept).
    void Stage(std::string_view relative, const FrameFileParts& parts);
    // Rename: the staged frame renamed into place; Straight: the frame stored from now.
    void Publish();
    // A staged frame not published is removed from the server, where it allows it.
    void Discard();

    // Temporary names of other runs' in the folder of `relative`, removed once per folder and
    // connection (only there does a frame of ours land).
    void Sweep(std::string_view relative);

private:
    UploadOutcome Perform();
    CURLcode Drive();
    static constexpr int kLongestWaitMs = 2;
    void SetCommon();
    bool Transfer(std::string_view relative, std::string_view temp, const FrameFileParts& parts,
                  const std::vector<std::string>& then = {});
    UploadOutcome TryStore(std::string_view url, const FrameFileParts& parts,
                           const std::vector<std::string>& then);
    UploadOutcome Commands(std::string_view folder, const std::vector<std::string>& commands);
    void RenameInto(std::string_view relative, std::string_view temp);
    void RemoveQuietly(std::string_view relative);
    std::string TemporaryOf(std::string_view relative) const;
    std::vector<std::string> RenameCommands(std::string_view relative, std::string_view temp,
                                            bool removeFirst) const;
    void Retry(std::string_view relative, std::string_view temp, const UploadOutcome& outcome,
               int attempt);
    void Pause(int attempt) const;
    [[noreturn]] void Fail(std::string_view relative, const UploadOutcome& outcome) const;
    static std::size_t OnReply(char* text, std::size_t size, std::size_t count, void* self);
    static std::size_t OnListing(char* text, std::size_t size, std::size_t count, void* self);
    static std::size_t OnRead(char* into, std::size_t size, std::size_t count, void* self);

    const UploadSettings& m_settings;
    CURL* m_curl = nullptr;
    CURLM* m_multi = nullptr;
    char m_error[CURL_ERROR_SIZE] = {};
    std::string m_lastReply;
    std::string m_listing;
    // The frame being sent: its parts and how far.
    FrameFileParts m_parts = {};
    std::size_t m_part = 0;
    std::size_t m_offset = 0;
    bool m_fresh = false;  // the next request on a new connection
    // The server would not rename over a file once: the old one removed first from then on.
    bool m_overwrite = false;
    std::unordered_set<std::string> m_swept;
    // A live frame between Stage and Publish.
    std::string m_staged;
    std::string m_stagedTemp;
    FrameFileParts m_stagedParts = {};
};
