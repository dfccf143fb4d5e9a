/*
 * Sends frames to an FTP or SFTP server through one libcurl easy handle. Store sends a frame in
 * one go; Stage and Publish split the work, so that a frame can be sent early and get its name
 * later, and Discard drops a staged one. Unless the mode is straight, the bytes go to a temporary
 * name that is then renamed. Each request runs through Perform and Drive, with libcurl calling
 * back for bytes, replies and listings, and Retry decides whether a failed one is tried again. A
 * request inherits the options of the one before, so methods set or reset those that differ.
 */
#include "upload_connection.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "upload_commands.h"

namespace {

// libcurl's list of commands, freed with the request.
class CommandList {
public:
    explicit CommandList(const std::vector<std::string>& commands) {
        for (const std::string& command : commands) {
            curl_slist* more = curl_slist_append(m_list, command.c_str());
            if (more == nullptr) throw std::bad_alloc();
            m_list = more;
        }
    }
    ~CommandList() { curl_slist_free_all(m_list); }
    CommandList(const CommandList&) = delete;
    CommandList& operator=(const CommandList&) = delete;
    curl_slist* get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

// The trailing slash stays, so folder and name joined give the path back: a/b/c.png splits into
// a/b/ and c.png; without a slash the folder is empty.
std::string_view FolderOf(std::string_view relative) {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash + 1);
}

std::string_view NameOf(std::string_view relative) {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string_view::npos ? relative : relative.substr(slash + 1);
}

}  // namespace

UploadConnection::UploadConnection(const UploadSettings& settings) : m_settings(settings) {
    // A static, so libcurl is initialised once per process and a failure is remembered for later
    // connections.
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    m_curl = global == CURLE_OK ? curl_easy_init() : nullptr;
    m_multi = m_curl != nullptr ? curl_multi_init() : nullptr;
    if (m_multi == nullptr) {
        // No destructor runs when the constructor throws, so the easy handle is freed here;
        // libcurl accepts null.
        curl_easy_cleanup(m_curl);
        throw Failure(QStringLiteral("upload: libcurl could not start"));
    }
    SetCommon();
}

UploadConnection::~UploadConnection() {
    // Comes before the clean-up because removing a staged name sends a request and needs both
    // handles.
    try {
        Discard();
    } catch (const Failure&) {
        // The server keeps a temporary name; the next run sweeps it.
    }
    curl_multi_cleanup(m_multi);  // its connection closed (QUIT) with it
    curl_easy_cleanup(m_curl);
}

// libcurl keeps the addresses of m_error and of this object, so the object must stay where it is
// while the handle lives.
void UploadConnection::SetCommon() {
    CURL* c = m_curl;
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &UploadConnection::OnReply);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &UploadConnection::OnRead);
    curl_easy_setopt(c, CURLOPT_READDATA, this);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &UploadConnection::OnListing);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    // libcurl takes these times in whole seconds. There is no limit on a whole transfer: it ends
    // when it averages under 1 byte a second for that long.
    const long timeout = long(m_settings.timeout.count());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);
    // Missing folders are made on the way; RETRY enters a folder again when making it failed, as
    // another connection may have made it meanwhile.
    curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
    curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
    if (m_settings.reconnect) curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    if (!m_settings.netrcFile.empty()) {
        curl_easy_setopt(c, CURLOPT_NETRC, long(CURL_NETRC_OPTIONAL));
        curl_easy_setopt(c, CURLOPT_NETRC_FILE, m_settings.netrcFile.c_str());
    }
    const std::string& login = m_settings.login;
    // Split at the first colon, so a password may hold others: u:a:b is user u, password a:b.
    // libcurl copies both strings.
    if (const std::size_t colon = login.find(':'); colon != std::string::npos) {
        curl_easy_setopt(c, CURLOPT_USERNAME, login.substr(0, colon).c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, login.substr(colon + 1).c_str());
    }
    const UploadProtocol protocol = m_settings.target.protocol;
    if (protocol == UploadProtocol::Ftps) {
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        // TLS 1.3 sends session tickets on every data connection after its handshake; unread when
        // the upload closes it, they turn the close into a reset that fails the transfer at
        // vsftpd and other servers ("426 Failure reading network stream").
        curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    }
    if (m_settings.insecure) {
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
    } else if (protocol == UploadProtocol::Sftp) {
        // Without a known-hosts file libcurl would take any host key.
        curl_easy_setopt(c, CURLOPT_SSH_KNOWNHOSTS, m_settings.knownHostsFile.c_str());
    }
    if (protocol == UploadProtocol::Sftp && !m_settings.privateKeyFile.empty())
        curl_easy_setopt(c, CURLOPT_SSH_PRIVATE_KEYFILE, m_settings.privateKeyFile.c_str());
}

