/*
 * Builds the editor document and runs the change tracking behind its edits. An edit takes facts()
 * before it changes anything and hands them to publish(), which compares them with the present
 * state and emits a signal for what differs. From there the camera paths, the unsaved flag and the
 * size estimate are brought up to date. The unsaved flag comes from m_saved, which is set at
 * construction, gets new trims when the media facts arrive and is replaced whole by markAsSaved().
 */
#include "Features/VideoEditor/Document/VideoEditorState.h"

#include "Features/VideoEditor/Document/VideoEditorSizeEstimate.h"
#include "Features/VideoEditor/Services/ZoomCalculator.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/Recording/RecordingMetadataStore.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

VideoEditorState::VideoEditorState(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {
    // Single shot, so one run of requests ends in one startSizeEstimate() rather than a repeating
    // one.
    m_estimateRest.setSingleShot(true);
    m_estimateRest.setInterval(estimateRestMs);
    connect(&m_estimateRest, &QTimer::timeout, this, &VideoEditorState::startSizeEstimate);
    const auto metadata = lookUpMetadata(m_deps);
    m_sourceURL = m_deps.url;
    m_originalURL = m_deps.originalURL.value_or(m_deps.url);
    m_assetURL = editorAssetURL(m_deps.url, metadata);
    // An audio source is recorded, yet editorAssetURL() fell back to the movie itself, so the
    // preview goes on without the separate tracks.
    if (metadata && metadata->audioSourceURL && m_assetURL == m_deps.url)
        logWarning(DiagnosticLogCategory::editor,
                   QStringLiteral("Recording audio source missing; previewing the movie"),
                   LogContext{{QStringLiteral("file"), QFileInfo(m_deps.url.toLocalFile()).fileName()}});
    m_player = m_deps.makePlayer(m_assetURL);
    // The playback holds on to the player, so the player must be made first.
    m_playback = std::make_unique<VideoEditorPlayback>(*m_player, m_playbackState, m_timeline);
    m_backgroundImages = std::make_unique<VideoEditorBackgroundImages>(
        m_deps.backgroundImages.value_or(VideoEditorBackgroundImages::standardDependencies()));

    const auto& transition = RecordingSettings::videoEditorZoomTransitionDuration;
    const std::optional<double> stored = m_deps.defaults ? transition.stored(*m_deps.defaults) : std::nullopt;
    // A stored infinity or NaN gives the default; a finite value out of range is clamped instead.
    setZoomTransitionDuration(stored && std::isfinite(*stored)
                                  ? ZoomCalculator::clampTransitionDuration(*stored)
                                  : transition.defaultValue);
    m_recordingMetadata = metadata;
    // Taken last, so that a new document starts equal to its saved state.
    m_saved = snapshot();
}

// The counter is held by a shared pointer, so a worker can still read it after this document is
// gone.
VideoEditorState::~VideoEditorState() {
    // A size estimate still sampling the movie stops at its next picture: nobody waits for it.
    ++*m_estimateGeneration;
}

std::optional<RecordingMetadata> VideoEditorState::lookUpMetadata(const Dependencies& deps) const {
    if (auto found = deps.loadRecordingMetadata(deps.url))
        return found;
    // The original is asked only when it is another file; otherwise the same lookup would run
    // twice.
    if (deps.originalURL && *deps.originalURL != deps.url)
        return deps.loadRecordingMetadata(*deps.originalURL);
    return std::nullopt;
}

QUrl VideoEditorState::editorAssetURL(const QUrl& url, const std::optional<RecordingMetadata>& metadata) {
    if (metadata && metadata->audioSourceURL && QFileInfo(metadata->audioSourceURL->toLocalFile()).isFile())
        return *metadata->audioSourceURL;
    return url;
}

bool VideoEditorState::isGIF() const {
    // Judged by the file's extension alone, in any case: "clip.GIF" counts, whatever the file
    // holds.
    return QFileInfo(m_sourceURL.path()).suffix().toLower() == QLatin1String("gif");
}

bool VideoEditorState::hasMouseTrackingData() const {
    return m_recordingMetadata && !m_recordingMetadata->mouseSamples.empty();
}

void VideoEditorState::setMediaFacts(MediaTime duration, QSizeF naturalSize,
                                     std::vector<VideoEditorAudioTrackRole> roles) {
    m_timeline.setDuration(duration);
    m_naturalSize = naturalSize;
    m_audioTrackRoles = std::move(roles);
    m_factsLoaded = true;
    // The new duration moved the trims, so the saved ones follow; otherwise loading a movie would
    // look like an edit. The other saved fields stay as they were.
    m_saved.trimStart = m_timeline.trimStart();
    m_saved.trimEnd = m_timeline.trimEnd();
    Q_EMIT durationChanged();
    Q_EMIT naturalSizeChanged();
    Q_EMIT trimStartChanged();
    Q_EMIT trimEndChanged();
    // Cleared for both kinds, so a GIF ends up with no paths while a movie gets new ones.
    m_paths.clear();
    if (!isGIF())
        rebuildAutoFocusPaths();
    Q_EMIT autoFocusPathsChanged();
    recalculateEstimatedFileSize();
}

VideoEditorSnapshot VideoEditorState::snapshot() const {
    // The values follow the field order of VideoEditorSnapshot. Padding, shadow and corner radius
    // are all doubles, so swapping two would still compile.
    return {m_timeline.trimStart(),    m_timeline.trimEnd(),        m_isMuted,
            m_timeline.zoomSegments(), m_timeline.speedSegments(),  m_backgroundStyle,
            m_backgroundPadding,       m_backgroundShadowIntensity, m_backgroundCornerRadius,
            m_exportSettings};
}

VideoEditorState::Facts VideoEditorState::facts() const {
    return {snapshot(), m_timeline.selectedZoomId(), m_timeline.selectedSpeedId(), m_history.canUndo(),
            m_history.canRedo()};
}

void VideoEditorState::publish(const Facts& before) {
    const Facts now = facts();
    const VideoEditorSnapshot &a = before.saved, &b = now.saved;
    const bool trims = a.trimStart != b.trimStart || a.trimEnd != b.trimEnd;
    const bool zooms = a.zoomSegments != b.zoomSegments;
    const bool speeds = a.speedSegments != b.speedSegments;
    const bool mute = a.isMuted != b.isMuted;
    const bool background = a.backgroundStyle != b.backgroundStyle ||
                            a.backgroundPadding != b.backgroundPadding ||
                            a.backgroundShadowIntensity != b.backgroundShadowIntensity ||
                            a.backgroundCornerRadius != b.backgroundCornerRadius;
    if (a.trimStart != b.trimStart)
        Q_EMIT trimStartChanged();
    if (a.trimEnd != b.trimEnd)
        Q_EMIT trimEndChanged();
    if (zooms) {
        Q_EMIT zoomSegmentsChanged();
        rebuildAutoFocusPaths();
        Q_EMIT autoFocusPathsChanged();
    }
    if (speeds)
        Q_EMIT speedSegmentsChanged();
    // A custom audio mode survives when the mute flag goes off: custom is not mute and the flag is
    // false, so the two already agree and the volumes are left alone.
    if (mute) {
        // Mute set through the document (a draft given back, its undo) is the export's audio choice
        // too, as the audio menu's is: the menu shows it and the export leaves the sound out.
        if ((m_exportSettings.audioMode == AudioExportMode::mute) != m_isMuted) {
            if (m_isMuted)
                m_exportSettings.muteAllAudioVolumes();
            else
                m_exportSettings.resetMutedAudioVolumesToDefault();
            m_exportSettings.audioMode = m_isMuted ? AudioExportMode::mute : AudioExportMode::keep;
            Q_EMIT exportSettingsChanged();
            syncPlayerAudioWithExportSettings();
        }
        m_player->setMuted(m_isMuted);
        Q_EMIT isMutedChanged();
    }
    // Only a new style reaches the canvas images, before backgroundChanged is emitted; a change of
    // padding, shadow or corners does not.
    if (a.backgroundStyle != b.backgroundStyle)
        m_backgroundImages->styleChanged(m_backgroundStyle);
    if (background)
        Q_EMIT backgroundChanged();
    if (before.selectedZoomId != now.selectedZoomId)
        Q_EMIT selectedZoomIdChanged();
    if (before.selectedSpeedId != now.selectedSpeedId)
        Q_EMIT selectedSpeedIdChanged();
    if (before.canUndo != now.canUndo || before.canRedo != now.canRedo)
        Q_EMIT undoStateChanged();
    // A change of selection or undo state alone leaves the unsaved flag as it is.
    if (trims || zooms || speeds || mute || background)
        evaluateUnsavedChanges();
    // Zooms change what each picture costs the encoder as much as the size does.
    if (trims || zooms || speeds || mute || background)
        recalculateEstimatedFileSize();
}

void VideoEditorState::rebuildAutoFocusPaths() {
    const double length = m_timeline.durationSeconds();
    // With no known length the limit is infinity, so no cursor sample is cut off before the facts
    // are loaded.
    m_paths.rebuild(m_timeline.zoomSegments(), m_recordingMetadata ? &*m_recordingMetadata : nullptr,
                    length > 0 ? length : std::numeric_limits<double>::infinity());
}

void VideoEditorState::evaluateUnsavedChanges() {
    VideoEditorSnapshot now = snapshot();
    // A movie without sound: mute and volumes change nothing of the export.
    if (m_factsLoaded && m_audioTrackRoles.empty()) {
        // The saved audio values are put into the copy, so they compare equal; the document keeps
        // its own. Before the facts are loaded an empty track list proves nothing, hence the check
        // above.
        now.isMuted = m_saved.isMuted;
        ExportSettings& e = now.exportSettings;
        e.audioMode = m_saved.exportSettings.audioMode;
        e.audioVolume = m_saved.exportSettings.audioVolume;
        e.systemAudioVolume = m_saved.exportSettings.systemAudioVolume;
        e.microphoneAudioVolume = m_saved.exportSettings.microphoneAudioVolume;
    }
    m_hasUnsavedChanges = now.differsFrom(m_saved, isGIF());
    Q_EMIT hasUnsavedChangesChanged();
}

void VideoEditorState::markAsSaved() {
    // Taken before the history is cleared, since afterwards it could not tell whether undo or redo
    // had been possible.
    const Facts before = facts();
    m_hasUnsavedChanges = false;
    Q_EMIT hasUnsavedChangesChanged();
    m_saved = snapshot();
    m_history.clear();
    if (before.canUndo || before.canRedo)
        Q_EMIT undoStateChanged();
    Q_EMIT markedAsSaved();
}

void VideoEditorState::setZoomTransitionDuration(double seconds) {
    const double clamped = ZoomCalculator::clampTransitionDuration(seconds);
    // A value within 0.0001 of its clamp is kept as given: 0.75005 stays, while 2.0 becomes 0.75.
    // NaN needs its own test because every comparison with it is false. The defaults get the
    // clamped value either way.
    const double stored = std::fabs(clamped - seconds) > 0.0001 || std::isnan(seconds) ? clamped : seconds;
    const bool changed = stored != m_zoomTransitionDuration;
    m_zoomTransitionDuration = stored;
    if (m_deps.defaults)
        RecordingSettings::videoEditorZoomTransitionDuration.write(*m_deps.defaults, clamped);
    if (changed) {
        Q_EMIT zoomTransitionDurationChanged();
        // The transition length matters to the estimate only through zooms, so without them no new
        // sample is asked for.
        if (!m_timeline.zoomSegments().empty())
            recalculateEstimatedFileSize();
    }
}
