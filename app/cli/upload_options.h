#pragma once

#include <string>
#include <vector>

#include "option_reader.h"
#include "upload_settings.h"

struct CommandOptions;

// What the upload options ask for, before the environment gives the login.
struct UploadChoice {
    std::string url;  // empty: no upload, the local tree
    UploadMode mode = UploadMode::Rename;
    int connections = 1;
    bool reconnect = false;
    bool insecure = false;
    const char* without = nullptr;  // the last upload option given, for a refusal without --upload
};

// The upload's rows of the program's option table, in --help's order.
std::vector<OptionRow<CommandOptions>> UploadOptionRows();

// The choice checked against the rest of the options (throws UsageError), and the settings a run
// takes from it: the target read from the URL, the login, key and known hosts from the
// environment (UploadSettings' defaults), a new token.
void CheckUploadChoice(const CommandOptions& options);
UploadSettings UploadSettingsOf(const UploadChoice& choice);

// The stall timeout --help and the README state.
inline constexpr int kUploadTimeoutSeconds = 30;
