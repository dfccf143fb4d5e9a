/*
 * Sorts a finished request's result into one UploadFault and words the failure to report. FaultOf
 * decides first by libcurl's code and, where that leaves the cause open, by the server's reply
 * number. UploadFailure takes the fault as given and does not work it out again, so both must be
 * handed the same outcome for the cause and the quoted reply to agree.
 */
#include "upload_fault.h"

namespace {

// FTP replies by their first digits; SFTP's status codes (SSH_FX_*) as libcurl reports them.
bool IsFtpNoRoom(long reply) { return reply == 552 || reply == 452; }
bool IsFtpDenied(long reply) { return reply == 550 || reply == 553 || reply == 532; }
// These share UploadOutcome::reply with the FTP codes. An FTP reply has three digits, so it can't
// equal 3, 14 or 15, and FaultOf tests both kinds without knowing the protocol.
constexpr long kSftpPermissionDenied = 3;
constexpr long kSftpNoSpace = 14;
constexpr long kSftpQuotaExceeded = 15;

QString CauseText(UploadFault fault) {
    switch (fault) {
        case UploadFault::None:
            break;
        case UploadFault::Unreachable:
            return QStringLiteral("the server cannot be reached");
        case UploadFault::LoginRefused:
            return QStringLiteral("the server refused the login");
        case UploadFault::NotTrusted:
            return QStringLiteral(
                "the server's certificate or host key is not trusted (--upload-insecure accepts "
                "it unverified)");
        case UploadFault::NoTls:
            return QStringLiteral("the server does not offer TLS");
        case UploadFault::Lost:
            return QStringLiteral("the connection was lost part-way, and every retry too");
        case UploadFault::NoRoom:
            return QStringLiteral("the server has no room for it (quota or disk full)");
        case UploadFault::Denied:
            return QStringLiteral("the server denies it (no permission)");
        case UploadFault::Stalled:
            return QStringLiteral("the server stalled: no reply or no progress within the timeout");
        case UploadFault::Other:
            return QStringLiteral("the server or the transfer failed");
    }
    // Reached for None; with no default label above, a compiler can warn when a new fault has no
    // text.
    return {};
}

}  // namespace

UploadFault FaultOf(const UploadOutcome& outcome) {
    switch (outcome.code) {
        case CURLE_OK:
            return UploadFault::None;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return UploadFault::Unreachable;
        case CURLE_LOGIN_DENIED:
            return UploadFault::LoginRefused;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return UploadFault::NotTrusted;
        case CURLE_USE_SSL_FAILED:
            return UploadFault::NoTls;
        case CURLE_OPERATION_TIMEDOUT:
            return UploadFault::Stalled;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_FTP_ACCEPT_FAILED:
        case CURLE_FTP_CANT_GET_HOST:
        case CURLE_FTP_WEIRD_PASV_REPLY:
        case CURLE_FTP_WEIRD_227_FORMAT:
        case CURLE_FTP_PORT_FAILED:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_WEIRD_SERVER_REPLY:
            return UploadFault::Lost;
        case CURLE_SSH:  // the session, not a file's status
            // With no status the SSH session itself broke, which is worth a retry; with one, say
            // 3, the tests below go on to give Denied.
            if (outcome.reply == 0) return UploadFault::Lost;
            break;
        default:
            break;
    }
    // Tested before the denials because libcurl's code can be broader than the reply:
    // CURLE_REMOTE_ACCESS_DENIED with reply 552 is NoRoom, not Denied.
    if (IsFtpNoRoom(outcome.reply) || outcome.reply == kSftpNoSpace ||
        outcome.reply == kSftpQuotaExceeded)
        return UploadFault::NoRoom;
    if (IsFtpDenied(outcome.reply) || outcome.code == CURLE_REMOTE_ACCESS_DENIED ||
        outcome.reply == kSftpPermissionDenied)
        return UploadFault::Denied;
    // The data connection closed by the server (425, 426) or the service going away (421).
    if (outcome.reply == 425 || outcome.reply == 426 || outcome.reply == 421)
        return UploadFault::Lost;
    // An upload that failed without any reply counts as a broken connection; with a reply not
    // matched above, such as 451, it is Other and is not retried.
    if (outcome.code == CURLE_UPLOAD_FAILED && outcome.reply == 0) return UploadFault::Lost;
    return UploadFault::Other;
}

Failure UploadFailure(const QString& what, const QString& server, UploadFault fault,
                      const UploadOutcome& outcome) {
    // All three values go in by one arg call, so a "%1" inside a frame's name is not taken for a
    // placeholder.
    QString text = QStringLiteral("upload of %1 to %2 failed: %3").arg(what, server, CauseText(fault));
    const QString said = outcome.replyText.trimmed();
    // The server's own words win; libcurl's are used only when the reply is blank after trimming.
    if (!said.isEmpty())
        text += QStringLiteral(" (the server said \"%1\")").arg(said);
    else if (!outcome.curlText.isEmpty())
        text += QStringLiteral(" (%1)").arg(outcome.curlText.trimmed());
    Failure failure(text);
    // IsNoRoomFailure reads this flag, never the text.
    if (fault == UploadFault::NoRoom) failure.SetNoRoom();
    return failure;
}

bool IsNoRoomFailure(const Failure& failure) { return failure.NoRoom(); }
