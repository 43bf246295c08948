/*
 * Turns the export settings into player sound, a size estimate and the job handed to the exporter.
 * A settings change updates the sound and then requests an estimate, which startSizeEstimate()
 * computes on a background thread from copied values. A shared generation counter ties these
 * together: each request raises it, running work compares its own number with it, and only the
 * newest result is shown. exportJob() gathers the full description of an export, and
 * exportPictureSize() fills just the part needed for the picture's size.
 */
#include "Features/VideoEditor/Document/VideoEditorSizeEstimate.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Models/AudioTrackGains.h"
#include "Features/VideoEditor/Services/GIFResizer.h"
#include "Platform/Foundation/BackgroundPool.h"
#include "Platform/Foundation/WhenFinished.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QFileInfo>
#include <algorithm>

// The export choices, the preview sound that follows them, the size estimate and the export's job.

namespace {

// The cast drops fractions instead of rounding, so 1919.6 by 1080 reads "1919x1080".
QString pixelSizeText(QSizeF size) {
    return QStringLiteral("%1x%2").arg(int(size.width())).arg(int(size.height()));
}

} // namespace

void VideoEditorState::updateExportSettings(const ExportSettings& settings) {
    // The comparison has to come before the assignment, or it would always find the two equal.
    // Equal settings still emit the signal, sync the player and restart the estimate; only the
    // check for unsaved changes is skipped.
    const bool changed = settings != m_exportSettings;
    m_exportSettings = settings;
    Q_EMIT exportSettingsChanged();
    syncPlayerAudioWithExportSettings();
    if (changed)
        evaluateUnsavedChanges();
    recalculateEstimatedFileSize();
}

void VideoEditorState::syncPlayerAudioWithExportSettings() {
    // Mute follows the audio mode here, so m_isMuted is overwritten by whatever the settings say.
    const bool muted = m_exportSettings.audioMode == AudioExportMode::mute;
    if (m_isMuted != muted) {
        m_isMuted = muted;
        Q_EMIT isMutedChanged();
        evaluateUnsavedChanges();
    }
    // The player is set on every call, even when mute is unchanged, because the track gains may
    // differ. Volume stays at 1.0, leaving the levels to the gains.
    m_player->setMuted(muted);
    m_player->setVolume(1.0f);
    m_player->setAudioTrackGains(
        AudioTrackGains::make(int(m_audioTrackRoles.size()), m_exportSettings, m_audioTrackRoles));
}

void VideoEditorState::recalculateEstimatedFileSize() {
    // The estimate shown is of earlier choices from now on, and one under way stops at its next picture.
    ++*m_estimateGeneration;
    // The signal marks only the step from idle to estimating; further requests during that time
    // raise the counter without emitting again.
    if (!m_isEstimating) {
        m_isEstimating = true;
        Q_EMIT estimatedFileSizeChanged();
    }
    m_estimateRest.start();
}

void VideoEditorState::startSizeEstimate() {
    using namespace VideoEditorSizeEstimate;
    // While frames are being extracted the request is only noted in m_estimateAfterStrip.
    // m_isEstimating is not touched, so the estimate still counts as under way.
    if (m_isExtractingFrames) {
        m_estimateAfterStrip = true;
        return;
    }
    // Everything the background work needs is copied here, since its lambda does not capture this
    // and so never reads members that may change meanwhile.
    Inputs inputs{
        std::nullopt,  isGIF(),          m_timeline.duration(),         m_timeline.trimmedDuration(),
        m_naturalSize, m_exportSettings, int(m_audioTrackRoles.size()), m_timeline.effectiveOutputDuration()};
    const QUrl source = m_sourceURL;
    // A movie's picture is sampled at the chosen size and at its own, for the hint's baseline.
    std::optional<VideoEditorExporter::Job> chosen, whole;
    // Both jobs stay empty for a GIF, before the facts are loaded or at zero duration, and no
    // picture is then sampled. The second is made only if the chosen preset is not already the
    // original size.
    if (!inputs.isGIF && m_factsLoaded && m_timeline.duration().seconds().value_or(0) > 0) {
        chosen = samplingJob(*this);
        if (chosen->exportSettings.dimensionPreset != ExportDimensionPreset::original) {
            whole = chosen;
            whole->exportSettings.dimensionPreset = ExportDimensionPreset::original;
        }
    }
    const std::shared_ptr<std::atomic<quint64>> newest = m_estimateGeneration;
    // If the counter stands at 5, this run becomes 6. A settings change then makes it 7, so
    // wanted() turns false and the result of run 6 is not shown. The counter is held by shared
    // pointer, so the work can read it even after this object is gone.
    const quint64 generation = ++*newest;
    struct Result {
        qint64 estimate = 0, baseline = 0;
        std::shared_ptr<const GIFSizeSample> sample;
        std::shared_ptr<const SampledPictures> pictures;
    };
    QFuture<Result> estimating =
        BackgroundPool::run([inputs, source, newest, generation, chosen, whole, sample = m_gifSample,
                             pictures = m_pictureSamples]() mutable -> Result {
            const auto wanted = [&] { return newest->load() == generation && !estimatesStopped(); };
            const QFileInfo file(source.toLocalFile());
            // Without a regular file the size stays unset, and both the GIF and the picture
            // sampling below are skipped.
            if (file.isFile())
                inputs.sourceFileSize = file.size();
            if (inputs.isGIF && inputs.sourceFileSize && resizesGIF(inputs)) {
                // The frames sampled before serve while the file is the one they came from.
                if (!sample || sample->fileSize != file.size() ||
                    sample->modified != file.lastModified().toMSecsSinceEpoch()) {
                    auto taken = GIFResizer::sample(source, wanted);
                    sample = taken ? std::make_shared<const GIFSizeSample>(std::move(*taken)) : nullptr;
                }
                if (sample)
                    inputs.resizedGIFSize =
                        GIFResizer::estimateSize(*sample, inputs.settings.exportSize(inputs.naturalSize));
            }
            std::shared_ptr<const SampledPictures> kept;
            if (chosen && inputs.sourceFileSize) {
                // The shared samples are const and may be in use by another run, so this one adds
                // to its own copy. Both calls work on that same copy, which is then handed back
                // for later estimates.
                SampledPictures samples = pictures ? *pictures : SampledPictures{};
                inputs.picture = samplePicture(*chosen, samples, wanted);
                if (whole && inputs.picture)
                    inputs.wholePicture = samplePicture(*whole, samples, wanted);
                kept = std::make_shared<const SampledPictures>(std::move(samples));
            }
            return {estimate(inputs), baseline(inputs), sample, kept};
        });
    whenFinished(estimating, this, [this, generation](const Result& result) {
        // Samples are kept before the generation check, so the work of a superseded run can still
        // serve the next one. A null pointer leaves the earlier samples in place.
        if (result.sample)
            m_gifSample = result.sample;
        if (result.pictures)
            m_pictureSamples = result.pictures;
        // A later request supersedes this one, whichever finishes first.
        if (generation != m_estimateGeneration->load())
            return;
        m_estimatedFileSize = result.estimate;
        m_estimateBaseline = result.baseline;
        m_isEstimating = false;
        Q_EMIT estimatedFileSizeChanged();
    });
}

