// Scroll input, the refresh loop, the live stream and the commit routine.

#include "ScrollingCaptureCoordinator.h"

#include "ScrollingCaptureCommitFrameNormalizer.h"
#include "ScrollingCaptureFrameSource.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QPromise>
#include <QTimer>
#include <cmath>

namespace {
qint64 elapsedMs(const QElapsedTimer& timer) {
    return qint64(std::llround(double(timer.nsecsElapsed()) / 1e6));
}
QString sizeText(const QSize& size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}
} // namespace

void ScrollingCaptureCoordinator::handleScrollEvent(const ScrollWheelMonitor::Event& event, QPointF pointer) {
    if (!m_selectedRect || !m_model || m_model->phase() != ScrollingCapturePhase::capturing)
        return;
    const ScrollingCaptureScrollEvent e{event.deltaX, event.deltaY, event.hasPreciseDeltas, event.isSynthetic,
                                        pointer};
    const auto handled = m_scroll.handle(e, *m_selectedRect, now());
    using V = ScrollingCaptureScrollTracker::Verdict;
    switch (handled.verdict) {
    case V::ignored:
        return;
    case V::horizontal:
        showMessage(ScrollingCaptureMessage::scrollVertically, true);
        return;
    case V::reversedAgainstLock:
        m_metrics.recordScrollEvent(handled.deltaPoints);
        stopRefreshLoop();
        if (m_commitScheduler)
            m_commitScheduler->discardPendingRequest();
        return;
    case V::counted:
        m_metrics.recordScrollEvent(handled.deltaPoints);
        if (!m_model->isAutoScrolling())
            startLiveRefreshLoopIfNeeded();
        return;
    }
}

void ScrollingCaptureCoordinator::startLiveRefreshLoopIfNeeded() {
    if (m_refreshLoop)
        return;
    // Timer-driven passes: the GUI thread never sleeps.
    m_refreshLoop = std::make_unique<QTimer>();
    m_refreshLoop->setInterval(liveRefreshIntervalMs);
    connect(m_refreshLoop.get(), &QTimer::timeout, this, &ScrollingCaptureCoordinator::refreshLoopPass);
    m_refreshLoop->start();
}

void ScrollingCaptureCoordinator::stopRefreshLoop() {
    if (auto loop = std::move(m_refreshLoop)) {
        loop->stop();
        loop->disconnect(this);
        loop.release()->deleteLater();
    }
}

void ScrollingCaptureCoordinator::refreshLoopPass() {
    if (!m_model || m_model->phase() != ScrollingCapturePhase::capturing) {
        stopRefreshLoop();
        return;
    }
    ScrollingCaptureRefreshInputs inputs;
    inputs.now = now();
    inputs.hasUncommittedStreamFrame =
        m_isUsingLivePreview && m_liveFrameRing.latestFrame(m_liveFrameRing.lastCommittedSequenceNumber());
    inputs.isRefreshing = m_isRefreshingPreview;
    inputs.lastRefreshTime = m_lastRefreshTime;
    inputs.captureScaleFactor = m_captureScaleFactor;
    using D = ScrollingCaptureRefreshDecision;
    switch (scrollingCaptureRefreshPass(m_scroll, inputs)) {
    case D::keepPolling:
        return;
    case D::commitLiveStitchedPreview:
        stopRefreshLoop();
        scheduleCommitRefresh(QStringLiteral("Live stitched preview"), std::nullopt);
        return;
    case D::commitLatestVisibleFrame:
        stopRefreshLoop();
        scheduleCommitRefresh(QStringLiteral("Latest visible frame"), std::nullopt);
        return;
    case D::end:
        stopRefreshLoop();
        return;
    }
}

std::optional<ScrollingCaptureCommitScheduler::Request>
ScrollingCaptureCoordinator::scheduleCommitRefresh(const QString& reason, std::optional<int> override) {
    if (!m_model || m_model->phase() != ScrollingCapturePhase::capturing)
        return std::nullopt;
    ++m_metrics.commitScheduleCount;
    if (!m_commitScheduler)
        return std::nullopt;
    return m_commitScheduler->schedule(reason, override);
}

