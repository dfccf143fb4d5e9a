#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "upload_target.h"

// How a frame reaches its name on the server.
enum class UploadMode {
    Rename,    // stored under a hidden temporary name beside it, renamed once every byte is acked
    Straight,  // stored under its final name: a reader may see it grow
};

// Everything an upload connection is told, none of it from the command line's arguments but the
// target and the choices: the login comes from a netrc file or the environment.
struct UploadSettings {
    UploadTarget target;
    UploadMode mode = UploadMode::Rename;
    bool reconnect = false;  // a new connection for every frame, as some cameras do
    // Accept a server whose TLS certificate or SSH host key cannot be verified.
    bool insecure = false;
    std::string netrcFile;       // libcurl reads the login for the host from it; empty: none
    std::string login;           // "user:password" from the environment, or empty
    std::string knownHostsFile;  // SFTP's host keys (~/.ssh/known_hosts)
    std::string privateKeyFile;  // SFTP's key; empty: libcurl's own choice
    // No reply, or no byte moved, for this long: the server has stalled.
    std::chrono::seconds timeout{30};
    // A lost connection: the frame tried again this many more times, after a pause that
    // doubles from `pause`.
    int retries = 3;
    std::chrono::milliseconds pause{500};
    std::function<void(std::chrono::milliseconds)> sleep;  // empty: this thread sleeps
    std::string token;  // the run's, in its temporary names: ".<name>.<token>.part"
};

// The settings' defaults from the environment: ~/.netrc, ~/.ssh/known_hosts, the first of
// ~/.ssh/id_ed25519, id_ecdsa and id_rsa that exists, and DAYFRAMES_UPLOAD_LOGIN.
void ReadUploadEnvironment(UploadSettings& settings);

// The environment variable a login may come from.
inline constexpr const char* kUploadLoginVariable = "DAYFRAMES_UPLOAD_LOGIN";
