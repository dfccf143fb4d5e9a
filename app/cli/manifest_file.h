#pragma once

#include <QString>
#include <cstdio>
#include <string>

// The --manifest file, opened before anything is asked, so that one that cannot be written
// refuses the run as a usage error (OutputRefused); a file made for it is removed again unless
// the run goes ahead. "-" is standard output.
class ManifestFile {
public:
    ManifestFile(const std::string& path, FILE* standardOutput);
    ~ManifestFile();
    ManifestFile(const ManifestFile&) = delete;
    ManifestFile& operator=(const ManifestFile&) = delete;

    // The stream for the run's rows, emptied of an earlier run's. Throws a Failure.
    FILE* Keep();
    bool IsStandardOutput() const { return m_standard; }
    // As a failure names it.
    QString Name() const;

private:
    std::string m_path;
    bool m_standard = false;
    int m_fd = -1;
    bool m_made = false;
    FILE* m_stream = nullptr;
};
