/*
 * Holds the manifest's descriptor from the first check until the run is certain. The constructor
 * opens the file without touching its contents, and Keep empties it and wraps it in a stream.
 * Destroyed before Keep succeeds, the object removes a file it created and leaves an older one as
 * it was.
 */
#include "manifest_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli_text.h"
#include "failure.h"
#include "output_folder.h"

ManifestFile::ManifestFile(const std::string& path, FILE* standardOutput)
    : m_path(path), m_standard(path == "-") {
    if (m_standard) {
        m_stream = standardOutput;
        return;
    }
    // Made here only when missing, so that a refused run can take back what it made.
    m_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    m_made = m_fd >= 0;
    // No O_TRUNC: an earlier manifest must survive a run that is then declined.
    if (m_fd < 0 && errno == EEXIST) m_fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (m_fd < 0) {
        throw OutputRefused{Cli::tr("cannot use '%1' for '--manifest': %2")
                                .arg(PathText(path), SystemErrorText(errno))};
    }
}

ManifestFile::~ManifestFile() {
    if (m_standard) return;
    // The stream owns m_fd after fdopen, so fclose closes both; closing m_fd too would be a double
    // close.
    if (m_stream != nullptr) {
        std::fclose(m_stream);
        return;
    }
    if (m_made) unlink(m_path.c_str());
    close(m_fd);
}

FILE* ManifestFile::Keep() {
    if (m_standard || m_stream != nullptr) return m_stream;
    struct stat info;
    // Only a regular file is emptied; ftruncate fails on a pipe or terminal.
    const bool plain = fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode);
    if ((plain && ftruncate(m_fd, 0) != 0) || (m_stream = fdopen(m_fd, "w")) == nullptr) {
        const int error = errno;
        throw Failure(Cli::tr("cannot write the manifest '%1'").arg(Name()),
                      Name() + QStringLiteral(": ") + SystemErrorText(error));
    }
    m_made = false;
    return m_stream;
}

QString ManifestFile::Name() const {
    return m_standard ? Cli::tr("standard output") : PathText(m_path);
}