QCoro::Task<void>
ScrollingCaptureCoordinator::performScheduledCommit(ScrollingCaptureCommitScheduler::Request request) {
    if (!m_model || m_model->phase() != ScrollingCapturePhase::capturing)
        co_return;
    QPointer<ScrollingCaptureCoordinator> self(this);
    auto refreshing = refreshPreview(request.reason, request.expectedSignedDeltaPixels);
    std::optional<ScrollingCaptureStitchUpdate> update = co_await refreshing;
    if (!self)
        co_return;
    self->m_lastScheduledCommitSequenceNumber = request.sequenceNumber;
    self->m_lastScheduledCommitUpdate = std::move(update);
}

QCoro::Task<void> ScrollingCaptureCoordinator::startLivePreviewIfPossible() {
    if (!m_model || m_model->phase() != ScrollingCapturePhase::capturing)
        co_return;
    QPointer<ScrollingCaptureCoordinator> self(this);
    auto preparing = ensurePreparedCaptureContext();
    CaptureExpected<PreparedAreaCaptureContext> context = co_await preparing;
    if (!self || !self->m_model || self->m_model->phase() != ScrollingCapturePhase::capturing)
        co_return;
    QString error;
    if (!context) {
        error = context.error().localizedDescription();
    } else if (!self->m_deps.makeFrameSource) {
        error = QStringLiteral("no live stream");
    } else {
        if (!self->m_liveFrameSource)
            self->m_liveFrameSource = self->m_deps.makeFrameSource();
        const bool started =
            self->m_liveFrameSource && self->m_liveFrameSource->start(
                                           *context,
                                           [self](ScrollingCaptureFrame frame) {
                                               if (self)
                                                   self->publishLivePreviewFrame(std::move(frame));
                                           },
                                           [self](QString message) {
                                               if (self)
                                                   self->handleLivePreviewFailure(message);
                                           });
        if (!started)
            error = QStringLiteral("the stream did not start");
    }
    ++self->m_metrics.livePreviewStartAttempts;
    if (error.isEmpty()) {
        self->m_isUsingLivePreview = true;
        self->logDebug(QStringLiteral("live-stream-started"),
                       {{QStringLiteral("sourceRect"), QStringLiteral("%1,%2 %3x%4")
                                                           .arg(context->sourceRect.x())
                                                           .arg(context->sourceRect.y())
                                                           .arg(context->sourceRect.width())
                                                           .arg(context->sourceRect.height())},
                        {QStringLiteral("outputSize"),
                         QStringLiteral("%1x%2").arg(context->outputWidth).arg(context->outputHeight)},
                        {QStringLiteral("scale"), QString::number(context->scaleFactor)}});
        co_return;
    }
    ++self->m_metrics.livePreviewStartFailures;
    ++self->m_metrics.livePreviewFallbackActivations;
    self->m_isUsingLivePreview = false;
    self->m_liveFrameSource.reset();
    self->logDebug(QStringLiteral("live-stream-fallback"), {{QStringLiteral("error"), error}});
    logWarning(DiagnosticLogCategory::capture,
               QStringLiteral("Scrolling capture live stream unavailable, using still captures"),
               LogContext{{QStringLiteral("error"), error}});
}

void ScrollingCaptureCoordinator::stopLivePreviewIfNeeded() {
    if (auto source = std::move(m_liveFrameSource))
        source->stop();
    m_liveFrameRing.reset();
    m_isUsingLivePreview = false;
}

