// The session's lifecycle: begin, start, halt, the result actions and cancel.

#include "ScrollingCaptureCoordinator.h"

#include "ScrollingCaptureChromePanel.h"
#include "ScrollingCaptureFrameSource.h"
#include "ScrollingCapturePreviewWindow.h"
#include "ScrollingCaptureRegionOverlays.h"

#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/Keyboard/KeyEventMonitor.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QKeyEvent>
#include <QPromise>
#include <QTimer>
#include <chrono>

namespace {
constexpr std::uint32_t escapeKeyCode = 53;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

ScrollingCaptureCoordinator::ScrollingCaptureCoordinator(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {
    if (!m_deps.clock)
        m_deps.clock = steadySeconds;
    m_metrics = ScrollingCaptureSessionMetrics(now());
}

ScrollingCaptureCoordinator::~ScrollingCaptureCoordinator() {
    m_onSessionEnded = nullptr;
    cancel();
    m_processingQueue.waitUntilIdle();
}

double ScrollingCaptureCoordinator::now() const {
    return m_deps.clock();
}

std::int64_t ScrollingCaptureCoordinator::outputHeightLimit() const {
    return m_format.kind() == ImageFormat::Kind::webp ? maxWebPOutputHeight : maxOutputHeight;
}

std::optional<ScrollingCaptureCoordinator::Screen>
ScrollingCaptureCoordinator::screenFor(const QRectF& rect) const {
    if (!m_deps.screens)
        return std::nullopt;
    const auto screens = m_deps.screens();
    for (const Screen& s : screens)
        if (s.frame.contains(rect.center()))
            return s;
    for (const Screen& s : screens)
        if (s.frame.intersects(rect))
            return s;
    if (!screens.empty())
        return screens.front();
    return std::nullopt;
}

QRectF ScrollingCaptureCoordinator::visibleFrameFor(const QRectF& rect) const {
    if (const auto screen = screenFor(rect))
        return screen->visibleFrame;
    return rect.adjusted(-400, -400, 400, 400);
}

void ScrollingCaptureCoordinator::beginSession(QRectF rect, ImageFormat format,
                                               std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
                                               std::function<void()> onSessionEnded) {
    cancel();
    ++m_generation;
    rect = rect.normalized();
    m_onSessionEnded = std::move(onSessionEnded);
    m_model = new ScrollingCaptureSessionModel(rect, this);
    m_selectedRect = rect;
    m_format = format;
    m_prefetchedContentTask = std::move(prefetchedContentTask);
    const auto screen = screenFor(rect);
    m_captureScaleFactor = screen ? std::max(1.0, screen->scale) : 1.0;
    resetStitchingState();
    QPointer<ScrollingCaptureCoordinator> self(this);
    m_commitScheduler = std::make_unique<ScrollingCaptureCommitScheduler>(
        [self] {
            if (self)
                ++self->m_metrics.commitCoalescedCount;
        },
        [self](ScrollingCaptureCommitScheduler::Request request) -> QCoro::Task<void> {
            if (!self)
                co_return;
            auto running = self->performScheduledCommit(std::move(request));
            co_await running;
        },
        m_deps.clock);
    m_metrics = ScrollingCaptureSessionMetrics(now());
    m_didFlushSessionMetrics = false;
    m_isFinishRequested = false;
    if (m_deps.regionOverlays)
        m_deps.regionOverlays->show(rect, {[self](QRectF r) {
                                               if (self)
                                                   self->regionChanged(r);
                                           },
                                           [self] {
                                               if (self)
                                                   self->handleEscape();
                                           }});
    makeChrome();
    connect(m_model, &ScrollingCaptureSessionModel::willChange, this,
            &ScrollingCaptureCoordinator::scheduleChromeLayout);
    updatePreviewGeometry();
    layoutChrome();
    installSessionKeyMonitors();
    prewarmCaptureContext();
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Scrolling capture session ready"),
            LogContext{{QStringLiteral("rect"),
                        QStringLiteral("%1x%2").arg(qint64(rect.width())).arg(qint64(rect.height()))}});
}

void ScrollingCaptureCoordinator::cancel() {
    flushSessionMetricsIfNeeded(QStringLiteral("cancelled"));
    ++m_generation;
    stopRefreshLoop();
    m_prepareToken.reset();
    if (m_commitScheduler)
        m_commitScheduler->cancel();
    m_commitScheduler.reset();
    m_messageDismissal.reset();
    stopLivePreviewIfNeeded();
    removeScrollMonitor();
    removeSessionKeyMonitors();
    if (m_model)
        m_model->disconnect(this);
    m_isChromeLayoutScheduled = false;
    if (m_model && m_deps.regionOverlays)
        m_deps.regionOverlays->close();
    closeChrome();
    delete m_model.data();
    m_model = nullptr;
    m_selectedRect.reset();
    m_prefetchedContentTask.reset();
    m_preparedContext.reset();
    resetStitchingState();
    m_isFinishRequested = false;
    if (auto ended = std::exchange(m_onSessionEnded, nullptr))
        ended();
}

void ScrollingCaptureCoordinator::resetStitchingState() {
    m_stitcher.reset();
    m_previewImage.reset();
    m_liveFrameRing.reset();
    m_scroll.resetPendingScroll();
    m_scroll.lockedScrollDirection.reset();
    m_scroll.lastScrollEventTime.reset();
    m_scroll.lastAcceptedDeltaPixels.reset();
    m_lastRefreshTime.reset();
    m_needsRecoveryCommit = false;
    m_isRefreshingPreview = false;
    m_lastScheduledCommitSequenceNumber = 0;
    m_lastScheduledCommitUpdate.reset();
}

void ScrollingCaptureCoordinator::regionChanged(QRectF rect) {
    if (!m_model || m_model->phase() != ScrollingCapturePhase::ready)
        return;
    rect = rect.normalized();
    m_selectedRect = rect;
    m_model->selectedRect = rect;
    const auto screen = screenFor(rect);
    m_captureScaleFactor = screen ? std::max(1.0, screen->scale) : m_captureScaleFactor;
    if (m_deps.regionOverlays)
        m_deps.regionOverlays->update(rect);
    updatePreviewGeometry();
    layoutChrome();
    m_preparedContext.reset();
    m_prepareToken.reset();
    resetStitchingState();
    m_model->setAcceptedFrameCount(0);
    prewarmCaptureContext();
}

void ScrollingCaptureCoordinator::startCapture() {
    if (!m_model || m_model->phase() != ScrollingCapturePhase::ready)
        return;
    m_model->setHelpVisible(false);
    if (m_deps.regionOverlays)
        m_deps.regionOverlays->setInteractionEnabled(false);
    m_model->setPhase(ScrollingCapturePhase::capturing);
    showMessage(restingMessage(), false);
    installScrollMonitor();
    [[maybe_unused]] auto task = runStartCapture(m_generation);
}

QCoro::Task<void> ScrollingCaptureCoordinator::runStartCapture(std::int64_t generation) {
    QPointer<ScrollingCaptureCoordinator> self(this);
    auto starting = startLivePreviewIfPossible();
    co_await starting;
    if (!self || self->m_generation != generation)
        co_return;
    auto refreshing = self->refreshPreview(QStringLiteral("Initial frame captured"), std::nullopt);
    co_await refreshing;
}

void ScrollingCaptureCoordinator::haltCapture(ScrollingCaptureMessage message) {
    if (!m_model || m_model->phase() != ScrollingCapturePhase::capturing)
        return;
    stopRefreshLoop();
    if (m_commitScheduler)
        m_commitScheduler->discardPendingRequest();
    removeScrollMonitor();
    stopLivePreviewIfNeeded();
    m_model->setPhase(ScrollingCapturePhase::stopped);
    showMessage(message, false);
}

void ScrollingCaptureCoordinator::complete(ScrollingCaptureCompletionAction action) {
    if (!m_model)
        return;
    if (m_model->canFinishCapture() && !m_isFinishRequested) {
        m_isFinishRequested = true;
        const bool wasCapturing = m_model->phase() == ScrollingCapturePhase::capturing;
        [[maybe_unused]] auto task = finish(action, m_generation, wasCapturing);
        return;
    }
    if (m_model->isInteractionLocked() || m_isFinishRequested)
        ++m_metrics.finalizingBlockedInputCount;
}

QCoro::Task<void> ScrollingCaptureCoordinator::finish(ScrollingCaptureCompletionAction action, std::int64_t g,
                                                      bool wasCapturing) {
    QPointer<ScrollingCaptureCoordinator> self(this);
    if (wasCapturing) {
        if (m_commitScheduler) {
            auto idle = m_commitScheduler->waitForIdle();
            co_await idle;
        }
        while (self && self->m_isRefreshingPreview) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(20));
            co_await pause;
        }
        if (!self || self->m_generation != g || !self->m_model)
            co_return;
        if (self->m_model->phase() != ScrollingCapturePhase::capturing) {
            // Halted meanwhile (the height limit): the stitched image stands, so the action goes
            // on as from the stopped result bar instead of leaving it dead.
            if (self->m_model->phase() != ScrollingCapturePhase::stopped) {
                self->m_isFinishRequested = false;
                co_return;
            }
        } else {
            self->beginFinalizing();
            auto refreshing = self->refreshPreview(
                QStringLiteral("Final visible frame captured before export"), std::nullopt);
            co_await refreshing;
            if (!self || self->m_generation != g)
                co_return;
            self->removeScrollMonitor();
            self->stopLivePreviewIfNeeded();
            self->m_metrics.recordFinalizingCompleted(self->now());
            if (!self->m_model)
                co_return;
        }
    }
    self->m_model->setPhase(ScrollingCapturePhase::saving);
    self->showMessage(std::nullopt, false);
    auto merging = self->mergedImageOffMain();
    std::optional<QImage> image = co_await merging;
    if (!self || self->m_generation != g)
        co_return;
    if (!image || image->isNull()) {
        self->returnToResultBar();
        self->showMessage(ScrollingCaptureMessage::unableToScrollshot, true);
        co_return;
    }
    auto exporting = self->exportImage(std::move(*image), action, g);
    co_await exporting;
}

