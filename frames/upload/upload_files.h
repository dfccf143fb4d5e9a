#pragma once

#include <functional>

#include "frame_publication.h"
#include "upload_connection.h"

// One writer's publication on a server: its frames through one connection of its own, each
// stored whole (UploadConnection) before it is reported published. A frame's folders are made
// on the server when the writer first enters them (ahead, for a live camera), with the leftovers
// of other runs swept there. A live frame in Rename mode is stored under its temporary name
// before its stamp and renamed at it; in Straight mode its store starts at the stamp. The frames'
// file times stay the server's.
class UploadFiles : public FramePublication {
public:
    explicit UploadFiles(const UploadSettings& settings) : m_connection(settings) {}

    void OpenDateFolder(const std::string&) override {}
    void MakeFolders(const OutputNames& names) override;
    void MakeDateFolder(const std::string&) override {}
    // The folders are made together, by MakeFolders.
    bool MakeOneFolder(const OutputNames&) override { return false; }

    void WriteFrameFile(const OutputNames& names, const FrameFileParts& parts,
                        const FrameFileTag& tag) override;
    void OnPublished(std::function<void(std::uint64_t frame)> published) override {
        m_published = std::move(published);
    }
    void BeforeRename(std::function<bool(std::uint64_t frame)> ready) override {
        m_beforeRename = std::move(ready);
    }
    // Each frame is on the server when WriteFrameFile returns.
    void Flush() override {}

private:
    UploadConnection m_connection;
    std::function<void(std::uint64_t)> m_published;
    std::function<bool(std::uint64_t)> m_beforeRename;
};
