/*
 * Runs real FTP, FTPS and SFTP servers on the loopback interface for upload tests, and lists file
 * trees by size and digest so that what arrived can be compared with what was sent. A factory
 * looks for its program, writes keys or configuration into the object's temporary folder, starts
 * the process, waits for it to be ready and only then fills in the settings a client connects
 * with. When a step fails the factory still returns an object, never null, with a reason in
 * SkipReason(), so a test reads that before Settings() or Url(). The folder lives as long as the
 * object, whose destructor first stops the process.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "upload_settings.h"

// One line per file, so that two trees compare as plain string lists: the three bytes "abc" at a/b
// give "a/b 3 bytes 900150983cd24fb0d6963f7d28e17f72".
inline QString Entry(const QString& path, const QByteArray& bytes) {
    return QStringLiteral("%1 %2 bytes %3")
        .arg(path)
        .arg(bytes.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
}

// Every file below `root` (a server's folder, or a local tree), hidden ones too, with its size and digest, sorted.
inline QStringList TreeOf(const QString& root) {
    QStringList tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // The path is relative to root, so a server's folder and a local tree give equal entries.
        // A file that cannot be opened is still listed, with "?" as its content and so a size of
        // 1.
        tree << Entry(QDir(root).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    // The directory iterator promises no order; without sorting, equal trees could compare as
    // different.
    tree.sort();
    return tree;
}

// Real servers for the upload tests, each on 127.0.0.1 at a port of its own, with a root in a
// temporary folder, stopped when the object goes: vsftpd (FTP and FTPS, anonymous writes into the
// root, as vsftpd allows them only to its own user), OpenSSH's sshd (SFTP, this user's new key,
// a new host key) and a pyftpdlib server that injects one fault. A server whose program is not
// installed, or that cannot run as this user, leaves a reason to skip with instead.
class UploadServer {
public:
    ~UploadServer() {
        // A polite SIGTERM gets five seconds, then a kill. The last wait collects the killed
        // process before the members, and with them the folder it works in, are destroyed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    const QString& SkipReason() const { return m_skip; }
    // Where the frames land on this machine: the target's folder.
    const QString& Root() const { return m_root; }
    // The settings a connection to it takes (its login, host key or certificate as it needs).
    UploadSettings Settings() const { return m_settings; }
    // What the server logged of its commands so far.
    QByteArray Log() const { return ReadFile(m_logPath) + ReadFile(m_dir.filePath(QStringLiteral("stderr"))); }
    // A home folder for the program: SFTP's key and known hosts in .ssh, the login in .netrc.
    QString Home() const { return m_dir.path() + QStringLiteral("/home"); }
    // --upload's URL (SFTP's with this user's name, which no netrc gives).
    QString Url() const {
        const UploadTarget& t = m_settings.target;
        const QString shown = t.Shown();
        // Only Sshd() sets a target user, so the FTP servers' URLs go out without a name and their
        // login has to come from elsewhere, such as .netrc.
        if (t.user.empty()) return shown;
        return shown.left(shown.indexOf(QLatin1String("//")) + 2) + QString::fromStdString(t.user) + u'@' +
               shown.mid(shown.indexOf(QLatin1String("//")) + 2);
    }
    // The login into Home()/.netrc, as a user keeps it.
    bool WriteNetrc() const {
        const std::string& login = m_settings.login;
        const std::size_t colon = login.find(':');
        // The login is "name:password", split at the first colon so that a password may hold more
        // of them. Without a colon there is nothing to store, which counts as success and leaves
        // no file.
        if (colon == std::string::npos) return true;
        QDir().mkpath(Home());
        const bool written = Write(Home() + QStringLiteral("/.netrc"),
                                   QStringLiteral("machine 127.0.0.1 login %1 password %2\n")
                                       .arg(QString::fromStdString(login.substr(0, colon)),
                                            QString::fromStdString(login.substr(colon + 1)))
                                       .toUtf8());
        // Only the owner may read the file, since it holds a password; a failed chmod is reported
        // like a failed write.
        return written && ::chmod(qPrintable(Home() + QStringLiteral("/.netrc")), 0600) == 0;
    }

    static std::unique_ptr<UploadServer> Vsftpd(bool tls);
    static std::unique_ptr<UploadServer> Sshd();
    // fault_ftp_server.py's FAULT N [ARG].
    static std::unique_ptr<UploadServer> Faulty(const QStringList& fault);

private:
    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // A port nothing listens on now; the server started on it is waited for.
    static int FreePort() {
        // The address is bound with port 0, which makes the kernel pick a free port, and
        // getsockname reads back which one. The socket is closed before returning so that the
        // server can bind the same number. The result is 0 when either call fails.
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(s);
        return port;
    }
    // Probes with a real connection that is closed at once, so the server sees a client that comes
    // and goes without a command before the test's own.
    static bool Listens(int port) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(port));
        const bool yes = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(s);
        return yes;
    }
    // Until the server listens on `port` (or has ended): whether it does.
    bool WaitListening(int port) {
        // Polls every 10 ms for up to 20 seconds. A port above 0 was chosen by the caller and is
        // probed by connecting; 0 means that the server picks its own and announces it in the file
        // "port" in the temporary folder.
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (m_process.state() == QProcess::NotRunning) break;
            if (port > 0 && Listens(port)) return true;
            if (port == 0 && QFileInfo::exists(m_dir.filePath(QStringLiteral("port")))) {
                // From here on m_port holds the server's own choice, which Target() later copies
                // into the settings.
                m_port = ReadFile(m_dir.filePath(QStringLiteral("port"))).toInt();
                return true;
            }
            QThread::msleep(10);
        }
        // The start of the server's own error output goes into the reason, so a skipped test shows
        // why, cut to 400 characters.
        m_skip = QStringLiteral("the server did not start: ") +
                 QString::fromLocal8Bit(ReadFile(m_dir.filePath(QStringLiteral("stderr")))).left(400);
        return false;
    }
    // The redirections and the child modifier take effect at launch, so they are set before
    // start(). On false, m_skip has been filled in by WaitListening() and the factories return
    // without calling Target().
    bool Start(const QString& program, const QStringList& arguments, int port) {
        // Into a file: a full pipe would stop the server.
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("stderr")));
        m_process.setStandardOutputFile(QProcess::nullDevice());
        // A test that aborts leaves no server behind.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(program, arguments);
        return WaitListening(port);
    }
    // Call after Start(), as the port may be known only then. The folder is the path as the client
    // sees it, which need not be the path of Root() on this machine.
    void Target(UploadProtocol protocol, const std::string& folder) {
        m_settings.target.protocol = protocol;
        m_settings.target.host = "127.0.0.1";
        m_settings.target.port = m_port;
        m_settings.target.folder = folder;
        m_settings.token = "00112233445566aa";
        m_settings.timeout = std::chrono::seconds(10);
        m_settings.pause = std::chrono::milliseconds(10);
    }

    // Declared before m_process, so it is destroyed after it: the folder is removed only once the
    // process object is gone.
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_skip;
    QString m_root;
    // Set by Vsftpd() alone; the other servers log to stderr, which Log() reads as well.
    QString m_logPath;
    int m_port = 0;
    UploadSettings m_settings;
};

inline std::unique_ptr<UploadServer> UploadServer::Vsftpd(bool tls) {
    auto server = std::make_unique<UploadServer>();
    const QString program = QStringLiteral("/usr/sbin/vsftpd");
    // The entry lies in storage that the next getpw call may overwrite, so it is used up below
    // before any other lookup.
    const passwd* ftp = ::getpwnam("ftp");
    if (!QFileInfo::exists(program)) {
        server->m_skip = QStringLiteral("vsftpd is not installed (tools/setup.sh installs it)");
        return server;
    }
    if (::geteuid() != 0 || ftp == nullptr) {
        server->m_skip = QStringLiteral("vsftpd's anonymous writes need root and its user 'ftp'");
        return server;
    }
    const QDir dir(server->m_dir.path());
    // Its root must not be writable by its user; the folder below it is the upload's.
    dir.mkpath(QStringLiteral("chroot/up"));
    // vsftpd wants an empty folder, not writable by the ftp user, to lock itself into when it
    // needs no file access.
    dir.mkpath(QStringLiteral("empty"));
    ::chmod(qPrintable(dir.filePath(QStringLiteral("chroot"))), 0755);
    // A failure here only records the reason; the check before Start() keeps the server from being
    // launched.
    if (::chown(qPrintable(dir.filePath(QStringLiteral("chroot/up"))), ftp->pw_uid, ftp->pw_gid) != 0)
        server->m_skip = QStringLiteral("cannot give the upload folder to 'ftp'");
    server->m_root = dir.filePath(QStringLiteral("chroot/up"));
    server->m_logPath = dir.filePath(QStringLiteral("log"));
    server->m_port = FreePort();
    // background=NO keeps vsftpd as the direct child of m_process, so that it can be stopped with
    // the object. log_ftp_protocol writes each command and reply into the log file for Log(), and
    // port_enable=NO leaves passive mode as the only way to open data connections.
    QString config = QStringLiteral(
        "listen=YES\nlisten_address=127.0.0.1\nlisten_port=%1\nbackground=NO\n"
        "anonymous_enable=YES\nanon_root=%2\nanon_upload_enable=YES\n"
        "anon_mkdir_write_enable=YES\nanon_other_write_enable=YES\nanon_umask=022\n"
        "write_enable=YES\nlocal_enable=NO\nsecure_chroot_dir=%3\nseccomp_sandbox=NO\n"
        "isolate=NO\nisolate_network=NO\npasv_enable=YES\npasv_address=127.0.0.1\n"
        "port_enable=NO\nlog_ftp_protocol=YES\nvsftpd_log_file=%4\nxferlog_enable=YES\n"
        "max_per_ip=0\nmax_clients=0\n")
                         .arg(server->m_port)
                         .arg(dir.filePath(QStringLiteral("chroot")), dir.filePath(QStringLiteral("empty")),
                              server->m_logPath);
    if (tls) {
        // The certificate is self-signed and its key is left unencrypted by -nodes, so the server
        // starts without asking for a passphrase.
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            server->m_skip = QStringLiteral("openssl could not make the test certificate");
            return server;
        }
        // The force lines make the server refuse logins and data in plain text, so an upload that
        // passes did use TLS. require_ssl_reuse=NO accepts data connections that do not resume the
        // control connection's session.
        config += QStringLiteral(
                      "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
                      "force_anon_data_ssl=YES\nrequire_ssl_reuse=NO\nstrict_ssl_read_eof=NO\nrsa_cert_file=%1\n"
                      "rsa_private_key_file=%2\n")
                      .arg(cert, key);
    }
    const QString configPath = dir.filePath(QStringLiteral("vsftpd.conf"));
    Write(configPath, config.toUtf8());
    if (!server->m_skip.isEmpty() || !server->Start(program, {configPath}, server->m_port))
        return server;
    // Clients are locked into chroot, so Root(), which is chroot/up on this machine, is /up/ to
    // them.
    server->Target(tls ? UploadProtocol::Ftps : UploadProtocol::Ftp, "/up/");
    server->m_settings.login = "anonymous:dayframes-test";
    return server;
}

inline std::unique_ptr<UploadServer> UploadServer::Sshd() {
    auto server = std::make_unique<UploadServer>();
    // sshd insists on being started by an absolute path, because it executes itself again for
    // connections.
    const QString program = QStringLiteral("/usr/sbin/sshd");
    const QString keygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
    if (!QFileInfo::exists(program) || keygen.isEmpty()) {
        server->m_skip = QStringLiteral("OpenSSH's sshd or ssh-keygen is not installed (tools/setup.sh "
                                        "installs them)");
        return server;
    }
    // Its privilege separation folder, which only a booted system's service makes.
    if (::geteuid() == 0) QDir().mkpath(QStringLiteral("/run/sshd"));
    const QDir dir(server->m_dir.path());
    dir.mkpath(QStringLiteral("root"));
    dir.mkpath(QStringLiteral("home/.ssh"));
    // Two key pairs: "host" identifies the server, and the other, under OpenSSH's default name in
    // Home()/.ssh, logs the client in. ssh-keygen writes a .pub file beside each, and both are
    // used below.
    for (const char* key : {"host", "home/.ssh/id_ed25519"}) {
        QProcess make;
        make.start(keygen, {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                            QStringLiteral("-N"), QString(), QStringLiteral("-f"),
                            dir.filePath(QLatin1String(key))});
        if (!make.waitForFinished(30000) || make.exitCode() != 0) {
            server->m_skip = QStringLiteral("ssh-keygen failed");
            return server;
        }
    }
    server->m_root = dir.filePath(QStringLiteral("root"));
    server->m_port = FreePort();
    // AuthorizedKeysFile names the client's public key itself, so no copy is needed. StrictModes
    // no skips the owner and mode checks on the temporary path, and internal-sftp needs no
    // separate server program.
    const QString config = QStringLiteral(
        "Port %1\nListenAddress 127.0.0.1\nHostKey %2\nAuthorizedKeysFile %3\n"
        "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\nPidFile none\n"
        "StrictModes no\nPermitRootLogin prohibit-password\nMaxStartups 100\nMaxSessions 100\n"
        "Subsystem sftp internal-sftp -l VERBOSE\nLogLevel VERBOSE\n")
                               .arg(server->m_port)
                               .arg(dir.filePath(QStringLiteral("host")),
                                    dir.filePath(QStringLiteral("home/.ssh/id_ed25519.pub")));
    const QString configPath = dir.filePath(QStringLiteral("sshd_config"));
    Write(configPath, config.toUtf8());
    // A .pub line is type, key and comment; known_hosts wants the first two after the host, so
    // "ssh-ed25519 AAAA me@pc" is cut to "ssh-ed25519 AAAA". The bracketed host with its port is
    // the form OpenSSH looks up for a port other than 22.
    const QByteArray hostKey = ReadFile(dir.filePath(QStringLiteral("host.pub"))).split(' ').mid(0, 2).join(' ');
    Write(dir.filePath(QStringLiteral("home/.ssh/known_hosts")),
          QStringLiteral("[127.0.0.1]:%1 ").arg(server->m_port).toUtf8() + hostKey + '\n');
    // -D keeps sshd in the foreground as the child of m_process, and -e sends its log to stderr,
    // where Log() finds it.
    if (!server->Start(program, {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), configPath},
                       server->m_port))
        return server;
    // Nothing confines the SFTP session to a folder, so the client is given the full path of
    // Root().
    server->Target(UploadProtocol::Sftp, server->m_root.toStdString() + '/');
    // The login is the user running the test, whose account sshd can serve without being root.
    const passwd* me = ::getpwuid(::geteuid());
    server->m_settings.target.user = me != nullptr ? me->pw_name : "root";
    server->m_settings.knownHostsFile = dir.filePath(QStringLiteral("home/.ssh/known_hosts")).toStdString();
    server->m_settings.privateKeyFile = dir.filePath(QStringLiteral("home/.ssh/id_ed25519")).toStdString();
    return server;
}

inline std::unique_ptr<UploadServer> UploadServer::Faulty(const QStringList& fault) {
    auto server = std::make_unique<UploadServer>();
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    // A file check would find only the interpreter; importing the module shows that this python
    // can load it.
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
        server->m_skip = QStringLiteral("python3-pyftpdlib is not installed (tools/setup.sh installs it)");
        return server;
    }
    const QDir dir(server->m_dir.path());
    dir.mkpath(QStringLiteral("root"));
    server->m_root = dir.filePath(QStringLiteral("root"));
    // The macro must be a string literal from the build, as it is joined to the file name at
    // compile time.
    const QString script = QStringLiteral(DAYFRAMES_TEST_SUPPORT "/fault_ftp_server.py");
    // The script takes its arguments by position: served folder, port file, login name, password,
    // then the words of the fault.
    QStringList arguments{script, server->m_root, dir.filePath(QStringLiteral("port")),
                          QStringLiteral("camera"), QStringLiteral("s3cr3t-pw")};
    arguments += fault;
    // Port 0 makes WaitListening() wait for the port file named in the arguments.
    if (!server->Start(python, arguments, 0)) return server;
    server->Target(UploadProtocol::Ftp, "/");
    // Must match the name and password handed to the script above, or the login is refused.
    server->m_settings.login = "camera:s3cr3t-pw";
    return server;
}