void ScrollingCaptureCoordinator::beginFinalizing() {
    if (!m_model)
        return;
    stopRefreshLoop();
    m_model->setPhase(ScrollingCapturePhase::finalizing);
    ++m_metrics.finalizingStartCount;
    m_metrics.finalizingStartedAt = now();
}

QCoro::Task<std::optional<QImage>> ScrollingCaptureCoordinator::mergedImageOffMain() {
    std::shared_ptr<ScrollingCaptureStitcher> stitcher = m_stitcher;
    if (!stitcher)
        co_return std::nullopt;
    auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
    QFuture<std::optional<QImage>> future = promise->future();
    promise->start();
    m_processingQueue.async([promise, stitcher] {
        promise->addResult(stitcher->mergedImage());
        promise->finish();
    });
    co_await future;
    co_return future.result();
}

QCoro::Task<void> ScrollingCaptureCoordinator::exportImage(QImage image,
                                                           ScrollingCaptureCompletionAction action,
                                                           std::int64_t g) {
    QPointer<ScrollingCaptureCoordinator> self(this);
    const double scale = m_captureScaleFactor;
    switch (action) {
    case ScrollingCaptureCompletionAction::copyToClipboard: {
        bool copied = false;
        if (m_deps.copyBitmap) {
            auto copying = m_deps.copyBitmap(image, scale);
            copied = co_await copying;
        }
        if (!self || self->m_generation != g)
            co_return;
        if (!copied) {
            self->returnToResultBar();
            self->showMessage(ScrollingCaptureMessage::unableToScrollshot, true);
            co_return;
        }
        self->flushSessionMetricsIfNeeded(QStringLiteral("copied"));
        if (self->m_deps.playCaptureSound)
            self->m_deps.playCaptureSound();
        self->cancel();
        co_return;
    }
    case ScrollingCaptureCompletionAction::download: {
        bool saved = false;
        if (m_deps.download) {
            auto downloading = m_deps.download(image, scale, m_format);
            saved = co_await downloading;
        }
        if (!self || self->m_generation != g)
            co_return;
        if (!saved) {
            self->returnToResultBar();
            co_return;
        }
        self->flushSessionMetricsIfNeeded(QStringLiteral("download"));
        self->cancel();
        co_return;
    }
    case ScrollingCaptureCompletionAction::edit: {
        std::optional<QUrl> url;
        if (m_deps.saveForEditor) {
            auto saving = m_deps.saveForEditor(image, scale);
            url = co_await saving;
        }
        if (!self || self->m_generation != g)
            co_return;
        if (!url || !url->isLocalFile()) {
            self->returnToResultBar();
            self->showMessage(ScrollingCaptureMessage::unableToScrollshot, true);
            co_return;
        }
        self->flushSessionMetricsIfNeeded(QStringLiteral("edit"));
        auto open = self->m_deps.openEditor;
        self->cancel();
        if (open)
            open(*url);
        co_return;
    }
    }
}

