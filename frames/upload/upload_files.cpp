/*
 * Passes each frame to the connection, in one step or, when a readiness callback is set, staged
 * first and published after it agrees.
 */
#include "upload_files.h"

void UploadFiles::MakeFolders(const OutputNames& names) {
    // Listing the frame's folder makes each missing level, one MKD each.
    m_connection.Sweep(names.Relative());
}

void UploadFiles::WriteFrameFile(const OutputNames& names, const FrameFileParts& parts,
                                 const FrameFileTag& tag) {
    const std::string_view relative = names.Relative();
    if (m_beforeRename) {
        m_connection.Stage(relative, parts);
        // A refused frame is discarded and never reported through m_published.
        if (!m_beforeRename(tag.frame)) {
            m_connection.Discard();
            return;
        }
        m_connection.Publish();
    } else {
        m_connection.Store(relative, parts);
    }
    if (m_published) m_published(tag.frame);
}