// libcurl hands over one line at a time, without a closing null; the last one not empty is kept
// for the failure's text. A return other than the size given would abort the transfer.
std::size_t UploadConnection::OnReply(char* text, std::size_t size, std::size_t count, void* self) {
    auto* connection = static_cast<UploadConnection*>(self);
    std::string_view line(text, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (!line.empty()) connection->m_lastReply.assign(line);
    return size * count;
}

std::size_t UploadConnection::OnListing(char* text, std::size_t size, std::size_t count,
                                        void* self) {
    static_cast<UploadConnection*>(self)->m_listing.append(text, size * count);
    return size * count;
}

// Fills libcurl's buffer across part borders, m_part and m_offset holding the place between calls:
// parts of 54 and 100 bytes with room for 64 give 54 and then 10, leaving offset 10 in the second.
// A return of 0 ends the data.
std::size_t UploadConnection::OnRead(char* into, std::size_t size, std::size_t count, void* self) {
    auto* connection = static_cast<UploadConnection*>(self);
    std::size_t room = size * count;
    std::size_t given = 0;
    while (room > 0 && connection->m_part < connection->m_parts.size()) {
        const iovec& part = connection->m_parts[connection->m_part];
        const std::size_t left = part.iov_len - connection->m_offset;
        const std::size_t n = std::min(left, room);
        if (n > 0)  // an encoded frame's second part is empty, its base null
            std::memcpy(into + given, static_cast<const char*>(part.iov_base) + connection->m_offset, n);
        given += n;
        room -= n;
        connection->m_offset += n;
        // Also true at once for an empty part, so the loop steps over it rather than turning for
        // ever.
        if (connection->m_offset == part.iov_len) {
            ++connection->m_part;
            connection->m_offset = 0;
        }
    }
    return given;
}

// The request on the connection's own multi handle, which keeps the connection between requests.
// curl_easy_perform's loop would do the same, but waits up to a second where libcurl 7.88 leaves
// a step (the data connection's connect after EPSV) without a socket or a timer to wake it:
// here no wait is longer than a few milliseconds.
CURLcode UploadConnection::Drive() {
    if (curl_multi_add_handle(m_multi, m_curl) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    int running = 1;
    CURLMcode polled = CURLM_OK;
    while (running > 0 && polled == CURLM_OK) {
        polled = curl_multi_perform(m_multi, &running);
        if (running > 0 && polled == CURLM_OK)
            polled = curl_multi_poll(m_multi, nullptr, 0, kLongestWaitMs, nullptr);
    }
    // When the multi interface itself fails, no result may be queued for the request, so a send
    // error stands for it.
    CURLcode result = polled == CURLM_OK ? CURLE_OK : CURLE_SEND_ERROR;
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(m_multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_curl)
            result = message->data.result;
    // The handle must be off the multi handle before Drive can add it again; the connection stays
    // in the multi handle's pool.
    curl_multi_remove_handle(m_multi, m_curl);
    return result;
}

UploadOutcome UploadConnection::Perform() {
    // Emptied first, or a failure without a reply would show an earlier request's text.
    m_lastReply.clear();
    m_error[0] = '\0';
    curl_easy_setopt(m_curl, CURLOPT_FRESH_CONNECT, long(m_fresh || m_settings.reconnect));
    UploadOutcome outcome;
    outcome.code = Drive();
    m_fresh = false;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &outcome.reply);
    if (outcome.code != CURLE_OK) {
        outcome.replyText = QString::fromUtf8(m_lastReply);
        outcome.curlText = QString::fromUtf8(m_error[0] != '\0' ? m_error
                                                                : curl_easy_strerror(outcome.code));
        if (m_settings.target.protocol == UploadProtocol::Sftp) outcome.replyText.clear();
    }
    return outcome;
}

void UploadConnection::Pause(int attempt) const {
    // Doubles with each attempt, counted from 0: a pause of 2 s gives 2, 4, 8.
    const auto pause = m_settings.pause * (1 << attempt);
    if (m_settings.sleep)
        m_settings.sleep(pause);
    else
        std::this_thread::sleep_for(pause);
}

void UploadConnection::Fail(std::string_view relative, const UploadOutcome& outcome) const {
    throw UploadFailure(QString::fromStdString(std::string(relative)), m_settings.target.Shown(),
                        FaultOf(outcome), outcome);
}

void UploadConnection::Check() {
    // The login alone, at the server's root: the folder may not be there yet, the first frame
    // makes it.
    std::string url = m_settings.target.CurlUrl("");
    // Cut after the first slash past the scheme's two, which ends the host. The URL must have one
    // there: npos + 1 is 0 and would leave it empty.
    url.resize(url.find('/', url.find("//") + 2) + 1);
    curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    const UploadOutcome outcome = Perform();
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 0L);
    if (outcome.code == CURLE_OK) return;
    throw UploadFailure(QStringLiteral("the run"), m_settings.target.Shown(), FaultOf(outcome),
                        outcome);
}

