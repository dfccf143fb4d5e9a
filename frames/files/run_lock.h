#pragma once

#include <string>
#include <string_view>

#include "temporary_names.h"

// A run's claim on its output folder: a small file ".dayframes-<token>.lock" in it, held under an
// exclusive lock (flock) for as long as the run lasts. The token, random, names the run's
// temporary files; a later run, in whatever process or PID namespace, tells that the run which
// left one has ended by its lock being free or its file gone.
class RunLock {
public:
    // Makes and locks the file in `folder` (made when missing). In a folder that takes no such
    // file the run still has its token, and no other run can tell that it runs.
    explicit RunLock(const std::string& folder);
    // Removes the file, then lets its lock go.
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    const std::string& Token() const { return m_token; }
    // Whether the run of `token` may still run: its file stands in this folder, locked (or the
    // folder's file system cannot tell).
    bool IsLive(std::string_view token) const;
    // Removes the files of runs that have ended.
    void RemoveEnded() const;

private:
    int OpenFolder() const;  // -1 when it cannot be opened

    std::string m_folder;
    int m_fd = -1;  // its only descriptor: the run keeps no other open for it
    std::string m_token;
    std::string m_name;
};

// A new token: 16 lowercase hexadecimal digits, random.
std::string NewRunToken();
// ".dayframes-<token>.lock"
std::string LockFileName(std::string_view token);
