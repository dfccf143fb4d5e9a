#pragma once

#include <QString>
#include <curl/curl.h>

#include "failure.h"

// What went wrong between us and the server, told from libcurl's result and the server's last
// reply, and how the run takes it.
enum class UploadFault {
    None,
    Unreachable,   // no connection (refused, no route, no such host)
    LoginRefused,  // the server refused the user or the password (or the key)
    NotTrusted,    // the TLS certificate or the SSH host key could not be verified
    NoTls,         // FTPS asked for, the server does not offer it
    Lost,          // the connection or the frame's data connection ended part-way: retried
    NoRoom,        // 552 or 452: the quota or the server's disk is full
    Denied,        // 550 and the like: no permission for the file or folder
    Stalled,       // no reply or no progress for the timeout
    Other,
};

struct UploadOutcome {
    CURLcode code = CURLE_OK;
    long reply = 0;          // the server's last reply code (FTP), or the SFTP status
    QString replyText;       // the server's last reply line, as it sent it
    QString curlText;        // libcurl's own words on the failure
};

UploadFault FaultOf(const UploadOutcome& outcome);
// Whether the frame is tried again on a fresh connection.
inline bool IsRetried(UploadFault fault) { return fault == UploadFault::Lost; }

// "upload of <what> to <server> failed: <cause> (<the server's reply>)". Never a login.
Failure UploadFailure(const QString& what, const QString& server, UploadFault fault,
                      const UploadOutcome& outcome);
// Whether a run that ends on `failure` exits as a full disk does (3) rather than as failed (1).
bool IsNoRoomFailure(const Failure& failure);