void ScrollingCaptureCoordinator::publishLivePreviewFrame(ScrollingCaptureFrame frame) {
    if (!m_model || m_model->phase() != ScrollingCapturePhase::capturing)
        return;
    QElapsedTimer timer;
    timer.start();
    const auto& stored = m_liveFrameRing.append(std::move(frame));
    const qint64 publishMs = elapsedMs(timer);
    m_metrics.recordLivePreviewFramePublished(stored.capturedAt, publishMs);
    if (stored.sequenceNumber == 1 || stored.sequenceNumber % liveFrameDebugSampleInterval == 0) {
        const auto committed = m_liveFrameRing.lastCommittedSequenceNumber();
        logDebug(QStringLiteral("live-frame-sample"),
                 {{QStringLiteral("sequence"), QString::number(stored.sequenceNumber)},
                  {QStringLiteral("imageSize"), sizeText(stored.image.size())},
                  {QStringLiteral("ringFrames"), QString::number(m_liveFrameRing.frames().size())},
                  {QStringLiteral("lastCommittedSequence"),
                   committed ? QString::number(*committed) : QStringLiteral("none")},
                  {QStringLiteral("publishMs"), QString::number(publishMs)}});
    }
}

void ScrollingCaptureCoordinator::handleLivePreviewFailure(const QString& message) {
    ++m_metrics.livePreviewFailureCount;
    ++m_metrics.livePreviewFallbackActivations;
    logWarning(DiagnosticLogCategory::capture, QStringLiteral("Scrolling capture live stream stopped"),
               LogContext{{QStringLiteral("error"), message}});
    stopLivePreviewIfNeeded();
    m_needsRecoveryCommit = true;
}

QCoro::Task<CaptureExpected<std::optional<ScrollingCaptureCoordinator::CommitFrame>>>
ScrollingCaptureCoordinator::captureFrameForCommit() {
    if (m_isUsingLivePreview && m_preparedContext) {
        const auto committed = m_liveFrameRing.lastCommittedSequenceNumber();
        auto frame = m_liveFrameRing.latestFrame(committed);
        if (!frame && committed)
            ++m_metrics.duplicateCommitFrameCount;
        if (frame) {
            const auto& c = *m_preparedContext;
            auto image = ScrollingCaptureCommitFrameNormalizer::normalize(
                frame->image, c.logicalCropSize, c.scaleFactor, c.minimumOutputScaleFactor,
                c.configuration.colorSpaceName);
            if (image) {
                ++m_metrics.streamCommitFrameCount;
                const auto age = std::max<qint64>(0, std::llround((now() - frame->capturedAt) * 1000));
                m_metrics.commitFrameAgeTotalMs += age;
                m_metrics.commitFrameAgeMaxMs = std::max<qint64>(m_metrics.commitFrameAgeMaxMs, age);
                co_return CommitFrame{*image, frame->sequenceNumber, frame->capturedAt};
            }
            logDebug(
                QStringLiteral("commit-frame-rejected"),
                {{QStringLiteral("imageSize"), sizeText(frame->image.size())},
                 {QStringLiteral("logicalSize"),
                  QStringLiteral("%1x%2").arg(c.logicalCropSize.width()).arg(c.logicalCropSize.height())}});
        }
    }
    QPointer<ScrollingCaptureCoordinator> self(this);
    auto preparing = ensurePreparedCaptureContext();
    CaptureExpected<PreparedAreaCaptureContext> context = co_await preparing;
    if (!self)
        co_return std::nullopt;
    if (!context || !self->m_deps.captureStill) {
        self->m_preparedContext.reset();
        self->m_prepareToken.reset();
        if (!context)
            co_return std::unexpected(context.error());
        co_return std::nullopt;
    }
    auto capturing = self->m_deps.captureStill(*context);
    CaptureExpected<std::optional<QImage>> still = co_await capturing;
    if (!self)
        co_return std::nullopt;
    if (!still) {
        self->m_preparedContext.reset();
        self->m_prepareToken.reset();
        co_return std::unexpected(still.error());
    }
    ++self->m_metrics.stillFallbackCommitFrameCount;
    if (!*still)
        co_return std::nullopt;
    co_return CommitFrame{**still, std::nullopt, std::nullopt};
}

