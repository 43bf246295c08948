/*
 * Drives a scrolling capture from the selected region to the exported image. A session is set up
 * in the ready phase, captures until it is halted or finished, and passes through saving on its
 * way out; a failed export puts it back in the stopped phase. Finishing and exporting are
 * coroutines on the main thread that can outlive their session, so they carry its generation
 * number and give up when it no longer matches. Success, Escape, quit and a new session all end in
 * cancel(), which raises that number, tears everything down and then calls the end callbacks.
 */
#include "ScrollingCaptureCoordinator.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/KeyEventMonitor.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "ScrollingCaptureAsync.h"
#include "ScrollingCaptureChromePanel.h"
#include "ScrollingCaptureCoordinatorChrome.h"
#include "ScrollingCaptureFrameSource.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QApplication>
#include <QCoroFuture>
#include <QKeyEvent>
#include <QPromise>
#include <QTimer>

namespace {

// Indexed by the numeric value of the phase, so the order here has to follow the enum.
constexpr const char* phaseNames[] = {"ready", "capturing", "stopped", "finalizing", "saving"};

} // namespace

ScrollingCaptureCoordinator::ScrollingCaptureCoordinator(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_ownWindowsWatch(new QTimer(this)) {
    // The timer is only set up here: beginSession() starts it when there is an ownWindows
    // dependency, and cancel() stops it.
    m_ownWindowsWatch->setInterval(ownWindowsWatchMs);
    connect(m_ownWindowsWatch, &QTimer::timeout, this, [this] { hideOwnWindowsOverRegion(); });
}

ScrollingCaptureCoordinator::~ScrollingCaptureCoordinator() {
    // Both callbacks are taken out first, because cancel() would otherwise find them and call them
    // from inside the destructor.
    const auto ended = std::exchange(m_onSessionEnded, nullptr);
    const auto quitEnded = std::exchange(m_quitEnded, nullptr);
    cancel();
    (void)ended; // the process is going: nothing left to restore
    (void)quitEnded;
}

qint64 ScrollingCaptureCoordinator::maxOutputHeight() const {
    // WebP cannot store more than 16383 pixels a side, so it has a limit of its own.
    return m_format.kind() == ImageFormat::Kind::webp ? webpMaxOutputHeight : defaultMaxOutputHeight;
}

// ---- Begin, start, halt ----

void ScrollingCaptureCoordinator::beginSession(QRectF rect, ImageFormat format,
                                               std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
                                               std::function<void()> onSessionEnded) {
    cancel();
    ++m_sessionGeneration;
    // A drag up or to the left can give negative sizes: x 200 with width -50 becomes x 150 with
    // width 50.
    rect = rect.normalized();
    m_onSessionEnded = std::move(onSessionEnded);
    m_model = new ScrollingCaptureSessionModel(rect, this);
    m_selectedRect = rect;
    m_format = format;
    m_prefetchedContentTask = std::move(prefetchedContentTask);
    const auto d = display(rect);
    // Falls back to 1 when no display is found for the rectangle, and does not go below 1 when one
    // is.
    m_captureScaleFactor = d ? std::max(1.0, d->scaleFactor) : 1.0;
    resetStitchingState();
    m_commitScheduler = makeCommitScheduler();
    m_metrics = ScrollingCaptureSessionMetrics();
    m_didFlushSessionMetrics = false;
    m_isFinishRequested = false;
    m_autoScrollController.start(m_sessionGeneration);
    if (m_deps.makeRegionOverlays) {
        m_overlays = m_deps.makeRegionOverlays();
        QPointer<ScrollingCaptureCoordinator> self(this);
        ScrollingCaptureRegionCallbacks callbacks;
        callbacks.didMove = [self](const QRectF& r) {
            if (self)
                self->updateSelectedRect(r, false);
        };
        callbacks.didResize = callbacks.didMove;
        callbacks.didReselect = [self](const QRectF& r) {
            if (self)
                self->updateSelectedRect(r, true);
        };
        // The rectangle follows the pointer throughout a move or resize, while the preparation is
        // refreshed once, when the gesture ends.
        callbacks.didFinishMoving = [self] {
            if (self)
                self->refreshSelectionPreparation();
        };
        callbacks.didFinishResizing = callbacks.didFinishMoving;
        m_overlays->show(rect, std::move(callbacks));
    }
    makeChrome();
    connect(m_model, &ScrollingCaptureSessionModel::willChange, this, [this] { scheduleChromeLayout(); });
    updatePreviewGeometry();
    layoutChrome();
    hideOwnWindowsOverRegion();
    if (m_deps.ownWindows)
        m_ownWindowsWatch->start();
    installSessionKeyMonitors();
    prewarmCaptureContext(rect);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Scrolling capture session ready"),
            LogContext{{QStringLiteral("rect"),
                        QStringLiteral("%1x%2").arg(int(rect.width())).arg(int(rect.height()))}});
}

