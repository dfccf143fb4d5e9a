#pragma once

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// The file systems a test of frame files runs on: the test folder's own (wherever TMPDIR is),
// and those mounted for the test.
inline const QStringList kScratchFileSystems{"tmp", "ext4", "xfs", "btrfs", "tmpfs"};

// A folder on a file system of one kind for a test's time: the test folder's own ("tmp"), a
// tmpfs, or a loop image of ext4, xfs or btrfs, made and mounted for it. Mounting takes root (as
// in CI) and the kind's mkfs; without them SkipReason() says why.
class ScratchFileSystem {
public:
    explicit ScratchFileSystem(const QString& kind, qint64 megabytes = 512) {
        if (!m_dir.isValid()) {
            m_reason = QStringLiteral("no test folder");
            return;
        }
        if (kind == "tmp") {
            m_path = m_dir.path();
            return;
        }
        if (geteuid() != 0) {
            m_reason = kind + QStringLiteral(": mounting needs root");
            return;
        }
        const QString mount = m_dir.filePath("mnt");
        QDir().mkpath(mount);
        QStringList arguments;
        if (kind == "tmpfs") {
            arguments = {"-t", "tmpfs", "-o", QStringLiteral("size=%1M").arg(megabytes), "tmpfs",
                         mount};
        } else {
            const QString mkfs = QStandardPaths::findExecutable(
                "mkfs." + kind, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
            const QString image = m_dir.filePath("image");
            QFile file(image);
            if (mkfs.isEmpty() || !file.open(QIODevice::WriteOnly) ||
                !file.resize(megabytes << 20)) {
                m_reason = kind + QStringLiteral(": no mkfs.") + kind;
                return;
            }
            file.close();
            const QString force = kind == "ext4" ? "-F" : "-f";
            if (Quietly(mkfs, {"-q", force, image}) != 0) {
                m_reason = kind + QStringLiteral(": mkfs failed");
                return;
            }
            arguments = {"-o", "loop", image, mount};
        }
        if (Quietly("mount", arguments) != 0) {
            m_reason = kind + QStringLiteral(": cannot be mounted here");
            return;
        }
        m_mount = mount;
        m_path = mount + "/tree";  // beside lost+found
        QDir().mkpath(m_path);
    }
    ~ScratchFileSystem() {
        if (!m_mount.isEmpty()) Quietly("umount", {m_mount});
    }
    ScratchFileSystem(const ScratchFileSystem&) = delete;
    ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

    // Empty when the folder is there.
    const QString& SkipReason() const { return m_reason; }
    const QString& Path() const { return m_path; }

private:
    static int Quietly(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }

    QTemporaryDir m_dir;
    QString m_mount;
    QString m_path;
    QString m_reason;
};