std::string UploadConnection::TemporaryOf(std::string_view relative) const {
    return std::string(FolderOf(relative)) + TemporaryName(NameOf(relative), m_settings.token);
}

UploadOutcome UploadConnection::TryStore(std::string_view url, const FrameFileParts& parts,
                                         const std::vector<std::string>& then) {
    // Back to the first byte: an earlier attempt may have stopped midway.
    m_parts = parts;
    m_part = 0;
    m_offset = 0;
    curl_off_t size = 0;
    for (const iovec& part : parts) size += curl_off_t(part.iov_len);
    const std::string target(url);
    curl_easy_setopt(m_curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(m_curl, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, size);
    const CommandList after(then);
    curl_easy_setopt(m_curl, CURLOPT_POSTQUOTE, after.get());
    const UploadOutcome outcome = Perform();
    // libcurl holds only the pointer, and `after` frees the list on return.
    curl_easy_setopt(m_curl, CURLOPT_POSTQUOTE, nullptr);
    curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 0L);
    return outcome;
}

// After a failed attempt: given up (the temporary name removed, unless the server stalled and
// will not answer) once the fault is not one retried or the retries are spent; else a pause and
// a fresh connection.
void UploadConnection::Retry(std::string_view relative, std::string_view temp,
                             const UploadOutcome& outcome, int attempt) {
    const UploadFault fault = FaultOf(outcome);
    // Attempts count from 0, so 3 retries make four tries in all. In a straight upload `temp` is
    // the frame's own name, and what was cut short there is removed.
    if (!IsRetried(fault) || attempt >= m_settings.retries) {
        if (fault != UploadFault::Stalled) RemoveQuietly(temp);
        Fail(relative, outcome);
    }
    Pause(attempt);
    m_fresh = true;
}

// The frame's bytes at `temp` (its name, or its temporary name), tried again on a fresh
// connection while the connection is what failed; `then` sent right after the server has
// acknowledged them, on the same request (the rename). False when `then` failed: the frame is
// whole at `temp`.
bool UploadConnection::Transfer(std::string_view relative, std::string_view temp,
                                const FrameFileParts& parts, const std::vector<std::string>& then) {
    const std::string url = m_settings.target.CurlUrl(temp);
    for (int attempt = 0;; ++attempt) {
        const UploadOutcome outcome = TryStore(url, parts, then);
        if (outcome.code == CURLE_OK) return true;
        // Only with commands of its own can this mean that the bytes arrived and the rename was
        // refused; Store then goes on with RenameInto.
        if (outcome.code == CURLE_QUOTE_ERROR && !then.empty()) return false;
        Retry(relative, temp, outcome, attempt);
    }
}

UploadOutcome UploadConnection::Commands(std::string_view folder,
                                         const std::vector<std::string>& commands) {
    const std::string url = m_settings.target.CurlUrl(folder);
    const CommandList list(commands);
    curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(m_curl, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    // With no body asked for, libcurl enters the folder and sends the commands. They go as
    // POSTQUOTE because QUOTE is sent before the folder is entered, where FTP's bare names would
    // not be found.
    curl_easy_setopt(m_curl, CURLOPT_POSTQUOTE, list.get());
    const UploadOutcome outcome = Perform();
    curl_easy_setopt(m_curl, CURLOPT_POSTQUOTE, nullptr);
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 0L);
    return outcome;
}

std::vector<std::string> UploadConnection::RenameCommands(std::string_view relative,
                                                          std::string_view temp,
                                                          bool removeFirst) const {
    // libcurl's SFTP commands do not follow the URL's folder, so they get whole server paths;
    // FTP's run in the folder entered and get bare names.
    if (m_settings.target.protocol == UploadProtocol::Sftp) {
        const std::string from = SftpQuoted(m_settings.target.ServerPath(temp));
        const std::string to = SftpQuoted(m_settings.target.ServerPath(relative));
        // The star lets a command fail without ending the list: a frame not there yet must not
        // stop the rename.
        if (removeFirst) return {"*rm " + to, "rename " + from + " " + to};
        return {"rename " + from + " " + to};
    }
    const std::string from(NameOf(temp));
    const std::string to(NameOf(relative));
    if (removeFirst) return {"*DELE " + to, "RNFR " + from, "RNTO " + to};
    return {"RNFR " + from, "RNTO " + to};
}