void ScrollingCaptureCoordinator::startCapture() {
    // Only a ready session can start, so a second press while capturing does nothing.
    if (!m_model || m_model->phase() != ScrollingCapturePhase::ready)
        return;
    m_model->setHelpVisible(false);
    if (m_overlays)
        m_overlays->setInteractionEnabled(false);
    // The phase has to change before the message is chosen: restingMessage() gives the scroll hint
    // only while capturing.
    m_model->setPhase(ScrollingCapturePhase::capturing);
    showMessage(restingMessage(), false);
    installScrollMonitor();
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda at its first suspension.
    [[maybe_unused]] auto task = [](QPointer<ScrollingCaptureCoordinator> self) -> QCoro::Task<void> {
        // The border has just dropped its handles, which reach over the region's edge: the first
        // frame waits until that repaint (and a compositing manager's next frame) is on screen.
        if (self->m_overlays) {
            // repaint() draws at once, where update() would only queue the drawing for later.
            for (QWidget* w : self->m_overlays->windows())
                w->repaint();
            auto settle = scrollingCaptureSleep(firstFrameSettleMs);
            co_await settle;
            // During the pause the session may have been cancelled or halted, or the coordinator
            // destroyed.
            if (!self || self->m_model == nullptr ||
                self->m_model->phase() != ScrollingCapturePhase::capturing)
                co_return;
        }
        auto live = self->startLivePreviewIfPossible();
        co_await live;
        if (!self)
            co_return;
        auto refresh = self->refreshPreview(QStringLiteral("Initial frame captured"), std::nullopt);
        co_await refresh;
    }(QPointer<ScrollingCaptureCoordinator>(this));
}

void ScrollingCaptureCoordinator::haltCapture(ScrollingCaptureMessage message) {
    if (!m_model || m_model->phase() != ScrollingCapturePhase::capturing)
        return;
    if (m_autoScrollRun)
        stopAutoScrolling(ScrollingCaptureAutoScrollStopReason::userToggle);
    cancelRefreshLoop();
    // Drops only the commit that waits; one already running goes on to its end.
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
    // The flag is set before the coroutine starts, so a second press is refused even while the
    // phase still reads capturing. Such presses, and those made while the model is locked, are
    // just counted.
    if (m_model->canFinishCapture() && !m_isFinishRequested) {
        m_isFinishRequested = true;
        const bool wasCapturing = m_model->phase() == ScrollingCapturePhase::capturing;
        [[maybe_unused]] auto task = finish(m_sessionGeneration, action, wasCapturing);
        return;
    }
    if (m_model->isInteractionLocked() || m_isFinishRequested)
        ++m_metrics.finalizingBlockedInputCount;
}

