/*
 * Takes in new export settings, passes their sound choices to the preview player and starts a
 * fresh size estimate on a pool thread. Estimates may overlap; a generation counter lets only the
 * newest one reach the state.
 */
#include "Features/VideoEditor/Models/AudioTrackGains.h"
#include "Features/VideoEditor/VideoEditorSizeEstimate.h"
#include "Features/VideoEditor/VideoEditorState.h"

#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrentRun>
#include <sys/stat.h>

// The export choices, the preview sound that follows them and the size estimate.

void VideoEditorState::updateExportSettings(const ExportSettings& settings) {
    // Compared before the assignment below, which would make both sides equal.
    const bool changed = settings != m_exportSettings;
    m_exportSettings = settings;
    Q_EMIT exportSettingsChanged();
    syncPlayerAudioWithExportSettings();
    if (changed)
        evaluateUnsavedChanges();
    recalculateEstimatedFileSize();
}

void VideoEditorState::syncPlayerAudioWithExportSettings() {
    const bool muted = m_exportSettings.audioMode == AudioExportMode::mute;
    if (m_isMuted != muted) {
        m_isMuted = muted;
        Q_EMIT isMutedChanged();
        evaluateUnsavedChanges();
    }
    m_player->setMuted(muted);
    // The player stays at full volume, so loudness is set by the track gains alone.
    m_player->setVolume(1.0f);
    m_player->setAudioTrackGains(
        AudioTrackGains::make(int(m_audioTrackRoles.size()), m_exportSettings, m_audioTrackRoles));
}

void VideoEditorState::recalculateEstimatedFileSize() {
    VideoEditorSizeEstimate::Inputs inputs{std::nullopt,
                                           isGIF(),
                                           m_timeline.duration(),
                                           m_timeline.trimmedDuration(),
                                           m_naturalSize,
                                           m_exportSettings,
                                           !m_backgroundStyle.isNone(),
                                           m_backgroundPadding,
                                           int(m_audioTrackRoles.size()),
                                           m_timeline.effectiveOutputDuration()};
    const QString path = m_sourceURL.toLocalFile();
    const quint64 generation = ++m_estimateGeneration;
    auto* watcher = new QFutureWatcher<qint64>(this);
    // Connected before setFuture, so a quick result cannot finish unnoticed.
    connect(watcher, &QFutureWatcher<qint64>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A later request supersedes this one, whichever finishes first.
        if (generation != m_estimateGeneration)
            return;
        m_estimatedFileSize = watcher->result();
        Q_EMIT estimatedFileSizeChanged();
    });
    // Inputs and path are captured by value, so the worker touches no member of the state while
    // the main thread goes on changing it.
    watcher->setFuture(QtConcurrent::run([inputs, path]() mutable -> qint64 {
        struct stat facts {};
        // A missing path, a folder or a device leaves the size unset, and the estimate is then 0.
        if (::stat(QFile::encodeName(path).constData(), &facts) == 0 && S_ISREG(facts.st_mode))
            inputs.sourceFileSize = qint64(facts.st_size);
        return VideoEditorSizeEstimate::estimate(inputs);
    }));
}
