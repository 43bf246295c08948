// The classic area capture of the view model: its start, the frozen selection and its completion,
// and the stills gathered across displays.

#include "ScreenCaptureViewModel.h"

#include "AreaCaptureSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Capture/AreaSelectionController.h"
#include "Services/Capture/FrozenAreaCaptureSession.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/ScreenshotLastAreaStore.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Capture/WindowSelectionQueryService.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Shared/Localization/L10n.h"

#include <QCoroFuture>
#include <QTimer>
#include <QtConcurrentRun>
#include <cmath>

using namespace AreaCaptureSupport;

CaptureExclusions ScreenCaptureViewModel::AreaLaunch::exclusions() const {
    return CaptureExclusions{.desktopIcons = excludeDesktopIcons,
                             .desktopWidgets = excludeDesktopWidgets,
                             .ownApplication = excludeOwnApplication};
}

AreaSelectionController& ScreenCaptureViewModel::areaSelection() {
    if (!m_deps.areaSelectionController)
        m_deps.areaSelectionController = &AreaSelectionController::shared();
    return *m_deps.areaSelectionController;
}

void ScreenCaptureViewModel::afterSettleDelay(const std::shared_ptr<HiddenWindowSession>& hidden,
                                              double delay, std::function<void()> step) {
    int ms = 0;
    if (hidden->didHideWindows()) {
        // X11 cannot leave a window out of a grab: the server must have unmapped ours first.
        hidden->waitUntilUncovered();
        ms = int(std::lround(delay * 1000));
    }
    QTimer::singleShot(ms, qApp, std::move(step));
}

QCoro::Task<CaptureContext> ScreenCaptureViewModel::contextOfWindow(const WindowCaptureTarget& target) const {
    ScreenCaptureBackend* backend = &m_deps.captureManager->backend();
    QFuture<CaptureContext> naming =
        QtConcurrent::run([backend, pid = target.ownerPID, title = target.title] {
            const auto content = backend->shareableContent(false);
            return CaptureContext::fromPID(content ? &*content : nullptr, pid, title);
        });
    const CaptureContext context = co_await naming;
    co_return context;
}

QFuture<CaptureContext> ScreenCaptureViewModel::startFrontmostContext() const {
    ScreenCaptureBackend* backend = &m_deps.captureManager->backend();
    return QtConcurrent::run([backend] { return CaptureContext::fromFrontmostApp(*backend); });
}

// ---- Classic area capture start ----

void ScreenCaptureViewModel::startAreaCapture(AreaSelectionInteractionMode mode) {
    if (m_isAreaSelectionActive) {
        logDebug(DiagnosticLogCategory::capture, QStringLiteral("captureArea blocked: already active"));
        return;
    }
    const auto folder = askForExportDirectory();
    if (!folder)
        return;
    AreaLaunch launch;
    launch.saveDirectory = *folder;
    launch.initialInteractionMode = mode;
    launch.pendingContext = startFrontmostContext();
    m_isAreaSelectionActive = true;
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Area capture flow started"),
            LogContext{{QStringLiteral("format"), resolvedFormat().fileExtension()},
                       {QStringLiteral("initialMode"), mode == AreaSelectionInteractionMode::applicationWindow
                                                           ? QStringLiteral("application")
                                                           : QStringLiteral("manual")}});
    launch.activeDisplayID = activeDisplayID();
    launch.showCursor = showsCursorInScreenshots();
    launch.excludeDesktopIcons = excludesDesktopIcons();
    launch.excludeDesktopWidgets = excludesDesktopWidgets();
    launch.excludeOwnApplication = !includesOwnAppInScreenshots();
    if (!freezesAreaCapture())
        launch.immediateMenuBarPopoverCaptures =
            WindowSelectionQueryService::captureImmediateMenuBarPopoverCaptures(*m_deps.captureManager,
                                                                                launch.excludeOwnApplication);
    launch.prefetchedContentTask = m_deps.captureManager->prefetchShareableContent(
        launch.excludeDesktopIcons || launch.excludeDesktopWidgets, false);
    launch.hiddenWindowSession = hideVisibleNormalWindowsIfNeeded(launch.excludeOwnApplication);
    if (!freezesAreaCapture()) {
        // The live overlay takes its magnifier still at once: our windows must be off the screen.
        if (launch.hiddenWindowSession->didHideWindows())
            launch.hiddenWindowSession->waitUntilUncovered();
        startLiveAreaSelection(launch);
        return;
    }
    QPointer<ScreenCaptureViewModel> self(this);
    const auto hidden = launch.hiddenWindowSession;
    AreaSelectionController* controller = &areaSelection();
    afterSettleDelay(hidden, frozenSnapshotWindowHideSettleDelay, [self, controller, launch]() mutable {
        if (!self) {
            logWarning(DiagnosticLogCategory::capture, QStringLiteral("captureArea: self deallocated"));
            launch.hiddenWindowSession->restore();
            controller->cancelSelection();
            return;
        }
        self->runFrozenAreaStart(std::move(launch));
    });
}

