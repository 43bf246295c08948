// The live stream, the frames a commit takes and the refresh that grows the tall image.
#include "ScrollingCaptureAsync.h"
#include "ScrollingCaptureCoordinatorChrome.h"
#include "ScrollingCaptureFrameSource.h"
#include "ScrollingCaptureRefreshLoop.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QCoroFuture>
#include <QPromise>
#include <cmath>

namespace {

// Takes a start time in seconds on the scrollingCaptureUptime clock and returns whole milliseconds
// since then: a start 0.25 s ago gives 250. The value has to come from that same clock.
qint64 elapsedMs(double since) {
    return scrollingCaptureRound((scrollingCaptureUptime() - since) * 1000);
}

// Writes "none" for an absent value, so that a log line can tell a missing sequence number or age
// from a real 0.
QString optionalText(std::optional<qint64> value) {
    return value ? QString::number(*value) : QStringLiteral("none");
}

// The switch has no default, so a new kind needs its own case here; without one its log entry
// would carry the null string returned at the end.
QString outcomeName(const ScrollingCaptureStitchOutcome& outcome) {
    using K = ScrollingCaptureStitchOutcome::Kind;
    switch (outcome.kind) {
    case K::appended:
        return QStringLiteral("appended");
    case K::initialized:
        return QStringLiteral("initialized");
    case K::ignoredNoMovement:
        return QStringLiteral("ignored-no-movement");
    case K::ignoredAlignmentFailed:
        return QStringLiteral("ignored-alignment-failed");
    case K::reachedHeightLimit:
        return QStringLiteral("reached-height-limit");
    }
    return {};
}

// Tentative and unsafe results carry their reason after the colon. A confirmed one leaves the
// switch and shares the last return, which also answers for a value outside the enumeration.
QString safetyName(const ScrollingCaptureStitchSafety& safety) {
    switch (safety.kind) {
    case ScrollingCaptureStitchSafety::Kind::tentative:
        return QStringLiteral("tentative:") + safety.reason;
    case ScrollingCaptureStitchSafety::Kind::unsafe:
        return QStringLiteral("unsafe:") + safety.reason;
    case ScrollingCaptureStitchSafety::Kind::confirmed:
        break;
    }
    return QStringLiteral("confirmed");
}

// These strings go to the log only. The capture logic in refreshPreview compares the enum itself,
// so renaming one here changes no behaviour.
QString mergeDirectionName(ScrollingCaptureMergeDirection d) {
    switch (d) {
    case ScrollingCaptureMergeDirection::appendFromBottom:
        return QStringLiteral("append-from-bottom");
    case ScrollingCaptureMergeDirection::appendFromTop:
        return QStringLiteral("append-from-top");
    case ScrollingCaptureMergeDirection::unresolved:
        break;
    }
    return QStringLiteral("unresolved");
}

QString alignmentPathName(ScrollingCaptureAlignmentPath path) {
    switch (path) {
    case ScrollingCaptureAlignmentPath::initialFrame:
        return QStringLiteral("initial-frame");
    case ScrollingCaptureAlignmentPath::fastGuided:
        return QStringLiteral("fast-guided");
    case ScrollingCaptureAlignmentPath::guidedVision:
        return QStringLiteral("guided-vision");
    case ScrollingCaptureAlignmentPath::recoveryVision:
        return QStringLiteral("recovery-vision");
    case ScrollingCaptureAlignmentPath::noMovement:
        return QStringLiteral("no-movement");
    case ScrollingCaptureAlignmentPath::duplicateBoundary:
        return QStringLiteral("duplicate-boundary");
    case ScrollingCaptureAlignmentPath::alignmentFailed:
        return QStringLiteral("alignment-failed");
    case ScrollingCaptureAlignmentPath::heightLimit:
        return QStringLiteral("height-limit");
    }
    return {};
}

} // namespace

// ---- Live stream ----

