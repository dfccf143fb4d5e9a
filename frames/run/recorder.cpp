#include "recorder.h"

Recorder::Recorder(Manifest* manifest, const std::string& root, FrameFiles& files)
    : m_manifest(manifest), m_files(files), m_rootLength(root.size()) {
    if (m_manifest)
        files.OnPublished([manifest](std::uint64_t frame) { manifest->Published(frame); });
}
