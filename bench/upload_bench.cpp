// Uploads against curl: the same 3,600 JPEG frames (an hour at one a second, written once by the
// program into a local tree) stored on the same local vsftpd by `curl -T` in one process (one
// connection, reused), by the program's upload on one connection and on four. Paired rounds in
// an order that alternates; and the program itself, encoding the hour as it uploads it; each case into a fresh folder on the server, removed after it. The
// figures: medians of frames per second, and medians of the ratios paired within a round, with
// the load beside them. Needs root (vsftpd's anonymous writes), vsftpd and curl.
//
// upload_bench [ROUNDS] [MODE]   (MODE: straight, the default, as curl stores, or rename)

#include <QGuiApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>

#include "command_line.h"
#include "upload_connection.h"
#include "upload_servers.h"

namespace {

struct Frame {
    std::string path;  // below the tree's root
    QByteArray bytes;
};

std::vector<Frame> ReadTree(const QString& root) {
    std::vector<Frame> frames;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        frames.push_back({QDir(root).relativeFilePath(path).toStdString(), file.readAll()});
    }
    std::sort(frames.begin(), frames.end(),
              [](const Frame& a, const Frame& b) { return a.path < b.path; });
    return frames;
}

QString Load() {
    QProcess uptime;
    uptime.start(QStringLiteral("uptime"), {});
    uptime.waitForFinished();
    return QString::fromLocal8Bit(uptime.readAllStandardOutput()).trimmed();
}

// curl -T for each file, in one process: a config file of url/upload-file pairs.
double WithCurl(const UploadServer& server, const QString& tree, const std::vector<Frame>& frames,
                const QString& folder) {
    QFile config(QDir::temp().filePath(QStringLiteral("upload_bench_curl.conf")));
    if (!config.open(QIODevice::WriteOnly)) return 0;
    const UploadSettings s = server.Settings();
    for (const Frame& frame : frames) {
        const std::string url = s.target.CurlUrl(folder.toStdString() + frame.path);
        config.write("url = \"" + QByteArray::fromStdString(url) + "\"\n");
        config.write("upload-file = \"" + (tree + u'/' + QString::fromStdString(frame.path)).toUtf8() + "\"\n");
    }
    config.close();
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("--ftp-create-dirs"), QStringLiteral("--user"),
                QString::fromStdString(s.login), QStringLiteral("-K"), config.fileName()});
    curl.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (curl.exitCode() != 0) std::fprintf(stderr, "curl: %s\n", curl.readAllStandardError().constData());
    return seconds;
}

// The program's upload connections, each taking every `connections`th minute of the hour, as
// the run's writers take spans.
double WithUpload(UploadSettings settings, const std::vector<Frame>& frames, const QString& folder,
                  int connections) {
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            UploadConnection connection(settings);
            for (std::size_t i = 0; i < frames.size(); ++i) {
                if (int(i / 60) % connections != c) continue;
                const Frame& frame = frames[i];
                const FrameFileParts parts{iovec{const_cast<char*>(frame.bytes.constData()), std::size_t(frame.bytes.size())},
                                           iovec{nullptr, 0}};
                connection.Store(folder.toStdString() + frame.path, parts);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    return double(timer.nsecsElapsed()) / 1e9;
}

double TotalBytes(const std::vector<Frame>& frames) {
    double bytes = 0;
    for (const Frame& frame : frames) bytes += double(frame.bytes.size());
    return bytes;
}

// The program itself, in process: the same hour encoded and uploaded on one connection.
double WithProgram(const UploadServer& server, const QString& folder, bool rename) {
    const std::string login = server.Settings().login;
    qputenv(kUploadLoginVariable, QByteArray::fromStdString(login));
    QElapsedTimer timer;
    timer.start();
    const int status = RunCommandLine(
        {"dayframes", "--date", "2024-03-15", "--start", "10", "--end", "11", "--interval", "1",
         "--format", "jpeg", "-y", rename ? "--upload-mode=rename" : "--upload-mode=straight",
         "--upload=" + (server.Url() + folder).toStdString()},
        SystemCommandLineContext());
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    qunsetenv(kUploadLoginVariable);
    if (status != 0) std::fprintf(stderr, "upload_bench: the program's upload ended %d\n", status);
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const bool rename = argc > 2 && std::string(argv[2]) == "rename";
    const std::unique_ptr<UploadServer> server = UploadServer::Vsftpd(false);
    if (!server->SkipReason().isEmpty()) {
        std::fprintf(stderr, "upload_bench: %s\n", qPrintable(server->SkipReason()));
        return 1;
    }
    QTemporaryDir local;
    const QString tree = local.filePath(QStringLiteral("tree"));
    QDir().mkpath(tree);
    const int status = RunCommandLine({"dayframes", "--date", "2024-03-15", "--start", "10",
                                       "--end", "11", "--interval", "1", "--format", "jpeg",
                                       "--output", tree.toStdString(), "-y"},
                                      SystemCommandLineContext());
    const std::vector<Frame> frames = ReadTree(tree);
    if (status != 0 || frames.size() != 3600) {
        std::fprintf(stderr, "upload_bench: the local run gave %zu frames\n", frames.size());
        return 1;
    }
    UploadSettings settings = server->Settings();
    settings.mode = rename ? UploadMode::Rename : UploadMode::Straight;
    std::map<std::string, std::vector<double>> seconds;
    std::vector<double> oneToCurl, fourToOne, programToCurl;
    for (int round = 0; round < rounds; ++round) {
        std::map<std::string, double> took;
        const std::vector<std::string> order = round % 2 == 0
                                                   ? std::vector<std::string>{"curl", "1", "4", "program"}
                                                   : std::vector<std::string>{"program", "4", "1", "curl"};
        for (const std::string& name : order) {
            const QString folder = QStringLiteral("r%1-%2/").arg(round).arg(QString::fromStdString(name));
            took[name] = name == "curl"      ? WithCurl(*server, tree, frames, folder)
                         : name == "program" ? WithProgram(*server, folder, rename)
                                             : WithUpload(settings, frames, folder, std::stoi(name));
            QDir(server->Root() + u'/' + folder).removeRecursively();
            seconds[name].push_back(took[name]);
        }
        oneToCurl.push_back(took["curl"] / took["1"]);
        fourToOne.push_back(took["1"] / took["4"]);
        programToCurl.push_back(took["curl"] / took["program"]);
        std::printf("round %d: curl %.3f s, 1 connection %.3f s, 4 connections %.3f s, the "
                    "program %.3f s  (%s)\n",
                    round + 1, took["curl"], took["1"], took["4"], took["program"], qPrintable(Load()));
    }
    std::printf("%s mode, %zu frames of %.0f KB on average\n", rename ? "rename" : "straight",
                frames.size(), TotalBytes(frames) / 1024.0 / double(frames.size()));
    for (const auto& [name, values] : seconds)
        std::printf("  %-4s %.0f frames/s (median of %d)\n", name.c_str(), 3600.0 / Median(values), rounds);
    std::printf("  1 connection / curl: %.2f; 4 connections / 1: %.2f; the program (encoding "
                "too) / curl: %.2f (medians of paired ratios)\n",
                Median(oneToCurl), Median(fourToOne), Median(programToCurl));
    std::printf("  load: %s\n", qPrintable(Load()));
    return 0;
}