// Ends the session for a quit and reports through the callback: at once without a session, after
// cancel() when there is nothing to keep, and otherwise when the finish has saved the image or
// failed.
void ScrollingCaptureCoordinator::endForQuit(std::function<void()> ended) {
    if (!m_model) {
        if (ended)
            ended();
        return;
    }
    // Quit requests that overlap are chained: after calls with A and then B, the stored callback
    // runs A first and B second.
    if (m_quitEnded)
        ended = [first = std::exchange(m_quitEnded, nullptr), then = std::move(ended)] {
            first();
            if (then)
                then();
        };
    // Stored before any of the paths below, since cancel() and returnToResultBar() look for it
    // there.
    m_quitEnded = std::move(ended);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Scrolling capture ends for quit"),
            LogContext{{QStringLiteral("phase"), QString::fromLatin1(phaseNames[size_t(m_model->phase())])},
                       {QStringLiteral("finishing"),
                        m_isFinishRequested ? QStringLiteral("true") : QStringLiteral("false")}});
    if (m_isFinishRequested || m_model->isInteractionLocked())
        return; // the finish under way ends the session
    if (!m_model->canFinishCapture()) {
        cancel(); // nothing captured yet
        return;
    }
    m_isFinishRequested = true;
    // Makes exportImage() use saveForQuit, where there is one, in place of the normal download.
    m_isSavingForQuit = true;
    const bool wasCapturing = m_model->phase() == ScrollingCapturePhase::capturing;
    [[maybe_unused]] auto task =
        finish(m_sessionGeneration, ScrollingCaptureCompletionAction::download, wasCapturing);
}

// Takes the session to the saving phase and exports it. A capture still running is first brought
// to rest in order: auto-scroll, then commits, then any preview refresh, and then one last frame
// is taken. From the stopped phase it goes straight to merging. The members are checked again
// after the awaits, as the session may have ended in between.
QCoro::Task<void> ScrollingCaptureCoordinator::finish(qint64 g, ScrollingCaptureCompletionAction action,
                                                      bool wasCapturing) {
    QPointer<ScrollingCaptureCoordinator> self(this);
    if (wasCapturing) {
        if (m_autoScrollRun) {
            // The step under way is committed first; the image is finalized after the run.
            stopAutoScrolling(ScrollingCaptureAutoScrollStopReason::finishRequested);
            while (self && m_autoScrollRun) {
                auto pause = scrollingCaptureSleep(20);
                co_await pause;
            }
            if (!self)
                co_return;
        }
        if (m_commitScheduler) {
            auto idle = m_commitScheduler->waitForIdle();
            co_await idle;
            if (!self)
                co_return;
        }
        while (self && m_isRefreshingPreview) {
            auto pause = scrollingCaptureSleep(20);
            co_await pause;
        }
        // A different generation means that this session was cancelled, perhaps with a new one
        // already open, whose model must not be touched.
        if (!self || m_sessionGeneration != g || !m_model)
            co_return;
        if (m_model->phase() != ScrollingCapturePhase::capturing) {
            // Halted meanwhile (the height limit): carry on from the stopped bar, so that the
            // image is still saved instead of the bar going dead.
            if (m_model->phase() != ScrollingCapturePhase::stopped) {
                // Neither capturing nor stopped: this finish gives up and allows another. With a
                // quit waiting, returnToResultBar() ends the session, as the quit would otherwise
                // wait forever.
                m_isFinishRequested = false;
                if (m_quitEnded)
                    returnToResultBar();
                co_return;
            }
        } else {
            // The phase changes before the last frame is requested, so that Escape is swallowed
            // from here on instead of cancelling the capture.
            beginFinalizing();
            auto last =
                refreshPreview(QStringLiteral("Final visible frame captured before export"), std::nullopt);
            co_await last;
            if (!self || m_sessionGeneration != g)
                co_return;
            removeScrollMonitor();
            stopLivePreviewIfNeeded();
            m_metrics.recordFinalizingCompleted(scrollingCaptureUptime());
            if (!m_model)
                co_return;
        }
    }
    // Reached from a bar that was already stopped, after a halt during the waits above, or after
    // the final frame.
    m_model->setPhase(ScrollingCapturePhase::saving);
    showMessage(std::nullopt, false);
    auto merging = mergedImageOffMain();
    std::optional<QImage> image = co_await merging;
    if (!self || m_sessionGeneration != g)
        co_return;
    // No stitcher and an empty merge are treated alike: the bar comes back with an error message.
    if (!image || image->isNull()) {
        returnToResultBar();
        showMessage(ScrollingCaptureMessage::unableToScrollshot, true);
        co_return;
    }
    auto exporting = exportImage(std::move(*image), action, g);
    co_await exporting;
}

