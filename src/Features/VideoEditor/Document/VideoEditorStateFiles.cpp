/*
 * Answers questions about the edited file from m_sourceURL, and renames or reveals it. Resolution
 * and aspect ratio come from the held m_naturalSize instead. A rename replaces both URLs, so later
 * reads follow the new location.
 */
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Platform/FileManager/FileManager.h"

#include <QFileInfo>

// The edited file's facts, its rename and its reveal; each read asks the file system afresh.

QString VideoEditorState::filename() const {
    return QFileInfo(m_sourceURL.toLocalFile()).fileName();
}

QString VideoEditorState::fileExtension() const {
    // Only the part after the last dot counts, in lower case: "clip.final.MP4" gives "mp4".
    return QFileInfo(m_sourceURL.toLocalFile()).suffix().toLower();
}

QString VideoEditorState::resolutionString() const {
    return VideoEditorFileInfo::resolutionString(m_naturalSize);
}

QString VideoEditorState::aspectRatioString() const {
    return VideoEditorFileInfo::aspectRatioString(m_naturalSize);
}

QString VideoEditorState::fileSizeString() const {
    return VideoEditorFileInfo::fileSizeString(m_sourceURL.toLocalFile());
}

std::optional<QDateTime> VideoEditorState::fileCreationDate() const {
    return VideoEditorFileInfo::fileCreationDate(m_sourceURL.toLocalFile());
}

std::optional<QDateTime> VideoEditorState::fileModificationDate() const {
    return VideoEditorFileInfo::fileModificationDate(m_sourceURL.toLocalFile());
}

std::expected<void, VideoEditorFileInfo::RenameError> VideoEditorState::renameFile(const QString& newName) {
    const auto renamed =
        VideoEditorFileInfo::renameFile(m_sourceURL, m_originalURL, newName, m_deps.moveMetadataAssociation);
    // On failure both URLs keep their old values and the error goes to the caller.
    if (!renamed)
        return std::unexpected(renamed.error());
    // Compared before the assignment, and signalled only after both URLs are set, so a listener
    // never sees a new source beside an old original.
    const bool moved = m_sourceURL != renamed->sourceURL;
    m_sourceURL = renamed->sourceURL;
    m_originalURL = renamed->originalURL;
    if (moved)
        Q_EMIT sourceURLChanged();
    return {};
}

bool VideoEditorState::openInFileManager() const {
    return FileManager::shared().revealItem(m_sourceURL.toLocalFile());
}
