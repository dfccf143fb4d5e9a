/*
 * The upload options, from their rows in the option table to the settings an upload runs with.
 * Each row's setter stores its value in the options' UploadChoice; CheckUploadChoice then judges
 * the choice as a whole, once all options are read, and UploadSettingsOf builds the settings from
 * it. The check comes before the build, because it reports a bad URL as a usage error, while the
 * build lets the parser's Failure through.
 */
#include "upload_options.h"

#include "cli_text.h"
#include "failure.h"
#include "options.h"
#include "run_lock.h"
#include "upload_target.h"

using Row = OptionRow<CommandOptions>;

// A row with a null value name is a plain switch, and its setter ignores the string it is handed.
// The line breaks within the help texts are set by hand and must be kept when the wording changes.
std::vector<Row> UploadOptionRows() {
    return {
        {"upload", 0, "URL",
         QStringLiteral("store the frames on a server, under the names\n--output would have: "
                        "ftp://, ftps:// (explicit TLS)\nor sftp://host[:port]/folder/; the login "
                        "from\n~/.netrc or %1=user:password,\nSFTP's key from ~/.ssh; the "
                        "server's certificate\nor host key verified (~/.ssh/known_hosts); a\n"
                        "server silent for %2 s has stalled")
             .arg(QLatin1String(kUploadLoginVariable))
             .arg(kUploadTimeoutSeconds),
         [](CommandOptions& o, const std::string& v) {
             // Refused here, because an empty url later means that no upload was asked for, and
             // the option would be passed over in silence.
             if (v.empty()) throw UsageError{Cli::tr("invalid URL '' for '--upload'")};
             o.upload.url = v;
         }},
        {"upload-mode", 0, "MODE",
         QStringLiteral("rename: each frame stored under a hidden\ntemporary name and renamed once "
                        "whole (default);\nstraight: stored under its name, where a reader\n"
                        "may see it grow"),
         [](CommandOptions& o, const std::string& v) {
             if (v == "rename") {
                 o.upload.mode = UploadMode::Rename;
             } else if (v == "straight") {
                 o.upload.mode = UploadMode::Straight;
             } else {
                 throw UsageError{Cli::tr("invalid mode '%1' for '--upload-mode' (rename or "
                                          "straight)")
                                      .arg(QString::fromStdString(v))};
             }
             // Noted so that CheckUploadChoice can name this option if no URL was given. The
             // setters share the one field, so the last to run is the one named.
             o.upload.without = "upload-mode";
         }},
        {"upload-connections", 0, "N",
         QStringLiteral("connections kept open, each taking whole\nfolders as the local "
                        "writers do, 1 to 16\n(default 1)"),
         [](CommandOptions& o, const std::string& v) {
             // A number outside 1 to 16 is for NumberOption to refuse; the range here must agree
             // with the help text above.
             o.upload.connections = NumberOption(v, "upload-connections", 1, 16, "number of connections");
             o.upload.without = "upload-connections";
         }},
        {"upload-reconnect", 0, nullptr,
         QStringLiteral("a new connection for every frame, as some\ncameras do"),
         [](CommandOptions& o, const std::string&) {
             o.upload.reconnect = true;
             o.upload.without = "upload-reconnect";
         }},
        {"upload-insecure", 0, nullptr,
         QStringLiteral("accept a server whose TLS certificate or SSH\nhost key cannot be "
                        "verified (a self-signed test\nserver): whoever is in between may then "
                        "pose as\nit and read the login and the frames"),
         [](CommandOptions& o, const std::string&) {
             o.upload.insecure = true;
             o.upload.without = "upload-insecure";
         }},
    };
}

void CheckUploadChoice(const CommandOptions& options) {
    const UploadChoice& choice = options.upload;
    if (choice.url.empty()) {
        // "--upload-mode=straight" alone ends here with a refusal that names upload-mode; with no
        // upload option at all the function just returns.
        if (choice.without)
            throw UsageError{Cli::tr("'--%1' is for uploads (--upload=URL)")
                                 .arg(QLatin1String(choice.without))};
        return;
    }
    if (!options.output.empty())
        throw UsageError{Cli::tr("'--output' and '--upload' name two places for the frames: "
                                 "give one")};
    if (options.run.fileTimes == FileTimes::Stamp)
        throw UsageError{Cli::tr("'--mtime=stamp' cannot set a server's file times")};
    // Parsed only to learn whether it can be, and the result is dropped. A Failure becomes a
    // UsageError with the same text, so that a bad URL is refused like any other bad option.
    try {
        (void)ParseUploadUrl(QString::fromStdString(choice.url));
    } catch (const Failure& failure) {
        throw UsageError{failure.Text()};
    }
}

UploadSettings UploadSettingsOf(const UploadChoice& choice) {
    UploadSettings settings;
    // Read first, so the fields assigned below hold the command line's values whatever the
    // environment put there.
    ReadUploadEnvironment(settings);
    settings.target = ParseUploadUrl(QString::fromStdString(choice.url));
    settings.mode = choice.mode;
    settings.reconnect = choice.reconnect;
    settings.insecure = choice.insecure;
    settings.timeout = std::chrono::seconds(kUploadTimeoutSeconds);
    settings.token = NewRunToken();
    return settings;
}
