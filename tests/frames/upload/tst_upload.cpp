#include <sys/inotify.h>

#include <QDirIterator>
#include <QRandomGenerator>
#include <QtTest>

#include "temporary_names.h"
#include "upload_commands.h"
#include "upload_connection.h"
#include "upload_servers.h"

namespace {

// A frame's bytes as two parts (a header and the rest), as the writers hand them over.
struct Frame {
    std::string path;
    QByteArray bytes;
    FrameFileParts Parts() const {
        const std::size_t head = std::min<std::size_t>(54, std::size_t(bytes.size()));
        return {iovec{const_cast<char*>(bytes.constData()), head},
                iovec{const_cast<char*>(bytes.constData()) + head, std::size_t(bytes.size()) - head}};
    }
};

// Frames over three folders of two levels, of sizes from a few bytes to a few hundred KB.
std::vector<Frame> Frames(int count, quint32 seed) {
    QRandomGenerator random(seed);
    std::vector<Frame> frames;
    for (int i = 0; i < count; ++i) {
        Frame frame;
        frame.path = QStringLiteral("240315/2403151%1/2403151%1%2.jpg")
                         .arg(i % 3)
                         .arg(i, 4, 10, QLatin1Char('0'))
                         .toStdString();
        frame.bytes.resize(qsizetype(random.bounded(60, 300000)));
        for (char& c : frame.bytes) c = char(random.generate());
        frames.push_back(std::move(frame));
    }
    return frames;
}

QStringList Expected(const std::vector<Frame>& frames, std::size_t count) {
    QStringList tree;
    for (std::size_t i = 0; i < count && i < frames.size(); ++i)
        tree << Entry(QString::fromStdString(frames[i].path), frames[i].bytes);
    tree.sort();
    return tree;
}

std::unique_ptr<UploadServer> ServerOf(const QString& kind) {
    if (kind == QLatin1String("ftp")) return UploadServer::Vsftpd(false);
    if (kind == QLatin1String("ftps")) return UploadServer::Vsftpd(true);
    if (kind == QLatin1String("sftp")) return UploadServer::Sshd();
    return UploadServer::Faulty(kind.split(u' '));
}

}  // namespace

class tst_Upload : public QObject {
    Q_OBJECT

private slots:
    void temporaryNames();
    void urls_data();
    void urls();
    void storesWholeFrames_data();
    void storesWholeFrames();
    void faults_data();
    void faults();
};

void tst_Upload::temporaryNames() {
    const std::string mine = "00112233445566aa";
    const std::string other = "ffeeddccbbaa9988";
    const std::string listing = TemporaryName("240315100000.jpg", mine) + "\r\n" +
                                TemporaryName("240315100001.jpg", other) + "\r\n" +
                                "240315100002.jpg\n.hidden.part\n" + "/up/a/" +
                                TemporaryName("x y.png", other) + "\n";
    QCOMPARE(LeftoverNames(listing, mine),
             (std::vector<std::string>{TemporaryName("240315100001.jpg", other),
                                       TemporaryName("x y.png", other)}));
    QCOMPARE(SftpQuoted("/a b/\"c\\"), std::string("\"/a b/\\\"c\\\\\""));
}

// --upload's URL: the protocol, the port by default, the user, the folder; a password refused
// without being repeated.
void tst_Upload::urls_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");  // or the refusal
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("curl");  // the URL libcurl gets for "a b/c.jpg"
    QTest::newRow("ftp") << "ftp://cam.example/up" << "ftp://cam.example:21/up/" << ""
                         << "ftp://cam.example:21/up/a%20b/c.jpg";
    QTest::newRow("ftps, explicit on the FTP port") << "ftps://h:2121/" << "ftps://h:2121/" << ""
                                                    << "ftp://h:2121/a%20b/c.jpg";
    QTest::newRow("sftp with a user") << "sftp://cam@h/srv/cam/" << "sftp://h:22/srv/cam/" << "cam"
                                      << "sftp://cam@h:22/srv/cam/a%20b/c.jpg";
    QTest::newRow("no folder") << "ftp://[::1]:2121" << "ftp://[::1]:2121/" << ""
                               << "ftp://[::1]:2121/a%20b/c.jpg";
    QTest::newRow("a password") << "ftp://cam:s3cr3t@h/"
                                << "--upload: a password in the URL would show in the process "
                                   "list: put it in ~/.netrc or DAYFRAMES_UPLOAD_LOGIN"
                                << "" << "";
    QTest::newRow("http") << "http://h/" << "--upload: 'http' is not ftp, ftps or sftp" << "" << "";
}

