#include <QProcess>
#include <QtTest>

#include "upload_servers.h"

// The program uploading to real servers, as a user runs it: its own process, its login from a
// .netrc in its home, its messages and exit statuses, the manifest against what the server holds.
namespace {

struct Ran {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Ran RunProgram(const QStringList& arguments, const QString& home) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.remove(QLatin1String(kUploadLoginVariable));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(DAYFRAMES_BINARY), arguments);
    program.closeWriteChannel();
    if (!program.waitForFinished(240000)) program.kill();
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            program.readAllStandardOutput(), program.readAllStandardError()};
}

// The manifest's rows of written frames: their paths.
QStringList WrittenRows(const QString& manifest) {
    QFile file(manifest);
    QStringList paths;
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("no manifest")};
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');  // CSV's CRLF
        if (fields.size() == 4 && fields[3] == "written") paths << QString::fromUtf8(fields[0]);
    }
    paths.sort();
    return paths;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Paths(const QStringList& tree) {
    QStringList paths;
    for (const QString& entry : tree) paths << entry.section(u' ', 0, 0);
    return paths;
}

std::unique_ptr<UploadServer> ServerOf(const QString& kind) {
    if (kind == QLatin1String("ftp")) return UploadServer::Vsftpd(false);
    if (kind == QLatin1String("ftps")) return UploadServer::Vsftpd(true);
    if (kind == QLatin1String("sftp")) return UploadServer::Sshd();
    return UploadServer::Faulty(kind.split(u' '));
}

const QStringList kHour = {QStringLiteral("--date"), QStringLiteral("2024-03-15"),
                           QStringLiteral("--start"), QStringLiteral("10"),
                           QStringLiteral("--end"), QStringLiteral("11"),
                           QStringLiteral("--format"), QStringLiteral("jpeg"), QStringLiteral("-y")};

}  // namespace

class tst_UploadRun : public QObject {
    Q_OBJECT

private slots:
    void framesAsTheLocalTree_data();
    void framesAsTheLocalTree();
    void faults_data();
    void faults();

private:
    QTemporaryDir m_dir;
    QMap<QString, QStringList> m_local;  // the local trees, by their --names
};

// Every protocol and both modes: the server holds exactly the local run's files, byte for byte,
// at the same names, the manifest lists them, a rerun replaces them whole, and the login shows
// nowhere but in the server's own login lines.
void tst_UploadRun::framesAsTheLocalTree_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("connections");  // vsftpd's logins a run makes, the check's too
    QTest::newRow("ftp rename") << "ftp" << QStringList{} << 2;
    QTest::newRow("ftp straight, 4 connections")
        << "ftp" << QStringList{"--upload-mode=straight", "--upload-connections=4"} << 5;
    QTest::newRow("ftps rename") << "ftps" << QStringList{"--upload-insecure"} << 2;
    QTest::newRow("ftps straight, a names pattern")
        << "ftps" << QStringList{"--upload-insecure", "--upload-mode=straight", "--names", "cam/%Y/%m%d/%H%M/%S"} << 2;
    QTest::newRow("sftp rename, 2 connections") << "sftp" << QStringList{"--upload-connections=2"} << 0;
    QTest::newRow("sftp straight") << "sftp" << QStringList{"--upload-mode=straight"} << 0;
    QTest::newRow("ftp straight, a connection a frame")
        << "ftp" << QStringList{"--upload-mode=straight", "--upload-reconnect"}
        << 1 + 240 + 1;  // and the hour folder's sweep
}

