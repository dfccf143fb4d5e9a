/*
 * Ties the manifest to the publication, which reports each published frame by its number.
 */
#include "recorder.h"

Recorder::Recorder(Manifest* manifest, const std::string& root, FramePublication& files)
    : m_manifest(manifest), m_files(files), m_rootLength(root.size()) {
    if (m_manifest)
        files.OnPublished([manifest](std::uint64_t frame) { manifest->Published(frame); });
}
