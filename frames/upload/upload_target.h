#pragma once

#include <QString>
#include <string>
#include <string_view>

// Where an upload goes: a server and a folder on it, from --upload's URL. It never holds a
// password (a URL that carries one is refused), so it can be shown in any message.
enum class UploadProtocol {
    Ftp,
    Ftps,  // explicit TLS (AUTH TLS on the FTP port), control and data protected
    Sftp,
};

struct UploadTarget {
    UploadProtocol protocol = UploadProtocol::Ftp;
    std::string host;
    int port = 21;
    std::string user;    // from the URL, or empty (~/.netrc or the environment may name one)
    std::string folder;  // decoded, from '/' and ending in '/'

    // "ftp://host:port/folder/" with no user: for messages.
    QString Shown() const;
    // The URL libcurl is given for `relative` below the folder (a file, or a folder ending in
    // '/'): always "ftp://" for FTPS (explicit TLS), each byte outside the safe set escaped.
    std::string CurlUrl(std::string_view relative) const;
    // The absolute path on the server of `relative` below the folder, as SFTP's commands take it.
    std::string ServerPath(std::string_view relative) const { return folder + std::string(relative); }
};

// Reads `url`: ftp://, ftps:// or sftp://, a host, an optional port (21, or 22 for SFTP) and
// user, and a folder path (the server's root when there is none). Throws a Failure naming what
// is wrong, never repeating a password.
UploadTarget ParseUploadUrl(const QString& url);