QCoro::Task<void> ScrollingCaptureCoordinator::startLivePreviewIfPossible() {
    // Runs only while capturing. The phase is tested before the wait for the context; after it,
    // the session generation stands in for this test, so a session replaced meanwhile gets no
    // stream.
    if (!m_model || m_model->phase() != ScrollingCapturePhase::capturing)
        co_return;
    QPointer<ScrollingCaptureCoordinator> self(this);
    // The generation is copied before the suspension. QPointer tells whether the coordinator still
    // exists, the number whether it still serves the same session; both are needed, since one
    // coordinator can outlive a session.
    const qint64 generation = m_sessionGeneration;
    auto ensuring = ensurePreparedCaptureContext();
    CaptureExpected<PreparedAreaCaptureContext> context = co_await ensuring;
    if (!self || generation != m_sessionGeneration)
        co_return;
    QString failure;
    // Preparation errors and a desktop without a stream backend end in the same fallback. The
    // context is tested first because the success path below dereferences it, and also the backend
    // and the configuration function.
    if (!context)
        failure = context.error().localizedDescription();
    else if (!m_deps.backend || !m_deps.streamConfiguration)
        failure = QStringLiteral("No live stream on this desktop");
    if (failure.isEmpty()) {
        // An existing source is kept and started again; stopLivePreviewIfNeeded is what destroys
        // it, so the next start after a stop builds a new one.
        if (!m_liveFrameSource)
            m_liveFrameSource = std::make_unique<ScrollingCaptureFrameSource>(*m_deps.backend, previewFPS);
        // Both callbacks hold the QPointer rather than a bare this, so a frame or failure
        // delivered after the coordinator is gone is dropped.
        m_liveFrameSource->start(
            *context, m_deps.streamConfiguration(*context),
            [self](ScrollingCaptureFrame frame) {
                if (self)
                    self->publishLivePreviewFrame(std::move(frame));
            },
            [self](const QString& message) {
                if (self)
                    self->handleLivePreviewFailure(message);
            });
        ++m_metrics.livePreviewStartAttempts;
        // From here captureFrameForCommit looks in the ring for its frames before it resorts to a
        // still.
        m_isUsingLivePreview = true;
        logDebug(QStringLiteral("live-stream-started"),
                 {{QStringLiteral("sourceRect"), QStringLiteral("%1x%2")
                                                     .arg(int(context->sourceRect.width()))
                                                     .arg(int(context->sourceRect.height()))},
                  {QStringLiteral("outputSize"),
                   QStringLiteral("%1x%2").arg(context->outputWidth).arg(context->outputHeight)},
                  {QStringLiteral("streamScale"), QString::number(context->scaleFactor, 'f', 2)},
                  {QStringLiteral("commitScale"), QString::number(m_captureScaleFactor, 'f', 2)},
                  {QStringLiteral("ringFrames"), QString::number(m_ring.frames().size())}});
        co_return;
    }
    // A failed start counts as an attempt too, so attempts minus failures gives the streams that
    // started. The fallback counter also grows in handleLivePreviewFailure, when a running stream
    // breaks off.
    ++m_metrics.livePreviewStartAttempts;
    ++m_metrics.livePreviewStartFailures;
    ++m_metrics.livePreviewFallbackActivations;
    // With the flag down, commits go on through settledStill; losing the stream does not end the
    // session.
    m_isUsingLivePreview = false;
    logDebug(QStringLiteral("live-stream-fallback"), {{QStringLiteral("error"), failure}});
    logWarning(DiagnosticLogCategory::capture,
               QStringLiteral("Scrolling capture live stream unavailable, using still captures"),
               LogContext{{QStringLiteral("error"), failure}});
}

// Can be called with no stream running. The source is stopped before it is destroyed and before
// the ring is emptied. Clearing the flag also ends a settledCommitStreamFrame wait at its next
// poll, and that commit then takes a still.
void ScrollingCaptureCoordinator::stopLivePreviewIfNeeded() {
    if (m_liveFrameSource) {
        m_liveFrameSource->stop();
        m_liveFrameSource.reset();
    }
    m_ring.reset();
    m_isUsingLivePreview = false;
}

void ScrollingCaptureCoordinator::publishLivePreviewFrame(ScrollingCaptureFrame frame) {
    // Frames can still arrive once the session has begun to finalize; they are dropped so that the
    // ring holds what was seen while capturing.
    if (!m_model || m_model->phase() != ScrollingCapturePhase::capturing)
        return;
    const double t0 = scrollingCaptureUptime();
    // The frame is moved into the ring, so everything below reads it through the returned
    // reference and not through the emptied parameter.
    const ScrollingCaptureFrame& stored = m_ring.append(std::move(frame));
    const qint64 publishMs = elapsedMs(t0);
    m_metrics.recordLivePreviewFramePublished(stored.capturedAt, publishMs);
    // Logs the first frame, then those whose number divides evenly by the interval, which keeps a
    // stream at full rate from flooding the log.
    if (stored.sequenceNumber == 1 || stored.sequenceNumber % liveFrameDebugSampleInterval == 0)
        logDebug(
            QStringLiteral("live-frame-sample"),
            {{QStringLiteral("sequence"), QString::number(stored.sequenceNumber)},
             {QStringLiteral("imageSize"), LogText::size(stored.image.size())},
             {QStringLiteral("ringFrames"), QString::number(m_ring.frames().size())},
             {QStringLiteral("lastCommittedSequence"), optionalText(m_ring.lastCommittedSequenceNumber())},
             {QStringLiteral("publishMs"), QString::number(publishMs)}});
    prepareCommitAhead(stored);
}

// The frames after a scroll of the user's are the ones its commit takes (the settled frame repeats
// the one before it): each is decoded and its shift estimated meanwhile, on the queue the commit's
// stitch runs on, so that the stitch finds that work done. One at a time, and none behind a
// commit's stitch, whose frame it would be.
void ScrollingCaptureCoordinator::prepareCommitAhead(const ScrollingCaptureFrame& frame) {
    // The work on the queue gets its own shared pointers to the stitcher and the busy flag, so it
    // can finish even if the session or the coordinator goes away first.
    const std::shared_ptr<ScrollingCaptureStitcher> stitcher = m_stitcher;
    // There is no stitcher before the first commit. Otherwise the frame must come after a scroll
    // that no commit has judged yet: with the last judged scroll at 9.0 and the newest at 10.0, a
    // frame from 10.05 qualifies and one from 9.95 does not.
    if (!stitcher || m_autoScrollRun || m_isStitchingCommit || !m_lastScrollEventTime ||
        *m_lastScrollEventTime <= m_lastJudgedScrollAt || frame.capturedAt <= *m_lastScrollEventTime)
        return;
    const std::shared_ptr<std::atomic<bool>> busy = m_preparingAhead;
    // exchange tests and claims the flag in one step. If it was already set, this frame is
    // skipped, not queued, so preparation can never pile up ahead of a commit's stitch.
    if (busy->exchange(true))
        return;
    m_processingQueue.async([stitcher, image = frame.image, busy] {
        // The destructor lowers the flag however the task ends, an exception included. Were it
        // left set, no later frame would be prepared.
        struct Done {
            std::shared_ptr<std::atomic<bool>> busy;
            ~Done() { busy->store(false); }
        } done{busy};
        stitcher->prepare(image);
    });
}