VideoEditorExporter::Job VideoEditorState::exportJob() const {
    using Job = VideoEditorExporter::Job;
    const VideoEditorState& state = *this;
    Job job;
    job.sourceURL = state.sourceURL();
    job.originalURL = state.originalURL();
    job.assetURL = state.assetURL().isEmpty() ? state.sourceURL() : state.assetURL();
    job.trimStart = state.trimStart();
    job.trimEnd = state.trimEnd();
    job.naturalSize = state.naturalSize();
    job.exportSettings = state.exportSettings();
    job.hasZooms =
        std::ranges::any_of(state.zoomSegments(), [](const ZoomSegment& z) { return z.isEnabled; });
    // A background style with padding 0 counts as no background. exportPictureSize() repeats this
    // rule and the one for enabled zooms, so a change to either must be made in both places.
    job.hasBackground = !state.backgroundStyle().isNone() && state.backgroundPadding() > 0;
    job.hasSpeed = state.timeline().hasSpeedSegments();
    // The speed map must be filled before outputZooms() below, which receives it along with the
    // trim and the output duration.
    if (job.hasSpeed)
        job.speedMap = state.timeline().speedTimeMap();
    const double trimStart = job.trimStart.seconds().value_or(0), trimEnd = job.trimEnd.seconds().value_or(0);
    auto moved = VideoEditorExporter::outputZooms(
        state.zoomSegments(), state.autoFocusPaths(), trimStart, trimEnd, job.speedMap,
        state.timeline().effectiveOutputDuration().seconds().value_or(0));
    job.zooms = std::move(moved.zooms);
    job.cameraPaths = std::move(moved.cameraPaths);
    job.zoomTransitionDuration = state.zoomTransitionDuration();
    job.backgroundStyle = state.backgroundStyle();
    job.backgroundPadding = state.backgroundPadding();
    job.backgroundCornerRadius = state.backgroundCornerRadius();
    job.audioTrackRoles = state.audioTrackRoles();
    if (const auto& metadata = state.recordingMetadata())
        job.captureFramesPerSecond = metadata->framesPerSecond;
    return job;
}

VideoEditorExporter::Job VideoEditorState::exportJobForSave() const {
    VideoEditorExporter::Job job = exportJob();
    // Cursor samples are normalised, so a path made for another capture size is used as it is. Said
    // once a save, not for each size estimate's sample.
    if (const auto& metadata = recordingMetadata(); metadata && !metadata->captureSize.isEmpty() &&
                                                    !job.naturalSize.isEmpty() &&
                                                    metadata->captureSize != job.naturalSize)
        logInfo(DiagnosticLogCategory::export_,
                QStringLiteral("Recording metadata was captured at another size"),
                LogContext{{QStringLiteral("captureSize"), pixelSizeText(metadata->captureSize)},
                           {QStringLiteral("videoSize"), pixelSizeText(job.naturalSize)}});
    return job;
}

QSize VideoEditorState::exportPictureSize() const {
    VideoEditorExporter::Job job;
    job.naturalSize = naturalSize();
    job.exportSettings = exportSettings();
    // For a GIF the flags and padding keep the defaults of Job, so edits do not affect its picture
    // size.
    if (!isGIF()) {
        job.hasZooms = std::ranges::any_of(zoomSegments(), [](const ZoomSegment& z) { return z.isEnabled; });
        job.hasBackground = !backgroundStyle().isNone() && backgroundPadding() > 0;
        job.hasSpeed = timeline().hasSpeedSegments();
        job.backgroundPadding = backgroundPadding();
    }
    return job.pictureSize();
}