// A server that will not rename over a file (SFTP's version 3 never does) gets the old one
// removed first: for that moment the name holds nothing.
void UploadConnection::RenameInto(std::string_view relative, std::string_view temp) {
    const std::string_view folder = FolderOf(relative);
    for (int attempt = 0;; ++attempt) {
        UploadOutcome outcome = Commands(folder, RenameCommands(relative, temp, m_overwrite));
        // A refusal is answered at once, without a pause or an attempt spent. m_overwrite stays
        // set, so later renames on this connection, Store's included, remove first from the start.
        if (outcome.code == CURLE_QUOTE_ERROR && !m_overwrite) {
            m_overwrite = true;
            outcome = Commands(folder, RenameCommands(relative, temp, true));
        }
        if (outcome.code == CURLE_OK) return;
        Retry(relative, temp, outcome, attempt);
    }
}

// Reports nothing: the star covers a refused command and the outcome is dropped. The failure Retry
// then throws is unchanged, as its UploadOutcome holds its own texts.
void UploadConnection::RemoveQuietly(std::string_view relative) {
    const std::string command =
        m_settings.target.protocol == UploadProtocol::Sftp
            ? "*rm " + SftpQuoted(m_settings.target.ServerPath(relative))
            : "*DELE " + std::string(NameOf(relative));
    (void)Commands(FolderOf(relative), {command});
}

void UploadConnection::Store(std::string_view relative, const FrameFileParts& parts) {
    Sweep(relative);
    if (m_settings.mode == UploadMode::Straight) {
        Transfer(relative, relative, parts);
        return;
    }
    const std::string temp = TemporaryOf(relative);
    // The rename rides on the upload's own request; RenameInto comes in only when it was refused.
    if (!Transfer(relative, temp, parts, RenameCommands(relative, temp, m_overwrite)))
        RenameInto(relative, temp);
}

void UploadConnection::Stage(std::string_view relative, const FrameFileParts& parts) {
    Discard();
    Sweep(relative);
    // Noted before the transfer, so that if it throws, a later Discard still knows the temporary
    // name to remove.
    m_staged.assign(relative);
    if (m_settings.mode == UploadMode::Straight) {
        // Nothing is sent yet, and an iovec only points at its bytes: they must stay in place
        // until Publish.
        m_stagedParts = parts;
        return;
    }
    m_stagedTemp = TemporaryOf(relative);
    Transfer(relative, m_stagedTemp, parts);
}

void UploadConnection::Publish() {
    if (m_staged.empty()) return;
    // Taken out before sending, so a failure leaves nothing staged and a second Publish does
    // nothing. A moved-from string may still hold text, hence the clear.
    const std::string relative = std::move(m_staged);
    const std::string temp = std::move(m_stagedTemp);
    m_staged.clear();
    m_stagedTemp.clear();
    if (m_settings.mode == UploadMode::Straight)
        Transfer(relative, relative, m_stagedParts);
    else
        RenameInto(relative, temp);
}

void UploadConnection::Discard() {
    if (m_staged.empty()) return;
    const std::string temp = std::move(m_stagedTemp);
    m_staged.clear();
    m_stagedTemp.clear();
    if (!temp.empty()) RemoveQuietly(temp);
}

void UploadConnection::Sweep(std::string_view relative) {
    const std::string folder(FolderOf(relative));
    // Marked before the listing, so each folder is tried once per connection, even when the
    // listing fails.
    if (!m_swept.insert(folder).second) return;
    const std::string url = m_settings.target.CurlUrl(folder);
    m_listing.clear();
    curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(m_curl, CURLOPT_DIRLISTONLY, 1L);
    // vsftpd and others leave hidden names out of a plain NLST; not every server takes "-a".
    const bool ftp = m_settings.target.protocol != UploadProtocol::Sftp;
    if (ftp) curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, "NLST -a");
    UploadOutcome listed = Perform();
    if (ftp) {
        curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, nullptr);
        if (listed.code != CURLE_OK) {
            m_listing.clear();
            listed = Perform();
        }
    }
    curl_easy_setopt(m_curl, CURLOPT_DIRLISTONLY, 0L);
    if (listed.code != CURLE_OK) return;  // a folder not there yet has nothing to sweep
    std::vector<std::string> commands;
    for (const std::string& name : LeftoverNames(m_listing, m_settings.token)) {
        const std::string entry = folder + name;
        commands.push_back(m_settings.target.protocol == UploadProtocol::Sftp
                               ? "*rm " + SftpQuoted(m_settings.target.ServerPath(entry))
                               : "*DELE " + name);
    }
    // One request for all; the stars keep one refused removal from stopping the rest.
    if (!commands.empty()) (void)Commands(folder, commands);
}