void ScrollingCaptureCoordinator::returnToResultBar() {
    m_isFinishRequested = false;
    if (m_model)
        m_model->setPhase(ScrollingCapturePhase::stopped);
}

void ScrollingCaptureCoordinator::showMessage(std::optional<ScrollingCaptureMessage> message,
                                              bool transient) {
    m_messageDismissal.reset();
    if (m_model)
        m_model->setMessage(message);
    if (!transient || !message)
        return;
    m_messageDismissal = std::make_unique<QTimer>();
    m_messageDismissal->setSingleShot(true);
    const auto shown = *message;
    connect(m_messageDismissal.get(), &QTimer::timeout, this, [this, shown] {
        if (m_model && m_model->message() == shown)
            m_model->setMessage(restingMessage());
    });
    m_messageDismissal->start(transientMessageMs);
}

std::optional<ScrollingCaptureMessage> ScrollingCaptureCoordinator::restingMessage() const {
    const bool hints = !m_deps.defaults || ScrollingCaptureConfiguration::showHints(*m_deps.defaults);
    if (m_model && hints && m_model->phase() == ScrollingCapturePhase::capturing &&
        m_model->acceptedFrameCount() < 2 && !m_model->isAutoScrolling())
        return ScrollingCaptureMessage::scrollOrAutoscrollHint;
    return std::nullopt;
}