void ScrollingCaptureCoordinator::handleLivePreviewFailure(const QString& message) {
    ++m_metrics.livePreviewFailureCount;
    ++m_metrics.livePreviewFallbackActivations;
    logWarning(DiagnosticLogCategory::capture, QStringLiteral("Scrolling capture live stream stopped"),
               LogContext{{QStringLiteral("error"), message}});
    // Drops the ring together with the source, so later commits fall back to stills and no frame
    // from before the failure is picked.
    stopLivePreviewIfNeeded();
    // The scrolling seen so far may not have reached the tall image yet, so another commit is
    // asked for.
    m_needsRecoveryCommit = true;
}

// ---- Commit frames ----

std::optional<ScrollingCaptureFrame> ScrollingCaptureCoordinator::selectCommitStreamFrame() {
    if (m_autoScrollController.activeStep()) {
        // An automatic step commits the frame its settle wait chose, never one from before its clicks.
        if (m_settledAutoScrollFrame &&
            m_autoScrollController.isFrameEligible(m_settledAutoScrollFrame->capturedAt, m_sessionGeneration))
            return m_settledAutoScrollFrame;
        // Counts a rejection when the chosen frame was not eligible, or when the wait left neither
        // frame nor still. With only a still there is nothing to reject: the empty result sends
        // captureFrameForCommit on to that still.
        if (m_settledAutoScrollFrame || !m_settledAutoScrollStill) {
            m_autoScrollController.noteRejectedStaleFrame();
            ++m_metrics.autoScrollRejectedStaleFrameCount;
        }
        return std::nullopt;
    }
    // Before the first commit there is no number to compare with, so the newest frame will do.
    if (!m_ring.lastCommittedSequenceNumber())
        return m_ring.latest();
    return m_ring.latestFrame(m_ring.lastCommittedSequenceNumber());
}

// A frame grabbed while the page or a compositing manager is still repainting holds part of the
// old picture and part of the new, and would be stitched as it is: a commit waits for a frame that
// repeats the one before it, both grabbed after the scrolling it commits.
QCoro::Task<std::optional<ScrollingCaptureFrame>>
ScrollingCaptureCoordinator::settledCommitStreamFrame(double notBefore) {
    // An automatic step's own settle wait has chosen its frame already.
    if (m_autoScrollController.activeStep())
        co_return selectCommitStreamFrame();
    // Each pause below hands control back to the event loop, where the coordinator can be
    // destroyed or the session replaced. Both are checked again after the pause, before any member
    // is read.
    QPointer<ScrollingCaptureCoordinator> self(this);
    const qint64 g = m_sessionGeneration;
    // The deadline is fixed once, while the earliest allowed capture time is worked out anew each
    // round. Chrome hidden during the wait therefore uses up part of the same time and does not
    // extend it.
    const double deadline = scrollingCaptureUptime() + commitSettleTimeoutMs / 1000.0;
    while (true) {
        // A window of ours hidden again meanwhile rules out the frames from before.
        const double since = std::max(notBefore, m_chromeLeftRegionAt + chromeClearSeconds);
        // The ring is searched before the deadline is tested, so a frame already settled is
        // returned without any pause, and one last look takes place after the final pause.
        if (auto frame = m_ring.latestSettledFrame(m_ring.lastCommittedSequenceNumber(), since))
            co_return frame;
        if (scrollingCaptureUptime() >= deadline)
            break;
        auto pause = scrollingCaptureSleep(commitSettlePollMs);
        co_await pause;
        // An empty result is no error: if the coordinator is still there, captureFrameForCommit
        // goes on to a still, which also covers a stream that failed during the wait.
        if (!self || g != m_sessionGeneration || !m_model ||
            m_model->phase() != ScrollingCapturePhase::capturing || !m_isUsingLivePreview)
            co_return std::nullopt;
    }
    // The region never held still (a video, an animation): the newest frame, as it is.
    logDebug(QStringLiteral("commit-frame-unsettled"),
             {{QStringLiteral("ringFrames"), QString::number(m_ring.frames().size())},
              {QStringLiteral("lastCommittedSequence"), optionalText(m_ring.lastCommittedSequenceNumber())}});
    // Only the ring's branch of the selection normally applies here, because a commit of an
    // automatic step returned at the top without waiting.
    std::optional<ScrollingCaptureFrame> newest = selectCommitStreamFrame();
    if (newest && newest->capturedAt < m_chromeLeftRegionAt + chromeClearSeconds)
        co_return std::nullopt; // it may show a window of ours: a still then
    co_return newest;
}