QCoro::Task<ScrollingCaptureCoordinator::StitchResult>
ScrollingCaptureCoordinator::stitchCapturedImage(QImage image, std::optional<int> expected,
                                                 bool expectedIsHint) {
    if (!m_stitcher)
        m_stitcher = std::make_shared<ScrollingCaptureStitcher>(m_previewPixelWidth);
    std::shared_ptr<ScrollingCaptureStitcher> stitcher = m_stitcher;
    const bool first = stitcher->acceptedFrameCount() == 0;
    const std::int64_t limit = outputHeightLimit();
    const int previewHeight = m_previewMaxPixelHeight;
    auto promise = std::make_shared<QPromise<StitchResult>>();
    QFuture<StitchResult> future = promise->future();
    promise->start();
    m_processingQueue.async(
        [promise, stitcher, image, expected, expectedIsHint, first, limit, previewHeight] {
            QElapsedTimer timer;
            timer.start();
            StitchResult result;
            result.update = first ? stitcher->start(image)
                                  : stitcher->append(image, limit, expected, false, false, expectedIsHint);
            using K = ScrollingCaptureStitchOutcome::Kind;
            if (result.update && result.update->outcome.kind != K::ignoredNoMovement &&
                result.update->outcome.kind != K::ignoredAlignmentFailed)
                result.preview = stitcher->previewImage(previewHeight);
            result.durationMs = double(timer.nsecsElapsed()) / 1e6;
            promise->addResult(std::move(result));
            promise->finish();
        });
    co_await future;
    co_return future.result();
}