QCoro::Task<void> ScreenCaptureViewModel::runFrozenAreaStart(AreaLaunch launch) {
    setCapturing(true);
    const qint64 started = nowMs();
    if (!launch.prefetchedContentTask)
        launch.prefetchedContentTask = m_deps.captureManager->prefetchShareableContent(
            launch.excludeDesktopIcons || launch.excludeDesktopWidgets, false);
    auto capturing = m_deps.captureManager->captureDisplaySnapshots(QSet<quint32>{launch.activeDisplayID},
                                                                    launch.showCursor, launch.exclusions(),
                                                                    launch.prefetchedContentTask);
    const auto snapshots = co_await capturing;
    if (!snapshots) {
        setCapturing(false);
        m_isAreaSelectionActive = false;
        failCapture(asCaptureError(snapshots.error()));
        launch.hiddenWindowSession->restore();
        logErrorMessage(DiagnosticLogCategory::capture, QStringLiteral("Frozen area capture setup failed: ") +
                                                            snapshots.error().localizedDescription());
        co_return;
    }
    const auto session = sessionOf(*snapshots);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Frozen area snapshot prepared"),
            LogContext{{QStringLiteral("displayID"), QString::number(launch.activeDisplayID)},
                       {QStringLiteral("duration_ms"), QString::number(nowMs() - started)},
                       {QStringLiteral("mode"), QStringLiteral("screencapturekit")}});
    setCapturing(false);
    startFrozenAreaSelection(session, launch);
}

// ---- Frozen selection and its completion ----

void ScreenCaptureViewModel::startFrozenAreaSelection(
    const std::shared_ptr<FrozenAreaCaptureSession>& frozenSession, const AreaLaunch& launch) {
    cancelLazyAreaSnapshotTasks(true);
    const QUuid sessionID = QUuid::createUuid();
    m_activeAreaSelectionSessionID = sessionID;
    QPointer<ScreenCaptureViewModel> self(this);
    AreaSelectionController::SessionOptions options;
    options.backdrops = frozenSession->backdrops();
    options.applicationConfiguration =
        AreaSelectionApplicationConfiguration{launch.prefetchedContentTask, launch.excludeOwnApplication, {}};
    options.initialInteractionMode = launch.initialInteractionMode;
    options.dismissesAfterSelection = true;
    options.onDisplayActivationRequested = [self, sessionID, frozenSession, launch](quint32 displayID) {
        if (self)
            self->prepareLazyFrozenDisplay(displayID, sessionID, frozenSession, launch);
    };
    options.onTransitionRecapture = [self, sessionID, frozenSession, launch] {
        if (self)
            self->refreshFrozenDisplaysAfterTransition(sessionID, frozenSession, launch);
    };
    options.allowsRepeatAreaCompletion = true;
    areaSelection().startSelection(
        SelectionMode::screenshot, std::move(options),
        [self, frozenSession, launch](std::optional<AreaSelectionResult> result) {
            if (!self) {
                logWarning(DiagnosticLogCategory::capture,
                           QStringLiteral("captureArea completion: self deallocated"));
                frozenSession->invalidate();
                launch.hiddenWindowSession->restore();
                return;
            }
            self->completeFrozenAreaSelection(std::move(result), frozenSession, launch);
        });
}