// The same rule for stills: grabs until two in a row agree, the last one taken after a few tries.
QCoro::Task<CaptureExpected<std::optional<PreparedAreaCaptureResult>>>
ScrollingCaptureCoordinator::settledStill(PreparedAreaCaptureContext context) {
    // Takes the context by value, so the coroutine owns its copy across the waits, even if the
    // coordinator drops its prepared context meanwhile.
    QPointer<ScrollingCaptureCoordinator> self(this);
    std::optional<PreparedAreaCaptureResult> previous;
    for (int attempt = 0; attempt < stillSettleAttempts; ++attempt) {
        auto capturing = m_deps.capturePreparedArea(context);
        CaptureExpected<std::optional<PreparedAreaCaptureResult>> still = co_await capturing;
        // An error or an empty capture ends the tries at once and goes to the caller unchanged,
        // even when an earlier try gave a picture.
        if (!self || !still || !*still)
            co_return still;
        // Compares neighbours only. Stills A, B, B return the second B on the third try; A, B, A,
        // B never agree, and the last one is returned when the tries run out.
        if (previous && scrollingCaptureSamePixels(previous->image, (*still)->image))
            co_return still;
        previous = std::move(*still);
    }
    co_return previous;
}

// Tries three sources in order: a settled live frame, the still an automatic step has chosen, then
// a fresh still. An error means the capture itself failed; an empty optional means there was no
// usable picture. refreshPreview reports the two differently.
QCoro::Task<CaptureExpected<std::optional<ScrollingCaptureCoordinator::CommitFrame>>>
ScrollingCaptureCoordinator::captureFrameForCommit(double notBefore) {
    QPointer<ScrollingCaptureCoordinator> self(this);
    auto ensuring = ensurePreparedCaptureContext();
    CaptureExpected<PreparedAreaCaptureContext> context = co_await ensuring;
    if (!self)
        co_return std::optional<CommitFrame>();
    if (!context)
        co_return std::unexpected(context.error());
    // Live frames and stills pass through the same normalization with the same context, so that
    // the stitcher gets comparable pictures whichever source a commit used. It can fail, and each
    // caller then logs and goes on to the next source.
    const auto normalize = [&](const QImage& image) {
        return ScrollingCaptureCommitFrameNormalizer::normalize(
            image, context->logicalCropSize, context->scaleFactor, context->minimumOutputScaleFactor,
            context->configuration.colorSpaceName);
    };
    const auto normalizationFailed = [&](const QString& source, const QImage& image) {
        logDebug(QStringLiteral("commit-frame-normalization-failed"),
                 {{QStringLiteral("source"), source},
                  {QStringLiteral("inputSize"), LogText::size(image.size())},
                  {QStringLiteral("logicalSize"), QStringLiteral("%1x%2")
                                                      .arg(int(context->logicalCropSize.width()))
                                                      .arg(int(context->logicalCropSize.height()))},
                  {QStringLiteral("sourceScale"), QString::number(context->scaleFactor, 'f', 2)},
                  {QStringLiteral("outputScale"), QString::number(m_captureScaleFactor, 'f', 2)}});
    };
    // The final commit skips live frames and takes a fresh still, which shows the region as it is
    // at the end.
    const bool finalizing = m_model && m_model->phase() == ScrollingCapturePhase::finalizing;
    // A window of ours shown over the region again since the last look would be composed out of
    // the frames, from pixels of another moment: it goes, and the frames that held it with it.
    hideOwnWindowsOverRegion();
    // Live frames show the chrome where it covers the region, and for a moment after it left.
    const bool chromeClear = !m_chromeOverRegion && chromeOverRegion().isEmpty();
    // The later of the two bounds wins: with scrolling at 20.0 and chrome gone at 19.9, a clearing
    // time of 0.3 s would raise the bound to 20.2.
    notBefore = std::max(notBefore, m_chromeLeftRegionAt + chromeClearSeconds);
    // The active step lets an automatic commit in here even without a live stream, because the
    // still its settle wait chose is looked up in this block.
    if (!finalizing && chromeClear && (m_isUsingLivePreview || m_autoScrollController.activeStep())) {
        auto settling = settledCommitStreamFrame(notBefore);
        const std::optional<ScrollingCaptureFrame> frame = co_await settling;
        if (!self)
            co_return std::optional<CommitFrame>();
        if (frame) {
            if (const auto image = normalize(frame->image)) {
                const auto committed = m_ring.lastCommittedSequenceNumber();
                // The frame counts as a duplicate when its number is not above the last committed
                // one: after 41, frame 41 is a duplicate and 42 is not. It is still returned; the
                // mark goes to the metrics and the log.
                const bool duplicate = committed && *committed >= frame->sequenceNumber;
                // The age is held at 0 or more, in case a frame's timestamp lies slightly ahead of
                // the clock read here.
                const qint64 age = std::max<qint64>(
                    0, scrollingCaptureRound((scrollingCaptureUptime() - frame->capturedAt) * 1000));
                m_metrics.recordCommitFrameSelected(true, age, duplicate);
                co_return CommitFrame{*image, frame->sequenceNumber, true, age, duplicate};
            }
            normalizationFailed(QStringLiteral("stream"), frame->image);
        }
        // Reached when the step had no eligible live frame or when that frame could not be
        // normalized. Using the step's own still avoids grabbing the screen a second time.
        if (m_autoScrollController.activeStep() && m_settledAutoScrollStill) {
            if (const auto image = normalize(*m_settledAutoScrollStill)) {
                m_metrics.recordCommitFrameSelected(false, std::nullopt, false);
                // A still has no sequence number, so refreshPreview leaves the ring's committed
                // mark where it was.
                co_return CommitFrame{*image, std::nullopt, false, std::nullopt, false};
            }
            normalizationFailed(QStringLiteral("settled-still"), *m_settledAutoScrollStill);
        }
    }
    // A fresh still: no newer live frame, or the final commit.
    const bool chromeTakenOff = takeChromeOffRegion();
    // The chrome stays off the region through all the tries of settledStill, since each of them
    // grabs the screen.
    auto capturing = settledStill(*context);
    CaptureExpected<std::optional<PreparedAreaCaptureResult>> still = co_await capturing;
    if (!self)
        co_return std::optional<CommitFrame>();
    // Restored before the result is examined, so the error and empty returns below cannot leave
    // the chrome hidden. Chrome that this call did not take off is left alone.
    if (chromeTakenOff)
        putChromeBack();
    if (!still) {
        m_preparedContext.reset(); // prepare afresh next time
        co_return std::unexpected(still.error());
    }
    // The capture ended without an error but gave no picture. The prepared context is kept, unlike
    // after an error.
    if (!*still) {
        logDebug(
            QStringLiteral("commit-frame-missing"),
            {{QStringLiteral("reason"), QStringLiteral("prepared-capture-returned-nil")},
             {QStringLiteral("ringFrames"), QString::number(m_ring.frames().size())},
             {QStringLiteral("lastCommittedSequence"), optionalText(m_ring.lastCommittedSequenceNumber())}});
        co_return std::optional<CommitFrame>();
    }
    if (const auto image = normalize((*still)->image)) {
        m_metrics.recordCommitFrameSelected(false, std::nullopt, false);
        co_return CommitFrame{*image, std::nullopt, false, std::nullopt, false};
    }
    normalizationFailed(QStringLiteral("still-fallback"), (*still)->image);
    co_return std::optional<CommitFrame>();
}