bool ScrollingCaptureCoordinator::handleEscape() {
    if (!m_model)
        return false;
    switch (m_model->phase()) {
    case ScrollingCapturePhase::ready:
        ++m_metrics.preStartEscapeCancelCount;
        cancel();
        return true;
    case ScrollingCapturePhase::capturing:
    case ScrollingCapturePhase::stopped:
        cancel();
        return true;
    case ScrollingCapturePhase::finalizing:
    case ScrollingCapturePhase::saving:
        ++m_metrics.finalizingBlockedInputCount;
        return true;
    }
    return false;
}

void ScrollingCaptureCoordinator::installSessionKeyMonitors() {
    if (m_keyMonitorsInstalled)
        return;
    m_keyMonitorsInstalled = true;
    qApp->installEventFilter(this);
    if (m_deps.keyMonitor) {
        QPointer<ScrollingCaptureCoordinator> self(this);
        m_deps.keyMonitor->start([self](const KeyEvent& event) {
            if (event.type != KeyEvent::Type::keyDown || event.keyCode != escapeKeyCode)
                return;
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->handleEscape();
            });
        });
    }
}

void ScrollingCaptureCoordinator::removeSessionKeyMonitors() {
    if (!m_keyMonitorsInstalled)
        return;
    m_keyMonitorsInstalled = false;
    qApp->removeEventFilter(this);
    if (m_deps.keyMonitor)
        m_deps.keyMonitor->stop();
}