void tst_UploadRun::framesAsTheLocalTree() {
    QFETCH(QString, server);
    QFETCH(QStringList, options);
    QFETCH(int, connections);
    const std::unique_ptr<UploadServer> up = ServerOf(server);
    if (!up->SkipReason().isEmpty()) QSKIP(qPrintable(up->SkipReason()));
    QVERIFY(up->WriteNetrc());
    QStringList run = kHour + QStringList{QStringLiteral("--interval"), QStringLiteral("15")};
    const QStringList names = options.contains(QStringLiteral("--names"))
                                  ? options.mid(options.indexOf(QStringLiteral("--names")), 2)
                                  : QStringList{};
    // The same run into a local tree, once for each layout.
    const QString key = names.join(u' ');
    if (!m_local.contains(key)) {
        const QString local = m_dir.filePath(QStringLiteral("local%1").arg(m_local.size()));
        QVERIFY(QDir().mkpath(local));
        const Ran here = RunProgram(run + names + QStringList{QStringLiteral("--output"), local}, up->Home());
        QVERIFY2(here.status == 0, here.err.constData());
        m_local[key] = TreeOf(local);
    }
    const QStringList expected = m_local[key];
    QCOMPARE(expected.size(), 240);

    const QString manifest = m_dir.filePath(QTest::currentDataTag() + QStringLiteral(".csv"));
    run += options + QStringList{QStringLiteral("--upload=") + up->Url(), QStringLiteral("--manifest"), manifest};
    for (int pass = 0; pass < 2; ++pass) {  // a run, and a rerun over it
        const qsizetype sessions = up->Log().count("OK LOGIN: Client");
        const Ran there = RunProgram(run, up->Home());
        QVERIFY2(there.status == 0, there.err.constData());
        if (connections > 0) QCOMPARE(up->Log().count("OK LOGIN: Client") - sessions, connections);
        QCOMPARE(TreeOf(up->Root()), expected);
        QCOMPARE(WrittenRows(manifest), Paths(expected));
        const std::string secret = up->Settings().login.substr(up->Settings().login.find(':') + 1);
        if (!secret.empty()) {
            QVERIFY(!there.err.contains(secret.c_str()) && !there.out.contains(secret.c_str()));
            QVERIFY(!Contents(manifest).contains(secret.c_str()));
            for (const QByteArray& line : up->Log().split('\n'))
                QVERIFY2(!line.contains(secret.c_str()) || line.contains("LOGIN"), line.constData());
        }
    }
}

// Faults against a server that injects them: the exit status, the message naming the frame (or
// the server) and the cause, the manifest equal to what the server holds whole, no temporary
// name left.
void tst_UploadRun::faults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("whole");
    // Without --yes and no terminal to ask on, only a check before the question fails with 1.
    QTest::newRow("login refused, before the question")
        << "refuse-login 0" << 1 << "the server refused the login (the server said \"530 Login refused by the test.\")" << 0;
    QTest::newRow("552 after 5 frames") << "no-room 5" << 3
                                        << "240315/24031510/240315100115.jpg to ftp://127.0.0.1:" << 5;
    QTest::newRow("dropped in every try of the 4th frame")
        << "drop-always 4 100" << 1 << "240315/24031510/240315100045.jpg to ftp://127.0.0.1:" << 3;
    QTest::newRow("dropped once, retried") << "drop 4 end" << 0 << "" << 480;
    QTest::newRow("550 on the second hour") << "deny 0 24031511" << 1
                                            << "240315/24031511/240315110000.jpg to ftp://127.0.0.1:" << 240;
}

void tst_UploadRun::faults() {
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(int, whole);
    const std::unique_ptr<UploadServer> up = ServerOf(fault);
    if (!up->SkipReason().isEmpty()) QSKIP(qPrintable(up->SkipReason()));
    QVERIFY(up->WriteNetrc());
    const QString manifest = m_dir.filePath(QTest::currentDataTag() + QStringLiteral(".csv"));
    QStringList run = kHour + QStringList{QStringLiteral("--interval"), QStringLiteral("15"),
                                          QStringLiteral("--end"), QStringLiteral("12"),
                                          QStringLiteral("--upload=") + up->Url(),
                                          QStringLiteral("--manifest"), manifest};
    if (fault.startsWith(QLatin1String("refuse"))) run.removeAll(QStringLiteral("-y"));
    const Ran ran = RunProgram(run, up->Home());
    QCOMPARE(ran.status, status);
    QVERIFY2(message.isEmpty() ? !ran.err.contains("failed") : QString::fromUtf8(ran.err).contains(message),
             ran.err.constData());
    QVERIFY(!ran.err.contains("s3cr3t"));
    const QStringList held = TreeOf(up->Root());
    QCOMPARE(held.size(), whole);
    for (const QString& entry : held) QVERIFY2(!entry.startsWith(u'.') && !entry.contains(QLatin1String("/.")), qPrintable(entry));
    if (whole > 0) QCOMPARE(WrittenRows(manifest), Paths(held));
}

QTEST_GUILESS_MAIN(tst_UploadRun)
#include "tst_upload_run.moc"