QCoro::Task<ScrollingCaptureCoordinator::StitchResult>
ScrollingCaptureCoordinator::stitchCapturedImage(QImage image, std::optional<int> expected, bool hint) {
    // Everything the worker needs is copied into locals before it is queued. The lambda touches no
    // member, so the stitch can finish after the coordinator is gone, and this function reads none
    // after its wait.
    std::shared_ptr<ScrollingCaptureStitcher> stitcher = m_stitcher;
    const int previewWidth = m_previewPixelWidth;
    const int previewHeight = m_previewMaxPixelHeight;
    const qint64 limit = maxOutputHeight();
    // An automatic step commits a frame taken once the page came to rest: one that moved less than
    // the step asked for has settled there (the page's end) rather than been caught on its way.
    const bool settledStep =
        m_autoScrollController.activeStep() && (m_settledAutoScrollFrame || m_settledAutoScrollStill);
    // Shared between this coroutine and the queued work, so the promise lives until the result has
    // been delivered, whichever side ends first.
    auto promise = std::make_shared<QPromise<StitchResult>>();
    QFuture<StitchResult> future = promise->future();
    promise->start();
    m_processingQueue.async([=] {
        StitchResult result;
        // The first commit of a session makes its stitcher here and calls start; later ones
        // append. A new stitcher travels back in the result and is not stored from the worker, so
        // refreshPreview can discard it if the session has changed.
        result.stitcher = stitcher ? stitcher : std::make_shared<ScrollingCaptureStitcher>(previewWidth);
        result.update = stitcher ? result.stitcher->append(image, {.maxOutputHeight = limit,
                                                                   .expectedSignedDelta = expected,
                                                                   .allowsSettledPartialStep = settledStep,
                                                                   .expectedDeltaIsHint = hint})
                                 : result.stitcher->start(image);
        // Timings are read only after an append; a first frame had no stitcher that could have
        // prepared it.
        result.preparedAhead = stitcher && result.stitcher->lastAppendTimings().preparedAhead;
        using K = ScrollingCaptureStitchOutcome::Kind;
        // A frame that added nothing leaves the tall image as it was, so no preview is rendered
        // and the one on screen stays.
        if (result.update && result.update->outcome.kind != K::ignoredNoMovement &&
            result.update->outcome.kind != K::ignoredAlignmentFailed)
            result.preview = result.stitcher->previewImage(previewHeight);
        promise->addResult(std::move(result));
        promise->finish();
    });
    co_return co_await future;
}

// Takes a snapshot of the scrolling gathered since the last commit and clears it, so each stretch
// is counted once. What was taken is kept in consumed, from which a commit that got nowhere can
// hand it back.
ScrollingCaptureCoordinator::PendingCommit
ScrollingCaptureCoordinator::takePendingScroll(std::optional<int> override) {
    PendingCommit p;
    p.direction = m_pendingScrollDirection;
    // Without any scroll event the time is 0, which puts no lower bound on the frame's capture
    // time and never counts as new input.
    p.scrolledAt = m_lastScrollEventTime.value_or(0);
    // Has to be copied before the fields are cleared below. With an override the expectation came
    // from the caller, so there is no scroll input to hand back.
    if (!override)
        p.consumed = ConsumedScroll{m_pendingScrollDistancePoints, m_pendingScrollDirection,
                                    m_pendingScrollEpoch, m_pendingScrollClicks};
    p.mixed = m_pendingMixedDirections;
    // Every application scrolls its own distance a wheel click, a terminal five rows: once a
    // commit of whole clicks has shown how far, the clicks give the expectation, not one line each.
    p.clicks = !override && !m_pendingPreciseScroll ? m_pendingScrollClicks : 0;
    p.expected = override;
    // A distance of 2 points or less gives no expectation. Above that, without a learned click
    // distance, points become pixels by the capture scale: 50 points at scale 2 are 100 pixels
    // before normalizedExpectedDeltaPixels.
    if (!override && std::abs(m_pendingScrollDistancePoints) > 2) {
        // The sign comes from the distance and the size from the clicks: 3 clicks at 120 learned
        // pixels with a distance of -60 points expect -360. The learned figure is not used during
        // an automatic run.
        if (p.clicks >= 1 && m_pixelsPerClick && !m_autoScrollRun)
            p.expected = (m_pendingScrollDistancePoints > 0 ? 1 : -1) *
                         int(scrollingCaptureRound(p.clicks * *m_pixelsPerClick));
        else
            p.expected = normalizedExpectedDeltaPixels(
                int(scrollingCaptureRound(m_pendingScrollDistancePoints * m_captureScaleFactor)));
    }
    // Cleared before the caller's first wait, so scrolling that arrives during the capture or the
    // stitch gathers for the next commit. Clearing later would lose it.
    m_pendingScrollDistancePoints = 0;
    m_pendingScrollClicks = 0;
    m_pendingPreciseScroll = false;
    m_pendingScrollDirection.reset();
    m_pendingMixedDirections = false;
    return p;
}