bool ScrollingCaptureCoordinator::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        watched->isWidgetType())
        return handleEscape();
    return QObject::eventFilter(watched, event);
}

void ScrollingCaptureCoordinator::installScrollMonitor() {
    if (m_scrollMonitorInstalled || !m_deps.scrollMonitor)
        return;
    m_scrollMonitorInstalled = true;
    QPointer<ScrollingCaptureCoordinator> self(this);
    m_deps.scrollMonitor->start([self](const ScrollWheelMonitor::Event& event) {
        // The pointer is read as the event arrives, before anything queued moves it on.
        if (!self)
            return;
        const QPointF pointer = self->m_deps.pointerLocation ? self->m_deps.pointerLocation() : QPointF();
        QTimer::singleShot(0, self, [self, event, pointer] {
            if (self)
                self->handleScrollEvent(event, pointer);
        });
    });
}

void ScrollingCaptureCoordinator::removeScrollMonitor() {
    if (!m_scrollMonitorInstalled)
        return;
    m_scrollMonitorInstalled = false;
    if (m_deps.scrollMonitor)
        m_deps.scrollMonitor->stop();
}

void ScrollingCaptureCoordinator::prewarmCaptureContext() {
    if (!m_selectedRect || !m_deps.prepareContext)
        return;
    auto token = std::make_shared<int>(0);
    m_prepareToken = token;
    std::weak_ptr<int> weak = token;
    QPointer<ScrollingCaptureCoordinator> self(this);
    const QRectF rect = *m_selectedRect;
    auto prefetch = m_prefetchedContentTask;
    auto prepare = m_deps.prepareContext;
    [[maybe_unused]] auto task = [](QPointer<ScrollingCaptureCoordinator> self, std::weak_ptr<int> weak,
                                    QRectF rect, std::shared_ptr<ShareableContentLoad> prefetch,
                                    decltype(prepare) prepare) -> QCoro::Task<void> {
        auto preparing = prepare(rect, prefetch);
        CaptureExpected<PreparedAreaCaptureContext> context = co_await preparing;
        if (!self || weak.expired() || !context)
            co_return;
        self->m_preparedContext = *context;
        self->m_captureScaleFactor = std::max(context->scaleFactor, context->minimumOutputScaleFactor);
        self->m_prepareToken.reset();
    }(self, weak, rect, prefetch, prepare);
}

QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>>
ScrollingCaptureCoordinator::ensurePreparedCaptureContext() {
    QPointer<ScrollingCaptureCoordinator> self(this);
    // A preparation under way ends soon; wait for it rather than start another.
    while (self && !self->m_preparedContext && self->m_prepareToken) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(16));
        co_await pause;
    }
    if (!self || !self->m_selectedRect || !self->m_deps.prepareContext)
        co_return std::unexpected(
            CaptureFailure(CaptureError::captureFailed(QStringLiteral("no region selected"))));
    if (self->m_preparedContext)
        co_return *self->m_preparedContext;
    auto preparing = self->m_deps.prepareContext(*self->m_selectedRect, self->m_prefetchedContentTask);
    CaptureExpected<PreparedAreaCaptureContext> context = co_await preparing;
    if (!self)
        co_return context;
    if (context) {
        self->m_preparedContext = *context;
        self->m_captureScaleFactor = std::max(context->scaleFactor, context->minimumOutputScaleFactor);
    }
    co_return context;
}

void ScrollingCaptureCoordinator::flushSessionMetricsIfNeeded(const QString& reason) {
    if (m_didFlushSessionMetrics || !m_metrics.hadActivity())
        return;
    m_didFlushSessionMetrics = true;
    const auto context = m_metrics.summaryContext(reason, now());
    logDebug(QStringLiteral("session-summary"), context);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Scrolling capture session metrics"), context);
}

void ScrollingCaptureCoordinator::logDebug(const QString& event, QMap<QString, QString> context) const {
    context[QStringLiteral("generation")] = QString::number(m_generation);
    ::logDebug(DiagnosticLogCategory::capture, QStringLiteral("ScrollingCaptureDebug ") + event, context);
}