void ScreenCaptureViewModel::completeFrozenAreaSelection(
    std::optional<AreaSelectionResult> result, std::shared_ptr<FrozenAreaCaptureSession> frozenSession,
    AreaLaunch launch) {
    if (!result) {
        cancelLazyAreaSnapshotTasks(true);
        frozenSession->invalidate();
        launch.hiddenWindowSession->restore();
        logInfo(DiagnosticLogCategory::capture, QStringLiteral("Area capture cancelled by user"));
        setLastCaptureResult(CaptureResult::failure(CaptureError::cancelled()));
        m_isAreaSelectionActive = false;
        return;
    }
    if (!result->target.isWindow())
        ScreenshotLastAreaStore::save(result->rect(), *m_deps.defaults);
    cancelLazyAreaSnapshotTasks(false);
    captureFrozenAreaSelection(std::move(*result), std::move(frozenSession), std::move(launch));
    m_isAreaSelectionActive = false;
}

void ScreenCaptureViewModel::finishAreaCapture(const CaptureResult& result,
                                               const std::shared_ptr<FrozenAreaCaptureSession>& session,
                                               const AreaLaunch& launch) {
    if (session)
        session->invalidate();
    setCapturing(false);
    setLastCaptureResult(result);
    if (result.isSuccess())
        m_deps.playScreenshotCapture();
    tellIfFailed(result);
    m_lazyAreaSnapshotFailedDisplayIDs.clear();
    launch.hiddenWindowSession->restore();
}

QCoro::Task<void> ScreenCaptureViewModel::captureFrozenAreaSelection(
    AreaSelectionResult result, std::shared_ptr<FrozenAreaCaptureSession> frozenSession, AreaLaunch launch) {
    setCapturing(true);
    auto yielding = yieldToEventLoop();
    co_await yielding;
    const QUrl folder =
        m_deps.tempCaptureManager->resolveSaveDirectory(CaptureType::screenshot, launch.saveDirectory);
    launch.context = co_await launch.pendingContext;

    if (const auto window = result.target.windowTarget()) {
        auto naming = contextOfWindow(*window);
        const CaptureContext context = co_await naming;
        logInfo(DiagnosticLogCategory::capture, QStringLiteral("Application mode target selected"),
                LogContext{{QStringLiteral("windowID"), QString::number(window->windowID)},
                           {QStringLiteral("rect"), LogText::size(window->frame)}});
        auto capture = m_deps.captureManager->captureWindow(
            *window, folder, std::nullopt, resolvedFormat(), launch.showCursor, launch.exclusions(),
            launch.prefetchedContentTask, std::nullopt, context);
        const CaptureResult captured = co_await capture;
        finishAreaCapture(captured, frozenSession, launch);
        co_return;
    }

    const QRectF rect = result.rect();
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Area selected from frozen snapshot"),
            LogContext{{QStringLiteral("rect"), LogText::size(rect)}});
    if (!result.spansMultipleDisplays() && !frozenSession->containsSnapshot(result.displayID)) {
        if (m_lazyAreaSnapshotFailedDisplayIDs.contains(result.displayID)) {
            logInfo(DiagnosticLogCategory::capture,
                    QStringLiteral("Using live area capture fallback after lazy snapshot failure"),
                    LogContext{{QStringLiteral("displayID"), QString::number(result.displayID)}});
            auto capture = m_deps.captureManager->captureArea(rect, folder, std::nullopt, resolvedFormat(),
                                                              launch.showCursor, launch.exclusions(),
                                                              launch.prefetchedContentTask, launch.context);
            const CaptureResult captured = co_await capture;
            finishAreaCapture(captured, frozenSession, launch);
            co_return;
        }
        frozenSession->invalidate();
        setCapturing(false);
        failCapture(CaptureError::captureFailed(CaptureErrorText::selectionOutsideDisplayBounds()));
        logErrorMessage(DiagnosticLogCategory::capture,
                        QStringLiteral("Area selection completed without a frozen snapshot"),
                        LogContext{{QStringLiteral("displayID"), QString::number(result.displayID)}});
        m_lazyAreaSnapshotFailedDisplayIDs.clear();
        launch.hiddenWindowSession->restore();
        co_return;
    }

    const auto cropFailed = [&](const CaptureFailure& failure) {
        frozenSession->invalidate();
        setCapturing(false);
        failCapture(asCaptureError(failure));
        logErrorMessage(DiagnosticLogCategory::capture,
                        QStringLiteral("Frozen area crop failed: ") + failure.localizedDescription());
        m_lazyAreaSnapshotFailedDisplayIDs.clear();
        launch.hiddenWindowSession->restore();
    };
    if (result.spansMultipleDisplays()) {
        auto ensuring = ensureFrozenSnapshots(result.displayIDs, frozenSession, launch);
        const auto ensured = co_await ensuring;
        if (!ensured) {
            cropFailed(ensured.error());
            co_return;
        }
    }
    const QHash<quint32, FrozenDisplaySnapshot> snapshots = frozenSession->allSnapshots();
    const qint64 cropStart = nowMs();
    const bool composite = result.spansMultipleDisplays();
    QFuture<std::expected<FrozenAreaCropResult, CaptureError>> cropping =
        QtConcurrent::run([snapshots, result, composite] {
            return composite ? FrozenAreaCaptureSession::cropCompositeImage(snapshots, result, 1.0)
                             : FrozenAreaCaptureSession::cropImage(snapshots, result, 1.0);
        });
    const auto crop = co_await cropping;
    if (!crop) {
        cropFailed(CaptureFailure(crop.error()));
        co_return;
    }
    logDebug(DiagnosticLogCategory::capture, QStringLiteral("Frozen area crop completed"),
             LogContext{
                 {QStringLiteral("duration_ms"), QString::number(nowMs() - cropStart)},
                 {QStringLiteral("mode"), composite ? QStringLiteral("composite") : QStringLiteral("single")},
                 {QStringLiteral("width"), QString::number(crop->image.width())},
                 {QStringLiteral("height"), QString::number(crop->image.height())}});
    auto saving = m_deps.captureManager->saveProcessedImage(
        crop->image, folder, std::nullopt, resolvedFormat(), crop->scaleFactor, true, launch.context);
    const CaptureResult saved = co_await saving;
    finishAreaCapture(saved, frozenSession, launch);
}