void tst_Upload::urls() {
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QFETCH(QString, user);
    QFETCH(QString, curl);
    try {
        const UploadTarget target = ParseUploadUrl(url);
        QCOMPARE(target.Shown(), shown);
        QCOMPARE(QString::fromStdString(target.user), user);
        QCOMPARE(QString::fromStdString(target.CurlUrl("a b/c.jpg")), curl);
    } catch (const Failure& failure) {
        QCOMPARE(failure.Text(), shown);
    }
}

// Every protocol in both modes against a real server: a first run and a rerun over it give each
// frame's bytes exactly at its name, nothing else left (another run's leftover swept), and in
// Rename mode the server never stores under a final name.
void tst_Upload::storesWholeFrames_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("ftp rename") << "ftp" << true << false;
    QTest::newRow("ftp straight") << "ftp" << false << false;
    QTest::newRow("ftp rename, a connection a frame") << "ftp" << true << true;
    QTest::newRow("ftps rename") << "ftps" << true << false;
    QTest::newRow("ftps straight") << "ftps" << false << false;
    QTest::newRow("sftp rename") << "sftp" << true << false;
    QTest::newRow("sftp straight") << "sftp" << false << false;
}

void tst_Upload::storesWholeFrames() {
    QFETCH(QString, server);
    QFETCH(bool, rename);
    QFETCH(bool, reconnect);
    const std::unique_ptr<UploadServer> up = ServerOf(server);
    if (!up->SkipReason().isEmpty()) QSKIP(qPrintable(up->SkipReason()));
    UploadSettings settings = up->Settings();
    settings.mode = rename ? UploadMode::Rename : UploadMode::Straight;
    settings.reconnect = reconnect;
    settings.insecure = server == QLatin1String("ftps");  // its certificate is self-signed

    // A killed run's temporary file, in a folder the run enters.
    QDir(up->Root()).mkpath(QStringLiteral("240315/24031511"));
    const QString leftover = QStringLiteral("240315/24031511/.240315110001.jpg.ffeeddccbbaa9988.part");
    QVERIFY(QFile(up->Root() + u'/' + leftover).open(QIODevice::WriteOnly));
    // vsftpd writes as its own user.
    if (server.startsWith(QLatin1String("ftp")))
        for (const QString& path : {QStringLiteral("240315"), QStringLiteral("240315/24031511"), leftover})
            QVERIFY(::chown(qPrintable(up->Root() + u'/' + path), ::getpwnam("ftp")->pw_uid, 0) == 0);

    // A first run, and a rerun over it watched in its folders: in Rename mode a final name is
    // never written (it appears by a rename, or OpenSSH's link), in Straight mode it is.
    const std::vector<Frame> first = Frames(12, 1);
    const std::vector<Frame> again = Frames(12, 2);
    const int watcher = inotify_init1(IN_NONBLOCK);
    QVERIFY(watcher >= 0);
    for (const std::vector<Frame>* run : {&first, &again}) {
        if (run == &again)
            for (const char* hour : {"24031510", "24031511", "24031512"})
                QVERIFY(inotify_add_watch(watcher, qPrintable(up->Root() + QStringLiteral("/240315/") + QLatin1String(hour)),
                                          IN_CREATE | IN_MODIFY | IN_MOVED_TO) >= 0);
        try {
            UploadConnection connection(settings);
            connection.Check();
            for (const Frame& frame : *run) connection.Store(frame.path, frame.Parts());
        } catch (const Failure& failure) {
            QFAIL(failure.what());
        }
        QCOMPARE(TreeOf(up->Root()), Expected(*run, run->size()));
    }
    QMap<QString, std::uint32_t> seen;  // each final name's events
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t n; (n = ::read(watcher, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && event->name[0] != '.') seen[QString::fromUtf8(event->name)] |= event->mask;
            at += sizeof(inotify_event) + event->len;
        }
    ::close(watcher);
    QCOMPARE(seen.size(), qsizetype(again.size()));
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        QVERIFY2(rename ? !(it.value() & IN_MODIFY) : (it.value() & IN_MODIFY) && !(it.value() & IN_MOVED_TO),
                 qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(it.value(), 0, 16)));
}