void ScrollingCaptureCoordinator::beginFinalizing() {
    if (!m_model)
        return;
    cancelRefreshLoop();
    m_model->setPhase(ScrollingCapturePhase::finalizing);
    ++m_metrics.finalizingStartCount;
    m_metrics.finalizingStartedAt = scrollingCaptureUptime();
}

QCoro::Task<std::optional<QImage>> ScrollingCaptureCoordinator::mergedImageOffMain() {
    // This reference keeps the stitcher alive while the queue works on it, even if cancel() drops
    // the member in the meantime.
    std::shared_ptr<ScrollingCaptureStitcher> stitcher = m_stitcher;
    if (!stitcher)
        co_return std::nullopt;
    // QPromise can be moved but not copied, so the queued closure shares it through a pointer.
    auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
    QFuture<std::optional<QImage>> future = promise->future();
    promise->start();
    m_processingQueue.async([promise, stitcher] {
        promise->addResult(stitcher->mergedImage());
        promise->finish();
    });
    co_return co_await future;
}

QCoro::Task<void>
ScrollingCaptureCoordinator::exportImage(QImage image, ScrollingCaptureCompletionAction action, qint64 g) {
    QPointer<ScrollingCaptureCoordinator> self(this);
    const double scale = m_captureScaleFactor;
    switch (action) {
    case ScrollingCaptureCompletionAction::copyToClipboard: {
        auto copying = m_deps.copyBitmap(image, scale);
        const bool copied = co_await copying;
        if (!self || m_sessionGeneration != g)
            co_return;
        if (!copied) {
            returnToResultBar();
            showMessage(ScrollingCaptureMessage::unableToScrollshot, true);
            co_return;
        }
        // Flushed before cancel(), which would otherwise record the session as "cancelled"; the
        // flush works once per session, so the first reason stands.
        flushSessionMetricsIfNeeded(QStringLiteral("copied"));
        if (m_deps.playCaptureSound)
            m_deps.playCaptureSound();
        cancel();
        co_return;
    }
    case ScrollingCaptureCompletionAction::download: {
        // Without a saveForQuit dependency, a quit uses the normal download as well.
        const auto& save = m_isSavingForQuit && m_deps.saveForQuit ? m_deps.saveForQuit : m_deps.download;
        auto downloading = save(image, scale, m_format);
        const CaptureDownloadOutcome outcome = co_await downloading;
        if (!self || m_sessionGeneration != g)
            co_return;
        // Any outcome other than saved returns to the bar without an error message, and the image
        // can be exported again.
        if (outcome.kind() != CaptureDownloadOutcome::Kind::saved) {
            returnToResultBar();
            co_return;
        }
        flushSessionMetricsIfNeeded(QStringLiteral("download"));
        cancel();
        co_return;
    }
    case ScrollingCaptureCompletionAction::edit: {
        auto saving = m_deps.saveForEditor(image, scale);
        const CaptureResult result = co_await saving;
        if (!self || m_sessionGeneration != g)
            co_return;
        // The editor is handed a file URL, so a success that does not point to a local file counts
        // as a failure.
        if (!result.isSuccess() || !result.url().isLocalFile()) {
            returnToResultBar();
            showMessage(ScrollingCaptureMessage::unableToScrollshot, true);
            co_return;
        }
        flushSessionMetricsIfNeeded(QStringLiteral("edit"));
        // The session's overlays and chrome are closed, and our hidden windows restored, before
        // the editor opens. The result is a local value and outlives the teardown.
        cancel();
        if (m_deps.openEditor)
            m_deps.openEditor(result.url());
        co_return;
    }
    }
}

// Makes the bar usable again after a failed export. Callers may still call showMessage() after the
// quit path: the model is gone by then, and no message is set.
void ScrollingCaptureCoordinator::returnToResultBar() {
    m_isFinishRequested = false;
    // A quit waits for no one to press the bar again: the session ends without its image.
    if (m_quitEnded) {
        logWarning(DiagnosticLogCategory::capture, QStringLiteral("Scrolling capture not kept at quit"));
        cancel();
        return;
    }
    if (m_model)
        m_model->setPhase(ScrollingCapturePhase::stopped);
}

