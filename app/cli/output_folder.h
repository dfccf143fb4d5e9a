#pragma once

#include <QString>
#include <string>
#include <vector>

// An --output that cannot be used (a file, a dangling link, a folder it cannot write, a place
// where it cannot be made): "cannot use '<path>' for '--output': <reason>".
struct OutputRefused {
    QString text;
};

// The --output folder, its bytes as given, made when missing before anything is asked; the
// folders made for it are removed again unless the run goes ahead. Throws OutputRefused.
class OutputFolder {
public:
    explicit OutputFolder(const std::string& path);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Keeps the folders made for the run.
    void Keep() { m_made.clear(); }
    std::string Root() const { return m_path + '/'; }  // absolute

private:
    void Make(const std::string& typed);

    std::string m_path;
    std::vector<std::string> m_made;
};