// Faults against a server that injects them (and the real servers' refusals): the failure and
// its words, how many frames the server holds whole, and no temporary name or partial frame at a
// final name left behind.
void tst_Upload::faults_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("insecure");
    QTest::addColumn<int>("whole");        // frames whole on the server at the end
    QTest::addColumn<QString>("message");  // in the failure, when it fails
    QTest::addColumn<bool>("noRoom");

    QTest::newRow("login refused") << "refuse-login 0" << 3 << false << 0
                                   << "the server refused the login (the server said \"530" << false;
    QTest::newRow("unreachable") << "unreachable" << 3 << false << 0 << "cannot be reached" << false;
    QTest::newRow("dropped at a frame's first byte, once") << "drop 2 1" << 4 << false << 4 << "" << false;
    QTest::newRow("dropped in a frame's middle, once") << "drop 2 30" << 4 << false << 4 << "" << false;
    QTest::newRow("dropped after a frame's last byte, once") << "drop 2 end" << 4 << false << 4 << "" << false;
    QTest::newRow("dropped every time") << "drop-always 3 30" << 4 << false << 2
                                        << "240315/24031512/240315120002.jpg to ftp://127.0.0.1:"
                                        << false;
    QTest::newRow("552 after 2 frames") << "no-room 2" << 4 << false << 2
                                        << "no room for it (quota or disk full) (the server said \"552" << true;
    QTest::newRow("550 on one folder") << "deny 0 24031511" << 4 << false << 1
                                       << "240315/24031511/240315110001.jpg to ftp://127.0.0.1:"
                                       << false;
    QTest::newRow("stalls at the first frame") << "stall 0" << 3 << false << 0 << "the server stalled" << false;
    QTest::newRow("self-signed certificate refused") << "ftps" << 2 << false << 0 << "not trusted" << false;
    QTest::newRow("self-signed certificate taken when told") << "ftps" << 2 << true << 2 << "" << false;
    QTest::newRow("unknown host key refused") << "sftp unknown" << 2 << false << 0 << "not trusted" << false;
}

void tst_Upload::faults() {
    QFETCH(QString, server);
    QFETCH(int, frames);
    QFETCH(bool, insecure);
    QFETCH(int, whole);
    QFETCH(QString, message);
    QFETCH(bool, noRoom);
    const bool unreachable = server == QLatin1String("unreachable");
    const std::unique_ptr<UploadServer> up =
        ServerOf(unreachable ? QStringLiteral("none 0") : server == QLatin1String("sftp unknown") ? QStringLiteral("sftp") : server);
    if (!up->SkipReason().isEmpty()) QSKIP(qPrintable(up->SkipReason()));
    UploadSettings settings = up->Settings();
    settings.insecure = insecure;
    // Only a server that stalls is waited for until the timeout.
    if (server.startsWith(QLatin1String("stall"))) settings.timeout = std::chrono::seconds(2);
    if (unreachable) settings.target.port = 1;  // nothing listens there
    if (server == QLatin1String("sftp unknown")) settings.knownHostsFile = up->Home().toStdString() + "/none";
    std::vector<std::chrono::milliseconds> pauses;
    settings.sleep = [&](std::chrono::milliseconds pause) { pauses.push_back(pause); };

    const std::vector<Frame> all = Frames(frames, 3);
    QString failure;
    bool failedForRoom = false;
    try {
        UploadConnection connection(settings);
        connection.Check();
        for (const Frame& frame : all) connection.Store(frame.path, frame.Parts());
    } catch (const Failure& caught) {
        failure = caught.Text();
        failedForRoom = caught.NoRoom();
    }
    QVERIFY2(message.isEmpty() ? failure.isEmpty() : failure.contains(message), qPrintable(failure));
    QVERIFY2(!failure.contains(QLatin1String("s3cr3t")) && !failure.contains(QLatin1String("dayframes-test")),
             qPrintable(failure));
    QCOMPARE(failedForRoom, noRoom);
    if (server.startsWith(QLatin1String("drop "))) QCOMPARE(pauses.size(), std::size_t(1));
    if (server.startsWith(QLatin1String("drop-always"))) {
        QCOMPARE(pauses, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(10), std::chrono::milliseconds(20), std::chrono::milliseconds(40)}));
        QVERIFY2(failure.contains(QLatin1String("lost part-way")), qPrintable(failure));
    }
    // What the server holds: the first `whole` frames, whole, and nothing else.
    QCOMPARE(TreeOf(up->Root()), Expected(all, std::size_t(whole)));
}

QTEST_GUILESS_MAIN(tst_Upload)
#include "tst_upload.moc"