QCoro::Task<std::optional<ScrollingCaptureStitchUpdate>>
ScrollingCaptureCoordinator::refreshPreview(QString reason, std::optional<int> override) {
    const std::int64_t g = m_generation;
    if (!m_model || (m_model->phase() != ScrollingCapturePhase::capturing &&
                     m_model->phase() != ScrollingCapturePhase::finalizing))
        co_return std::nullopt;
    if (m_isRefreshingPreview)
        co_return std::nullopt;
    QPointer<ScrollingCaptureCoordinator> self(this);
    const bool messagesAllowed = m_model->phase() != ScrollingCapturePhase::finalizing;
    m_isRefreshingPreview = true;
    QElapsedTimer total;
    total.start();
    std::optional<ScrollingCaptureScrollTracker::ConsumedScroll> consumed;
    std::optional<int> expected = override;
    bool mixed = false;
    if (!override) {
        mixed = m_scroll.pendingMixedDirections;
        consumed = m_scroll.consume();
        if (std::abs(consumed->distancePoints) > 2)
            expected = m_scroll.normalizedExpectedDeltaPixels(
                int(std::lround(consumed->distancePoints * m_captureScaleFactor)));
    } else {
        m_scroll.consume();
    }
    const auto failed = [&](const QString& stage, qint64 captureMs, qint64 stitchMs,
                            std::optional<ScrollingCaptureMessage> message, const QString& error = {}) {
        m_needsRecoveryCommit = true;
        m_scroll.handBack(consumed);
        if (message)
            showMessage(message, true);
        m_metrics.recordRefreshFailure(reason, captureMs, stitchMs, elapsedMs(total));
        QMap<QString, QString> context{{QStringLiteral("reason"), reason}, {QStringLiteral("stage"), stage}};
        if (!error.isEmpty())
            context[QStringLiteral("error")] = error;
        logDebug(QStringLiteral("refresh-failure"), context);
        m_isRefreshingPreview = false;
        m_lastRefreshTime = now();
    };
    if (mixed) {
        m_needsRecoveryCommit = true;
        showMessage(ScrollingCaptureMessage::unableToRecognize, true);
        m_metrics.recordRefreshFailure(reason, 0, 0, elapsedMs(total));
        logDebug(QStringLiteral("refresh-failure"),
                 {{QStringLiteral("reason"), reason},
                  {QStringLiteral("stage"), QStringLiteral("mixed-directions")}});
        m_isRefreshingPreview = false;
        m_lastRefreshTime = now();
        co_return std::nullopt;
    }
    QElapsedTimer captureTimer;
    captureTimer.start();
    auto capturing = captureFrameForCommit();
    CaptureExpected<std::optional<CommitFrame>> frame = co_await capturing;
    if (!self || self->m_generation != g || !self->m_model)
        co_return std::nullopt;
    const qint64 captureMs = elapsedMs(captureTimer);
    if (!frame) {
        const QString error = frame.error().localizedDescription();
        logErrorMessage(DiagnosticLogCategory::capture,
                        QStringLiteral("Scrolling capture preview refresh failed"),
                        LogContext{{QStringLiteral("error"), error}});
        failed(QStringLiteral("thrown-error"), captureMs, 0, ScrollingCaptureMessage::unableToScrollshot,
               error);
        co_return std::nullopt;
    }
    if (!*frame) {
        failed(QStringLiteral("capture-frame-missing"), captureMs, 0,
               ScrollingCaptureMessage::unableToScrollshot);
        co_return std::nullopt;
    }
    const CommitFrame commit = **frame;
    auto stitching = stitchCapturedImage(commit.image, expected, !override);
    StitchResult stitched = co_await stitching;
    if (!self || self->m_generation != g || !self->m_model)
        co_return std::nullopt;
    const qint64 stitchMs = qint64(std::llround(stitched.durationMs));
    if (!stitched.update) {
        failed(QStringLiteral("stitch-update-missing"), captureMs, stitchMs,
               ScrollingCaptureMessage::unableToScrollshot);
        co_return std::nullopt;
    }
    const ScrollingCaptureStitchUpdate update = *stitched.update;
    QElapsedTimer publishTimer;
    publishTimer.start();
    m_liveFrameRing.markCommitted(commit.sequenceNumber);
    if (stitched.preview) {
        m_previewImage = std::move(stitched.preview);
        layoutPreview();
    }
    using K = ScrollingCaptureStitchOutcome::Kind;
    if (update.outcome.kind == K::appended &&
        update.mergeDirection != ScrollingCaptureMergeDirection::unresolved &&
        !m_scroll.lockedScrollDirection && consumed && consumed->direction)
        m_scroll.lockedScrollDirection = consumed->direction;
    m_model->setAcceptedFrameCount(update.acceptedFrameCount);
    const qint64 publishMs = elapsedMs(publishTimer);
    m_metrics.recordRefreshSuccess(reason, captureMs, stitchMs, publishMs, elapsedMs(total), update.outcome,
                                   update.alignmentDebug, update.safety);
    logDebug(
        QStringLiteral("stitch-update"),
        {{QStringLiteral("reason"), reason},
         {QStringLiteral("acceptedFrames"), QString::number(update.acceptedFrameCount)},
         {QStringLiteral("outputHeight"), QString::number(update.outputHeight)},
         {QStringLiteral("expectedDelta"), expected ? QString::number(*expected) : QStringLiteral("none")},
         {QStringLiteral("captureMs"), QString::number(captureMs)},
         {QStringLiteral("stitchMs"), QString::number(stitchMs)},
         {QStringLiteral("publishMs"), QString::number(publishMs)}});
    if (m_model->phase() != ScrollingCapturePhase::finalizing) {
        switch (update.outcome.kind) {
        case K::appended:
            m_scroll.lastAcceptedDeltaPixels = update.outcome.deltaY;
            m_needsRecoveryCommit = false;
            if (m_model->message() == ScrollingCaptureMessage::scrollOrAutoscrollHint)
                showMessage(std::nullopt, false);
            break;
        case K::initialized:
            m_scroll.lastAcceptedDeltaPixels.reset();
            m_needsRecoveryCommit = false;
            break;
        case K::ignoredNoMovement:
            m_needsRecoveryCommit = false;
            m_scroll.handBack(consumed);
            if (messagesAllowed && update.likelyReachedBoundary && update.acceptedFrameCount > 1)
                showMessage(ScrollingCaptureMessage::reachedBottom, true);
            break;
        case K::ignoredAlignmentFailed:
            m_needsRecoveryCommit = true;
            m_scroll.handBack(consumed);
            if (messagesAllowed)
                showMessage(ScrollingCaptureMessage::scrollingTooFast, true);
            break;
        case K::reachedHeightLimit:
            haltCapture(ScrollingCaptureMessage::maximumSizeReached);
            break;
        }
    }
    m_isRefreshingPreview = false;
    m_lastRefreshTime = now();
    co_return update;
}