// Writes a failure to the metrics and the log only. Recovery, handing back the scroll and the
// message to the user are up to refreshPreview, because they differ from one failure to another.
void ScrollingCaptureCoordinator::recordRefreshFailure(const QString& reason, double start,
                                                       const QString& stage, qint64 captureMs,
                                                       qint64 stitchMs,
                                                       const std::optional<CommitFrame>& frame,
                                                       const QString& error) {
    m_metrics.recordRefreshFailure(reason, captureMs, stitchMs, elapsedMs(start));
    QMap<QString, QString> c{
        {QStringLiteral("reason"), reason},
        {QStringLiteral("stage"), stage},
        {QStringLiteral("captureMs"), QString::number(captureMs)},
        {QStringLiteral("stitchMs"), QString::number(stitchMs)},
        {QStringLiteral("totalMs"), QString::number(elapsedMs(start))},
        {QStringLiteral("ringFrames"), QString::number(m_ring.frames().size())},
        {QStringLiteral("lastCommittedSequence"), optionalText(m_ring.lastCommittedSequenceNumber())}};
    // These entries appear only if a frame had been obtained; failures before that point have no
    // source, age or size to report.
    if (frame) {
        c[QStringLiteral("source")] =
            frame->fromStream ? QStringLiteral("stream") : QStringLiteral("still-fallback");
        c[QStringLiteral("sequence")] = optionalText(frame->sequenceNumber);
        c[QStringLiteral("frameAgeMs")] = optionalText(frame->frameAgeMs);
        c[QStringLiteral("inputSize")] = LogText::size(frame->image.size());
    }
    if (!error.isEmpty())
        c[QStringLiteral("error")] = error;
    logDebug(QStringLiteral("refresh-failure"), c);
}

void ScrollingCaptureCoordinator::logStitchUpdate(const QString& reason, double start,
                                                  const CommitFrame& frame, std::optional<int> expected,
                                                  const ScrollingCaptureStitchUpdate& u,
                                                  const RefreshTimings& t) const {
    using K = ScrollingCaptureStitchOutcome::Kind;
    QMap<QString, QString> c{
        {QStringLiteral("reason"), reason},
        {QStringLiteral("source"),
         frame.fromStream ? QStringLiteral("stream") : QStringLiteral("still-fallback")},
        {QStringLiteral("sequence"), optionalText(frame.sequenceNumber)},
        {QStringLiteral("frameAgeMs"), optionalText(frame.frameAgeMs)},
        {QStringLiteral("duplicate"), frame.isDuplicate ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("inputSize"), LogText::size(frame.image.size())},
        {QStringLiteral("expectedDeltaPx"), expected ? QString::number(*expected) : QStringLiteral("none")},
        {QStringLiteral("outcome"), outcomeName(u.outcome)},
        {QStringLiteral("safety"), safetyName(u.safety)},
        {QStringLiteral("acceptedFrames"), QString::number(u.acceptedFrameCount)},
        {QStringLiteral("outputHeightPx"), QString::number(u.outputHeight)},
        {QStringLiteral("matchFailures"), QString::number(u.matchFailureCount)},
        {QStringLiteral("mergeDirection"), mergeDirectionName(u.mergeDirection)},
        {QStringLiteral("likelyBoundary"),
         u.likelyReachedBoundary ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("captureMs"), QString::number(t.captureMs)},
        {QStringLiteral("stitchMs"), QString::number(t.stitchMs)},
        {QStringLiteral("previewPublishMs"), QString::number(t.publishMs)},
        {QStringLiteral("preparedAhead"), t.preparedAhead ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("totalMs"), QString::number(elapsedMs(start))},
        {QStringLiteral("liveStream"),
         m_isUsingLivePreview ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("ringFrames"), QString::number(m_ring.frames().size())},
        {QStringLiteral("lastCommittedSequence"), optionalText(m_ring.lastCommittedSequenceNumber())}};
    // deltaY is logged only for an append, the one outcome for which it is read here.
    if (u.outcome.kind == K::appended)
        c[QStringLiteral("outcomeDeltaY")] = QString::number(u.outcome.deltaY);
    if (const auto& a = u.alignmentDebug) {
        c[QStringLiteral("alignmentPath")] = alignmentPathName(a->path);
        c[QStringLiteral("confidence")] = QString::number(a->confidence, 'f', 2);
        c[QStringLiteral("pixelScore")] =
            a->pixelScore ? QString::number(*a->pixelScore, 'f', 2) : QStringLiteral("none");
        c[QStringLiteral("totalScore")] =
            a->totalScore ? QString::number(*a->totalScore, 'f', 2) : QStringLiteral("none");
        c[QStringLiteral("appendDeltaY")] =
            a->appendDeltaY ? QString::number(*a->appendDeltaY) : QStringLiteral("none");
        c[QStringLiteral("usedVisionEstimate")] =
            a->usedVisionEstimate ? QStringLiteral("true") : QStringLiteral("false");
        c[QStringLiteral("visionAgreementCount")] = QString::number(a->visionAgreementCount);
        // Compares sizes without the sign of the expectation: expected -360 with 352 appended logs
        // an error of 8.
        if (expected && a->appendDeltaY)
            c[QStringLiteral("deltaMagnitudeErrorPx")] =
                QString::number(std::abs(std::abs(*expected) - *a->appendDeltaY));
    } else {
        c[QStringLiteral("alignmentPath")] = QStringLiteral("none");
    }
    logDebug(QStringLiteral("stitch-update"), c);
}