// The one teardown for every way a session ends. It may also be called with no session open, as
// beginSession() does the first time, because the steps allow for missing parts. Metrics are
// flushed first, while they still describe this session.
void ScrollingCaptureCoordinator::cancel() {
    flushSessionMetricsIfNeeded(QStringLiteral("cancelled"));
    stopAutoScrolling(ScrollingCaptureAutoScrollStopReason::cancelRequested);
    restorePointerAfterAutoScroll();
    m_settledAutoScrollFrame.reset();
    m_settledAutoScrollStill.reset();
    // From here on a finish or export that wakes up finds another number and leaves without
    // touching the state.
    ++m_sessionGeneration;
    m_autoScrollController.invalidate(m_sessionGeneration);
    cancelRefreshLoop();
    m_preparation.reset();
    m_preparationRunning = false;
    if (m_commitScheduler)
        m_commitScheduler->cancel();
    m_commitScheduler.reset();
    m_messageDismissal.reset();
    stopLivePreviewIfNeeded();
    removeScrollMonitor();
    removeSessionKeyMonitors();
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_isChromeLayoutScheduled = false;
    if (m_overlays) {
        m_overlays->close();
        m_overlays.reset();
    }
    closeChrome();
    m_chromeOverRegion = false;
    m_chromeLeftRegionAt = 0;
    m_chromeOffForGrab = false;
    m_ownWindowsWatch->stop();
    restoreOwnWindows();
    // Deleted later, since cancel() can be reached from code that the model is still running, such
    // as a handler of one of its signals.
    if (m_model)
        m_model->deleteLater();
    m_model = nullptr;
    m_selectedRect.reset();
    m_prefetchedContentTask.reset();
    m_preparedContext.reset();
    resetStitchingState();
    m_isFinishRequested = false;
    m_isSavingForQuit = false;
    // The callbacks come last, when the state is already clear, so one of them may begin a new
    // session. Each is emptied before it is called, so that a nested cancel() does not call it
    // twice.
    if (auto ended = std::exchange(m_onSessionEnded, nullptr))
        ended();
    if (auto quitEnded = std::exchange(m_quitEnded, nullptr))
        quitEnded();
}

void ScrollingCaptureCoordinator::resetStitchingState() {
    // Drops this reference only; a merge under way on the queue holds its own.
    m_stitcher.reset();
    m_previewImage = QImage();
    m_ring.reset();
    resetPendingScroll();
    m_lockedScrollDirection.reset();
    m_lastScrollEventTime.reset();
    m_lastRefreshTime.reset();
    m_lastAcceptedDeltaPixels.reset();
    m_manualEndRule.reset();
    m_lastJudgedScrollAt = 0;
    m_needsRecoveryCommit = false;
    m_isRefreshingPreview = false;
    m_lastScheduledCommitSequenceNumber = 0;
    m_lastScheduledCommitUpdate.reset();
}

void ScrollingCaptureCoordinator::showMessage(std::optional<ScrollingCaptureMessage> message,
                                              bool transient) {
    // Releasing the token disarms the timer of an earlier transient message: if A is shown and B
    // replaces it before the time is up, A's timer finds its token expired and leaves B alone.
    m_messageDismissal.reset();
    if (m_model)
        m_model->setMessage(message);
    if (!transient || !message)
        return;
    auto token = std::make_shared<int>(0);
    m_messageDismissal = token;
    std::weak_ptr<int> weak = token;
    QPointer<ScrollingCaptureCoordinator> self(this);
    const ScrollingCaptureMessage shown = *message;
    QTimer::singleShot(transientMessageMs, this, [self, weak, shown] {
        // The message is compared too, since the model could have been given another one without a
        // new token.
        if (!self || weak.expired() || !self->m_model || self->m_model->message() != shown)
            return;
        // Goes back to the hint when that still applies, and to no message otherwise.
        self->m_model->setMessage(self->restingMessage());
    });
}