// ---- Cross-display snapshots ----

QCoro::Task<std::expected<void, CaptureFailure>> ScreenCaptureViewModel::ensureFrozenSnapshots(
    QSet<quint32> displayIDs, std::shared_ptr<FrozenAreaCaptureSession> frozenSession, AreaLaunch launch) {
    QSet<quint32> missing = frozenSession->missingSnapshotDisplayIDs(displayIDs);
    if (missing.isEmpty())
        co_return std::expected<void, CaptureFailure>{};
    const qint64 started = nowMs();
    AreaSelectionController& controller = areaSelection();
    if (!launch.showCursor && !launch.excludeDesktopIcons && !launch.excludeDesktopWidgets) {
        for (quint32 id : sortedIDs(missing)) {
            const auto snapshot = controller.withDisplayOverlayHidden(id, [&] {
                return m_deps.captureManager->captureFastDisplaySnapshot(id, false, CaptureExclusions{},
                                                                         false);
            });
            if (snapshot)
                frozenSession->addSnapshot(*snapshot);
        }
        missing = frozenSession->missingSnapshotDisplayIDs(displayIDs);
    }
    if (!missing.isEmpty()) {
        ScreenCaptureManager* manager = m_deps.captureManager;
        auto capturing = controller.withDisplayOverlaysHiddenAwaiting(missing, [manager, missing, launch] {
            return manager->captureDisplaySnapshots(missing, launch.showCursor, launch.exclusions(),
                                                    launch.prefetchedContentTask);
        });
        const auto captured = co_await capturing;
        if (!captured)
            co_return std::unexpected(captured.error());
        for (const FrozenDisplaySnapshot& snapshot : *captured)
            frozenSession->addSnapshot(snapshot);
    }
    if (!frozenSession->missingSnapshotDisplayIDs(displayIDs).isEmpty())
        co_return std::unexpected(CaptureFailure(CaptureError::noDisplayFound()));
    logAgainstTarget(QStringLiteral("Cross-display frozen snapshots ensured"), nowMs() - started,
                     LogContext{{QStringLiteral("displayCount"), QString::number(displayIDs.size())}});
    co_return std::expected<void, CaptureFailure>{};
}