void ScrollingCaptureCoordinator::answerManualOutcome(const ScrollingCaptureStitchUpdate& u,
                                                      const PendingCommit& pending, const QImage& frame) {
    using K = ScrollingCaptureStitchOutcome::Kind;
    // A wheel event since the last commit judged makes this a new scroll input; a recovery commit
    // of the scroll handed back is not.
    const bool newInput = pending.scrolledAt > m_lastJudgedScrollAt;
    // Never moves back, so a commit without a scroll time leaves it alone. prepareCommitAhead
    // reads the same mark to see whether a scroll still waits for its commit.
    m_lastJudgedScrollAt = std::max(m_lastJudgedScrollAt, pending.scrolledAt);
    // The rule is told of each outcome before the switch, appends included, since it judges the
    // end of the page from a run of inputs and not from one frame.
    const auto action = m_manualEndRule.note(u, newInput);
    switch (u.outcome.kind) {
    case K::appended:
        m_lastAcceptedDeltaPixels = u.outcome.deltaY;
        // Learns the distance of one click: 360 pixels over 3 clicks give 120. Each such commit
        // replaces the figure, so it follows a change of application. Precise scrolling has no
        // clicks here and teaches nothing.
        if (pending.clicks >= 1 && !m_autoScrollRun)
            m_pixelsPerClick = double(u.outcome.deltaY) / pending.clicks;
        m_needsRecoveryCommit = false;
        // Only the opening hint is taken down, once scrolling has visibly worked; other messages
        // stay.
        if (m_model->message() == ScrollingCaptureMessage::scrollOrAutoscrollHint)
            showMessage(std::nullopt, false);
        break;
    case K::initialized:
        m_lastAcceptedDeltaPixels.reset();
        m_needsRecoveryCommit = false;
        break;
    case K::ignoredNoMovement:
        // The frame matched what is already there, so no recovery is needed, but the distance is
        // handed back because the page may only show it later.
        m_needsRecoveryCommit = false;
        handBack(pending.consumed);
        // The end only once the wheel has shown the same screen on several inputs in a row.
        if (action == ScrollingCaptureAutoScrollStitchAction::stopReachedEnd && u.acceptedFrameCount > 1)
            showMessage(ScrollingCaptureMessage::reachedBottom, true);
        break;
    case K::ignoredAlignmentFailed:
        // The frame could not be placed, so its scroll is still missing from the tall image: the
        // distance is handed back and a recovery commit is asked for.
        m_needsRecoveryCommit = true;
        handBack(pending.consumed);
        // The pace is blamed only when the scrolling left the frames too little overlap.
        if (ScrollingCaptureRefreshLoop::outpacedFrame(pending.expected, frame.height()))
            showMessage(ScrollingCaptureMessage::scrollingTooFast, true);
        else if (m_metrics.currentAlignmentFailureStreak >= 3)
            showMessage(ScrollingCaptureMessage::unableToRecognize, true);
        break;
    case K::reachedHeightLimit:
        // No further frame can be added at the limit, so the capture is halted here and not merely
        // reported.
        haltCapture(ScrollingCaptureMessage::maximumSizeReached);
        break;
    }
}