std::optional<ScrollingCaptureMessage> ScrollingCaptureCoordinator::restingMessage() const {
    const bool hints =
        m_deps.defaults ? ScrollingCaptureConfiguration::showHints.readExactly(*m_deps.defaults) : true;
    // The hint stays for 0 or 1 accepted frames and is gone from the second on, when scrolling has
    // evidently begun. Auto-scrolling hides it as well.
    if (hints && m_model && m_model->phase() == ScrollingCapturePhase::capturing &&
        m_model->acceptedFrameCount() < 2 && !m_model->isAutoScrolling())
        return ScrollingCaptureMessage::scrollOrAutoscrollHint;
    return std::nullopt;
}

// ---- Metrics and logging ----

void ScrollingCaptureCoordinator::flushSessionMetricsIfNeeded(const QString& reason) {
    // Written at most once per session, and not at all for one without activity; beginSession()
    // clears the flag for the next.
    if (m_didFlushSessionMetrics || !m_metrics.hadActivity())
        return;
    m_didFlushSessionMetrics = true;
    const QMap<QString, QString> context = m_metrics.summaryContext(reason);
    logDebug(QStringLiteral("session-summary"), context);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Scrolling capture session metrics"), context);
}

void ScrollingCaptureCoordinator::logDebug(const QString& event, QMap<QString, QString> context) const {
    // The context is a copy, so the added generation does not reach the caller's map.
    context[QStringLiteral("generation")] = QString::number(m_sessionGeneration);
    ::logDebug(DiagnosticLogCategory::capture, QStringLiteral("ScrollingCaptureDebug ") + event, context);
}

// Returns whether the key was used, which lets eventFilter() swallow it. Without a session it
// passes on to the application.
bool ScrollingCaptureCoordinator::handleSessionEscapeKey() {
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
    // The image is being made or saved: the key is counted and swallowed, but the session goes on.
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
    // Our own windows: the key may be swallowed. Other applications: observed only.
    qApp->installEventFilter(this);
    if (m_deps.globalKeyMonitor) {
        QPointer<ScrollingCaptureCoordinator> self(this);
        m_deps.globalKeyMonitor->start([self](const KeyEvent& key) {
            if (key.keyCode != VirtualKey::escape || key.isRepeat)
                return;
            // Queued so that the key is handled on the coordinator's own thread and after this
            // callback has returned; handling it may call cancel(), which stops the very monitor
            // that is calling.
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self)
                        self->handleSessionEscapeKey();
                },
                Qt::QueuedConnection);
        });
    }
}

void ScrollingCaptureCoordinator::removeSessionKeyMonitors() {
    if (!m_keyMonitorsInstalled)
        return;
    m_keyMonitorsInstalled = false;
    qApp->removeEventFilter(this);
    if (m_deps.globalKeyMonitor)
        m_deps.globalKeyMonitor->stop();
}

bool ScrollingCaptureCoordinator::eventFilter(QObject* watched, QEvent* event) {
    // A window we hid that its owner shows again, or a new one, over the region is hidden again
    // (one closed meanwhile stays closed: the hold lets go of it).
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() &&
        !sessionWindows().contains(static_cast<QWidget*>(watched))) {
        QPointer<ScrollingCaptureCoordinator> self(this);
        // Waits a turn of the event loop, because the window is still in the middle of being
        // shown.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->hideOwnWindowsOverRegion();
        });
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key counts once: its repeats are passed on. The event stops here only when the
        // session made use of it.
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && handleSessionEscapeKey())
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void ScrollingCaptureCoordinator::installScrollMonitor() {
    if (m_scrollMonitorInstalled || !m_deps.scrollMonitor)
        return;
    QPointer<ScrollingCaptureCoordinator> self(this);
    // Keeps the result of start(): after a failure the flag stays false, so a later call tries
    // again and removal does not stop a monitor that is not running.
    m_scrollMonitorInstalled = m_deps.scrollMonitor->start([self](const ScrollingCaptureScrollEvent& event) {
        if (self)
            self->handleScrollEvent(event);
    });
}

void ScrollingCaptureCoordinator::removeScrollMonitor() {
    // A set flag also means that the monitor exists, so it needs no null check below.
    if (!m_scrollMonitorInstalled)
        return;
    m_scrollMonitorInstalled = false;
    m_deps.scrollMonitor->stop();
}
