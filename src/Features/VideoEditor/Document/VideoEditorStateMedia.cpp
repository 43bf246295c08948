/*
 * Fills the editor's document with what its media file tells: picture size, length, frame time and
 * audio tracks, and later the strip of thumbnails. loadMetadata takes the recording metadata
 * first, then follows one of two paths, for a GIF or for a movie; the movie's facts set the
 * timeline and the roles of its audio tracks. extractFrames needs a positive timeline length, so
 * it has work only after such facts are in place. Both coroutines test a QPointer to the document
 * after their wait, before touching any member.
 */
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Services/GIFResizer.h"
#include "Features/VideoEditor/Services/VideoFrameStrip.h"
#include "Features/VideoEditor/Services/VideoMediaFacts.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoroFuture>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrentRun>
#include <algorithm>
#include <cstdio>
#include <utility>

// Loading the facts of the edited file: read on a worker, put into the document on the main
// thread. The document may close while a read runs; its result is then dropped.

QCoro::Task<> VideoEditorState::loadMetadata() {
    QPointer<VideoEditorState> self(this);
    // Must come before the audio roles are worked out below, as they are derived from
    // m_recordingMetadata too.
    loadRecordingMetadata();
    if (isGIF()) {
        // A copy, so the worker reads no member of the document from its thread.
        const QUrl url = m_sourceURL;
        // Named, not a temporary of the co_await expression: GCC 12 destroys those twice.
        auto reading = QtConcurrent::run([url] { return GIFResizer::metadata(url); });
        const auto gif = co_await reading;
        if (!self)
            co_return;
        if (gif) {
            assign(m_naturalSize, gif->size(), &VideoEditorState::naturalSizeChanged);
            setGifFacts(gif->frameCount, gif->duration);
            logInfo(DiagnosticLogCategory::editor, QStringLiteral("GIF metadata loaded"),
                    VideoMediaLoading::gifMetadataContext(*gif));
        } else {
            // Not readable as an animation: its picture's size, if it has one.
            QImageReader reader(url.toLocalFile());
            // Asks for the size without decoding the picture; an invalid answer leaves the natural
            // size as it was.
            const QSize size = reader.size();
            if (size.isValid())
                assign(m_naturalSize, QSizeF(size), &VideoEditorState::naturalSizeChanged);
        }
        co_return;
    }

    auto loading = VideoMediaFacts::load(m_assetURL.toLocalFile());
    auto facts = co_await loading;
    if (!self)
        co_return;
    if (!facts) {
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::editor,
            DiagnosticError(QStringLiteral("MediaError"), facts.error().code, facts.error().message),
            QStringLiteral("Failed to load video metadata"));
        std::fprintf(stdout, "Failed to load video metadata: %s\n",
                     qPrintable(facts.error().localizedDescription()));
        std::fflush(stdout);
        co_return;
    }
    m_mediaFrameSeconds = facts->frameSeconds;
    auto roles = VideoMediaLoading::audioTrackRoles(facts->audioTrackIDs, m_recordingMetadata);
    // Taken now, since both branches below move the roles away and the closing log entry still
    // needs their identifiers.
    const QStringList roleIDs = VideoMediaLoading::roleIDs(roles);
    // A file with sound only has no picture size, so the one held so far stays.
    const QSizeF size = facts->hasVideoTrack ? facts->naturalSize : m_naturalSize;
    if (facts->durationSeconds) {
        setMediaFacts(MediaTime::fromSeconds(*facts->durationSeconds, MediaTime::frameTimescale), size,
                      std::move(roles));
        // A second load takes the whole movie again: what was unsaved is judged anew.
        if (m_hasUnsavedChanges)
            evaluateUnsavedChanges();
    } else {
        // No usable length: no trims are set, the rest is taken.
        assign(m_naturalSize, size, &VideoEditorState::naturalSizeChanged);
        m_audioTrackRoles = std::move(roles);
        m_factsLoaded = true;
        recalculateEstimatedFileSize();
    }
    logInfo(DiagnosticLogCategory::editor, QStringLiteral("Video metadata loaded"),
            VideoMediaLoading::videoMetadataContext(facts->durationSeconds.value_or(0), m_naturalSize,
                                                    int(facts->audioTrackIDs.size()), roleIDs));
}

// The recording's own rate goes before the file's frame time, and 1/30 s serves when neither is
// positive. The result stays within 1/240 s to 1 s: a rate of 50 gives 0.02 s, a rate of 1000
// gives 1/240 s.
double VideoEditorState::frameDurationSeconds() const {
    double seconds = 1.0 / 30;
    if (m_recordingMetadata && m_recordingMetadata->framesPerSecond > 0)
        seconds = 1.0 / m_recordingMetadata->framesPerSecond;
    else if (m_mediaFrameSeconds > 0)
        seconds = m_mediaFrameSeconds;
    return std::clamp(seconds, 1.0 / 240, 1.0);
}

void VideoEditorState::loadRecordingMetadata() {
    if (isGIF()) {
        m_recordingMetadata.reset();
        m_paths.clear();
        Q_EMIT autoFocusPathsChanged();
        return;
    }
    // The lookup gets the document's present URLs on a copy; m_deps itself stays as it is.
    Dependencies current = m_deps;
    current.url = m_sourceURL;
    current.originalURL = m_originalURL;
    m_recordingMetadata = lookUpMetadata(current);
    rebuildAutoFocusPaths();
    Q_EMIT autoFocusPathsChanged();
}

QCoro::Task<> VideoEditorState::extractFrames() {
    // Negated, so that a length that is not a number is turned away too.
    if (isGIF() || !(m_timeline.durationSeconds() > 0))
        co_return;
    QPointer<VideoEditorState> self(this);
    assign(m_isExtractingFrames, true, &VideoEditorState::isExtractingFramesChanged);
    MediaFrameReader* reader = m_deps.frameReader ? m_deps.frameReader : &MediaFrameReader::shared();
    auto extracting = VideoFrameStrip::extract(m_sourceURL.toLocalFile(), m_naturalSize,
                                               m_timeline.durationSeconds(), reader);
    auto strip = co_await extracting;
    if (!self)
        co_return;
    m_frameThumbnails = std::move(strip.frames);
    Q_EMIT frameThumbnailsChanged();
    assign(m_isExtractingFrames, false, &VideoEditorState::isExtractingFramesChanged);
    // Reads and clears the request in one step, so an estimate put off until the strip was done
    // starts once.
    if (std::exchange(m_estimateAfterStrip, false))
        startSizeEstimate();
}