QCoro::Task<std::optional<ScrollingCaptureStitchUpdate>>
ScrollingCaptureCoordinator::refreshPreview(QString reason, std::optional<int> override) {
    // One refresh at a time: the takes and stitches of two would interleave at the waits. A call
    // turned away here has not touched the pending scroll, which stays for a later commit.
    if (!m_model || m_isRefreshingPreview ||
        (m_model->phase() != ScrollingCapturePhase::capturing &&
         m_model->phase() != ScrollingCapturePhase::finalizing))
        co_return std::nullopt;
    QPointer<ScrollingCaptureCoordinator> self(this);
    const qint64 g = m_sessionGeneration;
    // True for automatic steps as well; it is false only for the final commit, which shows no
    // messages and leaves the scrolling state unjudged.
    const bool manual = m_model->phase() != ScrollingCapturePhase::finalizing;
    const double start = scrollingCaptureUptime();
    // Set before the first wait, since another call can enter as soon as this coroutine suspends.
    m_isRefreshingPreview = true;
    const PendingCommit pending = takePendingScroll(override);
    const std::optional<int> expected = pending.expected;

    std::optional<ScrollingCaptureStitchUpdate> result;
    const auto failure = [&](const QString& stage, qint64 captureMs, qint64 stitchMs,
                             const std::optional<CommitFrame>& frame, const QString& error) {
        recordRefreshFailure(reason, start, stage, captureMs, stitchMs, frame, error);
    };

    // A loop that runs once, so that each break leads to the shared ending that releases the
    // refresh flag. The direct returns inside are for a destroyed coordinator, which has no flag
    // left to release.
    do {
        // Scrolling both ways between two commits gives no single shift to look for, so no frame
        // is taken and the distance is not handed back.
        if (pending.mixed) {
            m_needsRecoveryCommit = true;
            if (manual)
                showMessage(ScrollingCaptureMessage::unableToRecognize, true);
            failure(QStringLiteral("mixed-directions"), 0, 0, std::nullopt, {});
            break;
        }
        const double captureStart = scrollingCaptureUptime();
        // The scroll time is the earliest capture time allowed, so the frame chosen cannot show
        // the page from before the scrolling it commits.
        auto capturing = captureFrameForCommit(pending.scrolledAt);
        CaptureExpected<std::optional<CommitFrame>> frame = co_await capturing;
        if (!self)
            co_return std::nullopt;
        if (!frame) {
            failure(QStringLiteral("thrown-error"), 0, 0, std::nullopt, frame.error().localizedDescription());
            logErrorMessage(DiagnosticLogCategory::capture,
                            QStringLiteral("Scrolling capture preview refresh failed"),
                            LogContext{{QStringLiteral("error"), frame.error().localizedDescription()}});
            // The distance is handed back so that the next commit expects the whole way since the
            // last stitched frame, not just the part scrolled after this failure.
            m_needsRecoveryCommit = true;
            handBack(pending.consumed);
            if (manual)
                showMessage(ScrollingCaptureMessage::unableToScrollshot, true);
            break;
        }
        if (!*frame) {
            m_needsRecoveryCommit = true;
            handBack(pending.consumed);
            if (manual)
                showMessage(ScrollingCaptureMessage::unableToScrollshot, true);
            failure(QStringLiteral("capture-frame-missing"), elapsedMs(captureStart), 0, std::nullopt, {});
            break;
        }
        RefreshTimings t;
        t.captureMs = elapsedMs(captureStart);
        // The session changed during the capture: its frame is dropped without a failure entry,
        // and the stitcher of the new session is not touched.
        if (g != m_sessionGeneration || !m_model)
            break;
        const double stitchStart = scrollingCaptureUptime();
        // Each application scrolls its own distance per wheel click: what automatic scrolling
        // expects stays a hint.
        m_isStitchingCommit = true;
        // The expectation binds the stitcher only when a caller gave an override outside an
        // automatic run. One derived from wheel input is a hint too.
        auto stitching = stitchCapturedImage((*frame)->image, expected, !override || m_autoScrollRun);
        StitchResult stitched = co_await stitching;
        if (!self)
            co_return std::nullopt;
        // Lets prepareCommitAhead work again. It comes after the test of self, because it writes a
        // member.
        m_isStitchingCommit = false;
        t.stitchMs = elapsedMs(stitchStart);
        t.preparedAhead = stitched.preparedAhead;
        // Checked again after the second wait, before the stitcher is stored, so a result from an
        // old session cannot replace the new session's stitcher or preview.
        if (g != m_sessionGeneration || !m_model)
            break;
        if (stitched.stitcher)
            m_stitcher = stitched.stitcher;
        if (!stitched.update) {
            m_needsRecoveryCommit = true;
            handBack(pending.consumed);
            if (manual)
                showMessage(ScrollingCaptureMessage::unableToScrollshot, true);
            failure(QStringLiteral("stitch-update-missing"), t.captureMs, t.stitchMs, *frame, {});
            break;
        }
        const ScrollingCaptureStitchUpdate& u = *stitched.update;
        // Marked even if the stitch ignored the frame, since it has been judged and the next
        // commit should look past it. Stills have no number to mark.
        if ((*frame)->sequenceNumber)
            m_ring.markCommitted((*frame)->sequenceNumber);
        const double publishStart = scrollingCaptureUptime();
        // Without a new picture the preview and its layout stay as they are.
        if (stitched.preview) {
            m_previewImage = *stitched.preview;
            layoutPreview();
        }
        // The first append with a resolved side and a known direction fixes the scroll direction;
        // later commits do not change it here.
        if (u.outcome.kind == ScrollingCaptureStitchOutcome::Kind::appended && !m_lockedScrollDirection &&
            u.mergeDirection != ScrollingCaptureMergeDirection::unresolved && pending.direction)
            m_lockedScrollDirection = pending.direction;
        m_model->setAcceptedFrameCount(u.acceptedFrameCount);
        t.publishMs = elapsedMs(publishStart);
        // Ignored frames are recorded here as well: a refresh succeeds when the stitcher answered,
        // whatever the answer was.
        m_metrics.recordRefreshSuccess(reason, t.captureMs, t.stitchMs, t.publishMs, elapsedMs(start),
                                       u.outcome, u.alignmentDebug, u.safety);
        logStitchUpdate(reason, start, **frame, expected, u, t);
        // Comes after the metrics, because the answer reads their streak of alignment failures to
        // decide on its message.
        if (manual)
            answerManualOutcome(u, pending, (*frame)->image);
        result = u;
    } while (false);

    m_isRefreshingPreview = false;
    // A refresh that outlived its session does not stamp its time onto the next one.
    if (g == m_sessionGeneration)
        m_lastRefreshTime = scrollingCaptureUptime();
    co_return result;
}
