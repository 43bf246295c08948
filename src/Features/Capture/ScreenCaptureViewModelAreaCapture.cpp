// The selection-based roads of the view model: the in-place annotation start, the classic area
// capture over frozen or live displays, their completions and the on-demand freezing of displays.

#include "ScreenCaptureViewModel.h"

#include "InlineAreaAnnotateCoordinating.h"
#include "ScrollingCaptureCoordinating.h"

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
#include <QCoroTimer>
#include <QDateTime>
#include <QTimer>
#include <QtConcurrentRun>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

CaptureError asCaptureError(const CaptureFailure& failure) {
    if (const CaptureError* e = failure.captureError())
        return *e;
    return CaptureError::captureFailed(failure.localizedDescription());
}

DiagnosticError diagnosticError(const QString& description) {
    return DiagnosticError{QStringLiteral("ScreenCapture"), 0, description, std::nullopt};
}

// Info up to the 50 ms target, warning above.
void logAgainstTarget(const QString& message, qint64 durationMs, LogContext context) {
    context.insert(QStringLiteral("duration_ms"), QString::number(durationMs));
    context.insert(QStringLiteral("target_ms"), QStringLiteral("50"));
    if (durationMs <= 50)
        logInfo(DiagnosticLogCategory::capture, message, context);
    else
        logWarning(DiagnosticLogCategory::capture, message, context);
}

// Cut out of the stills off the main thread, at no less than their own density.
QFuture<std::expected<FrozenAreaCropResult, CaptureError>>
cropMouseUpSnapshots(const std::vector<FrozenDisplaySnapshot>& snapshots,
                     const AreaSelectionResult& selection) {
    const QHash<quint32, FrozenDisplaySnapshot> map =
        FrozenAreaCaptureSession::fromSnapshots(snapshots)->allSnapshots();
    return QtConcurrent::run([map, selection] {
        return selection.spansMultipleDisplays()
                   ? FrozenAreaCaptureSession::cropCompositeImage(map, selection, 1.0)
                   : FrozenAreaCaptureSession::cropImage(map, selection, 1.0);
    });
}

std::shared_ptr<FrozenAreaCaptureSession> sessionOf(const QHash<quint32, FrozenDisplaySnapshot>& snapshots) {
    return FrozenAreaCaptureSession::fromSnapshots(
        std::vector<FrozenDisplaySnapshot>(snapshots.begin(), snapshots.end()));
}

QList<quint32> sortedIDs(const QSet<quint32>& ids) {
    QList<quint32> list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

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
        WindowSystem::waitUntilUnmapped(hidden->hiddenWindows(), hidden->frames());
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

// MARK: - In-place annotation start

void ScreenCaptureViewModel::startInlineAreaAnnotateCapture() {
    if (!m_deps.inlineAreaAnnotateCoordinator) {
        logUnbuiltFeature(QStringLiteral("inlineAreaAnnotateCapture"));
        return;
    }
    if (m_isAreaSelectionActive) {
        logDebug(DiagnosticLogCategory::capture,
                 QStringLiteral("captureAreaAnnotate blocked: already active"));
        return;
    }
    if (m_deps.scrollingCaptureCoordinator && m_deps.scrollingCaptureCoordinator->isActive())
        m_deps.scrollingCaptureCoordinator->cancel();
    const auto folder = askForExportDirectory();
    if (!folder)
        return;
    AreaLaunch launch;
    launch.saveDirectory = *folder;
    launch.pendingContext = startFrontmostContext();
    m_isAreaSelectionActive = true;
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Inline area annotate flow started"),
            LogContext{{QStringLiteral("format"), resolvedFormat().fileExtension()}});
    launch.activeDisplayID = activeDisplayID();
    launch.showCursor = showsCursorInScreenshots();
    launch.excludeDesktopIcons = excludesDesktopIcons();
    launch.excludeDesktopWidgets = excludesDesktopWidgets();
    launch.excludeOwnApplication = !includesOwnAppInScreenshots();
    launch.prefetchedContentTask = m_deps.captureManager->prefetchShareableContent(
        launch.excludeDesktopIcons || launch.excludeDesktopWidgets, false);
    launch.hiddenWindowSession = hideVisibleNormalWindowsIfNeeded(launch.excludeOwnApplication);
    QPointer<ScreenCaptureViewModel> self(this);
    const auto hidden = launch.hiddenWindowSession;
    afterSettleDelay(hidden, frozenSnapshotWindowHideSettleDelay, [self, launch]() mutable {
        if (!self) {
            launch.hiddenWindowSession->restore();
            return;
        }
        self->runInlineAreaAnnotate(std::move(launch));
    });
}

QCoro::Task<CaptureExpected<std::pair<std::shared_ptr<FrozenAreaCaptureSession>, QString>>>
ScreenCaptureViewModel::prepareInlineAreaAnnotateFrozenSession(
    bool showCursor, bool excludeDesktopIcons, bool excludeDesktopWidgets, bool excludeOwnApplication,
    std::shared_ptr<ShareableContentLoad> prefetchedContentTask) {
    if (!prefetchedContentTask)
        prefetchedContentTask = m_deps.captureManager->prefetchShareableContent(
            excludeDesktopIcons || excludeDesktopWidgets, false);
    auto capturing = m_deps.captureManager->captureDisplaySnapshots(
        std::nullopt, showCursor,
        CaptureExclusions{.desktopIcons = excludeDesktopIcons,
                          .desktopWidgets = excludeDesktopWidgets,
                          .ownApplication = excludeOwnApplication},
        prefetchedContentTask);
    const auto snapshots = co_await capturing;
    if (!snapshots)
        co_return std::unexpected(snapshots.error());
    co_return std::pair{sessionOf(*snapshots), QStringLiteral("screencapturekit-all")};
}

QCoro::Task<void> ScreenCaptureViewModel::runInlineAreaAnnotate(AreaLaunch launch) {
    QPointer<ScreenCaptureViewModel> self(this);
    launch.context = co_await launch.pendingContext;
    if (!self) {
        launch.hiddenWindowSession->restore();
        co_return;
    }
    const WindowSelectionSnapshot windowSnapshot =
        WindowSelectionQueryService::immediateSnapshot(*m_deps.captureManager, launch.excludeOwnApplication);
    setCapturing(true);
    const qint64 started = nowMs();
    auto preparing = prepareInlineAreaAnnotateFrozenSession(
        launch.showCursor, launch.excludeDesktopIcons, launch.excludeDesktopWidgets,
        launch.excludeOwnApplication, launch.prefetchedContentTask);
    auto prepared = co_await preparing;
    if (!prepared) {
        setCapturing(false);
        m_isAreaSelectionActive = false;
        setLastCaptureResult(CaptureResult::failure(asCaptureError(prepared.error())));
        launch.hiddenWindowSession->restore();
        logErrorMessage(DiagnosticLogCategory::capture,
                        QStringLiteral("Inline area annotate setup failed: ") +
                            prepared.error().localizedDescription());
        co_return;
    }
    const auto [session, mode] = *prepared;
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Inline area annotate snapshots prepared"),
            LogContext{{QStringLiteral("displayCount"), QString::number(session->displayIDs().size())},
                       {QStringLiteral("duration_ms"), QString::number(nowMs() - started)},
                       {QStringLiteral("mode"), mode}});
    setCapturing(false);

    std::vector<CaptureScreen> shown;
    for (const CaptureScreen& screen : m_deps.captureManager->screens())
        if (screen.displayID && session->containsSnapshot(screen.displayID))
            shown.push_back(screen);
    quint32 primary = launch.activeDisplayID;
    if (!session->containsSnapshot(primary) && !shown.empty())
        primary = shown.front().displayID;
    if (shown.empty()) {
        m_isAreaSelectionActive = false;
        setLastCaptureResult(CaptureResult::failure(CaptureError::noDisplayFound()));
        launch.hiddenWindowSession->restore();
        session->invalidate();
        co_return;
    }
    InlineAreaAnnotateRequest request{
        shown,          primary,        session->backdrops(),        session, resolvedFormat(),
        launch.context, windowSnapshot, launch.excludeOwnApplication};
    m_deps.inlineAreaAnnotateCoordinator->start(
        std::move(request), [self, hidden = launch.hiddenWindowSession](const CaptureResult& result) {
            if (!self) {
                hidden->restore();
                return;
            }
            self->finishInlineAreaAnnotate(result, hidden);
        });
}

void ScreenCaptureViewModel::finishInlineAreaAnnotate(const CaptureResult& result,
                                                      const std::shared_ptr<HiddenWindowSession>& hidden) {
    m_isAreaSelectionActive = false;
    setLastCaptureResult(result);
    hidden->restore();
    if (const auto error = result.error())
        logInfo(DiagnosticLogCategory::capture, QStringLiteral("Inline area annotate ended"),
                LogContext{{QStringLiteral("result"), error->localizedDescription()}});
}

// MARK: - Classic area capture start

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
            WindowSystem::waitUntilUnmapped(launch.hiddenWindowSession->hiddenWindows(),
                                            launch.hiddenWindowSession->frames());
        startLiveAreaSelection(std::move(launch));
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
        setLastCaptureResult(CaptureResult::failure(asCaptureError(snapshots.error())));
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
    startFrozenAreaSelection(session, std::move(launch));
}

// MARK: - Frozen selection and its completion

void ScreenCaptureViewModel::startFrozenAreaSelection(std::shared_ptr<FrozenAreaCaptureSession> frozenSession,
                                                      AreaLaunch launch) {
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
        setLastCaptureResult(CaptureResult::failure(
            CaptureError::captureFailed(CaptureErrorText::selectionOutsideDisplayBounds())));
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
        setLastCaptureResult(CaptureResult::failure(asCaptureError(failure)));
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

// MARK: - Cross-display snapshots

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

// MARK: - Lazy frozen displays

QCoro::Task<std::optional<FrozenDisplaySnapshot>>
ScreenCaptureViewModel::directDisplayGrab(quint32 displayID) {
    std::optional<CaptureScreen> screen;
    for (const CaptureScreen& s : m_deps.captureManager->screens())
        if (s.displayID == displayID)
            screen = s;
    const auto display = screen ? m_deps.captureManager->backendDisplay(displayID) : std::nullopt;
    if (!display)
        co_return std::nullopt;
    ScreenCaptureBackend* backend = &m_deps.captureManager->backend();
    auto grabbing = areaSelection().withDisplayOverlayHiddenAsync(
        displayID, [backend, display = *display, frame = screen->frame, scale = screen->backingScaleFactor,
                    colorSpace = ScreenCaptureManager::preferredCaptureColorSpaceName(*screen)] {
            return ScreenCaptureManager::captureFastDisplaySnapshotOffMain(*backend, display, frame, scale,
                                                                           colorSpace);
        });
    const std::optional<FrozenDisplaySnapshot> snapshot = co_await grabbing;
    co_return snapshot;
}

void ScreenCaptureViewModel::prepareLazyFrozenDisplay(quint32 displayID, QUuid sessionID,
                                                      std::shared_ptr<FrozenAreaCaptureSession> frozenSession,
                                                      AreaLaunch launch) {
    if (m_activeAreaSelectionSessionID != sessionID)
        return;
    if (frozenSession->containsSnapshot(displayID)) {
        if (const auto backdrop = frozenSession->backdrop(displayID))
            areaSelection().applyBackdrop(*backdrop, displayID, false);
        return;
    }
    if (m_lazyAreaSnapshotTasks.contains(displayID) || m_lazyAreaSnapshotFailedDisplayIDs.contains(displayID))
        return;
    const qint64 started = nowMs();
    const quint64 token = ++m_nextLazyTaskToken;
    m_lazyAreaSnapshotTasks.insert(displayID, token);
    // A task of its own, after the overlay's event that asked for it has been handled.
    QTimer::singleShot(0, this, [this, displayID, token, sessionID, frozenSession, launch, started] {
        runLazyFrozenDisplay(displayID, token, sessionID, frozenSession, launch, started);
    });
}

QCoro::Task<void>
ScreenCaptureViewModel::runLazyFrozenDisplay(quint32 displayID, quint64 token, QUuid sessionID,
                                             std::shared_ptr<FrozenAreaCaptureSession> frozenSession,
                                             AreaLaunch launch, qint64 startedAtMs) {
    QPointer<ScreenCaptureViewModel> self(this);
    if (m_activeAreaSelectionSessionID != sessionID)
        co_return;
    if (!launch.showCursor && !launch.excludeDesktopIcons && !launch.excludeDesktopWidgets) {
        auto grabbing = directDisplayGrab(displayID);
        const auto snapshot = co_await grabbing;
        if (!self)
            co_return;
        if (snapshot) {
            if (m_activeAreaSelectionSessionID != sessionID)
                co_return;
            applyLazyFrozenSnapshot(*snapshot,
                                    launch.excludeOwnApplication
                                        ? QStringLiteral("coregraphics-hidden-overlay")
                                        : QStringLiteral("coregraphics"),
                                    displayID, startedAtMs, sessionID, frozenSession);
            finishLazyTask(displayID, token);
            co_return;
        }
    }
    ScreenCaptureManager* manager = m_deps.captureManager;
    auto capturing =
        areaSelection().withDisplayOverlaysHiddenAwaiting({displayID}, [manager, displayID, launch] {
            return manager->captureDisplaySnapshots(QSet<quint32>{displayID}, launch.showCursor,
                                                    launch.exclusions(), launch.prefetchedContentTask);
        });
    const auto captured = co_await capturing;
    if (!self)
        co_return;
    if (captured && captured->contains(displayID)) {
        applyLazyFrozenSnapshot(captured->value(displayID), QStringLiteral("screencapturekit"), displayID,
                                startedAtMs, sessionID, frozenSession);
        finishLazyTask(displayID, token);
        co_return;
    }
    if (m_activeAreaSelectionSessionID != sessionID)
        co_return;
    const QString description = captured ? CaptureError::noDisplayFound().localizedDescription()
                                         : captured.error().localizedDescription();
    m_lazyAreaSnapshotFailedDisplayIDs.insert(displayID);
    areaSelection().enableLiveFallbackSelection(displayID);
    DiagnosticLogger::shared().logError(
        DiagnosticLogCategory::capture, diagnosticError(description),
        QStringLiteral("Lazy frozen display snapshot failed; enabled live fallback"),
        LogContext{{QStringLiteral("displayID"), QString::number(displayID)}});
    finishLazyTask(displayID, token);
}

void ScreenCaptureViewModel::finishLazyTask(quint32 displayID, quint64 token) {
    if (m_lazyAreaSnapshotTasks.value(displayID) == token)
        m_lazyAreaSnapshotTasks.remove(displayID);
}

void ScreenCaptureViewModel::applyLazyFrozenSnapshot(
    const FrozenDisplaySnapshot& snapshot, const QString& mode, quint32 displayID, qint64 startedAtMs,
    QUuid sessionID, const std::shared_ptr<FrozenAreaCaptureSession>& frozenSession) {
    if (m_activeAreaSelectionSessionID != sessionID)
        return;
    frozenSession->addSnapshot(snapshot);
    const auto backdrop = frozenSession->backdrop(displayID);
    if (!backdrop)
        return;
    areaSelection().applyBackdrop(*backdrop, displayID, false);
    logAgainstTarget(QStringLiteral("Lazy frozen display snapshot prepared"), nowMs() - startedAtMs,
                     LogContext{{QStringLiteral("displayID"), QString::number(displayID)},
                                {QStringLiteral("mode"), mode}});
}

void ScreenCaptureViewModel::cancelLazyAreaSnapshotTasks(bool clearFailures) {
    m_lazyAreaSnapshotTasks.clear();
    m_activeAreaSelectionSessionID.reset();
    if (clearFailures)
        m_lazyAreaSnapshotFailedDisplayIDs.clear();
}

// MARK: - Re-freeze after transitions

void ScreenCaptureViewModel::refreshFrozenDisplaysAfterTransition(
    QUuid sessionID, std::shared_ptr<FrozenAreaCaptureSession> frozenSession, AreaLaunch launch) {
    if (m_activeAreaSelectionSessionID != sessionID)
        return;
    const QSet<quint32> frozen = frozenSession->displayIDs();
    QList<quint32> kept;
    for (const CaptureScreen& screen : m_deps.captureManager->screens())
        if (screen.displayID && frozen.contains(screen.displayID))
            kept.append(screen.displayID);
    for (quint32 displayID : kept)
        QTimer::singleShot(0, this, [this, displayID, sessionID, frozenSession, launch] {
            runTransitionRefreeze(displayID, sessionID, frozenSession, launch);
        });
}

QCoro::Task<void>
ScreenCaptureViewModel::runTransitionRefreeze(quint32 displayID, QUuid sessionID,
                                              std::shared_ptr<FrozenAreaCaptureSession> frozenSession,
                                              AreaLaunch launch) {
    QPointer<ScreenCaptureViewModel> self(this);
    if (m_activeAreaSelectionSessionID != sessionID)
        co_return;
    const qint64 started = nowMs();
    if (!launch.showCursor && !launch.excludeDesktopIcons && !launch.excludeDesktopWidgets) {
        auto grabbing = directDisplayGrab(displayID);
        const auto snapshot = co_await grabbing;
        if (!self || (snapshot && m_activeAreaSelectionSessionID != sessionID))
            co_return;
        if (snapshot) {
            applyLazyFrozenSnapshot(*snapshot, QStringLiteral("transition-refreeze-cg"), displayID, started,
                                    sessionID, frozenSession);
            co_return;
        }
    }
    ScreenCaptureManager* manager = m_deps.captureManager;
    auto capturing =
        areaSelection().withDisplayOverlaysHiddenAwaiting({displayID}, [manager, displayID, launch] {
            return manager->captureDisplaySnapshots(QSet<quint32>{displayID}, launch.showCursor,
                                                    launch.exclusions(), nullptr);
        });
    const auto captured = co_await capturing;
    // A session that ended meanwhile has nothing left to re-freeze, nor to fail.
    if (!self || m_activeAreaSelectionSessionID != sessionID)
        co_return;
    if (!captured) {
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::capture, diagnosticError(captured.error().localizedDescription()),
            QStringLiteral("Frozen transition re-freeze failed"),
            LogContext{{QStringLiteral("displayID"), QString::number(displayID)}});
        co_return;
    }
    if (!captured->contains(displayID))
        co_return;
    applyLazyFrozenSnapshot(captured->value(displayID), QStringLiteral("transition-refreeze-sck"), displayID,
                            started, sessionID, frozenSession);
}

// MARK: - Live selection

void ScreenCaptureViewModel::startLiveAreaSelection(AreaLaunch launch) {
    m_activeAreaSelectionSessionID = QUuid::createUuid();
    QPointer<ScreenCaptureViewModel> self(this);
    AreaSelectionController::SessionOptions options;
    options.applicationConfiguration = AreaSelectionApplicationConfiguration{
        launch.prefetchedContentTask, launch.excludeOwnApplication, launch.immediateMenuBarPopoverCaptures};
    options.initialInteractionMode = launch.initialInteractionMode;
    options.dismissesAfterSelection = false;
    options.allowsRepeatAreaCompletion = true;
    areaSelection().startSelection(SelectionMode::screenshot, std::move(options),
                                   [self, launch](std::optional<AreaSelectionResult> result) {
                                       if (!self) {
                                           launch.hiddenWindowSession->restore();
                                           return;
                                       }
                                       self->completeLiveAreaSelection(std::move(result), launch);
                                   });
}

void ScreenCaptureViewModel::completeLiveAreaSelection(std::optional<AreaSelectionResult> result,
                                                       AreaLaunch launch) {
    if (!result) {
        launch.hiddenWindowSession->restore();
        logInfo(DiagnosticLogCategory::capture, QStringLiteral("Live area capture cancelled by user"));
        setLastCaptureResult(CaptureResult::failure(CaptureError::cancelled()));
        m_isAreaSelectionActive = false;
        return;
    }
    const bool isWindow = result->target.isWindow();
    if (!isWindow)
        ScreenshotLastAreaStore::save(result->rect(), *m_deps.defaults);
    else
        areaSelection().cancelSelection(); // the controller has consumed its callbacks already
    captureLiveAreaSelection(std::move(*result), std::move(launch));
    // A rectangle's stills come first: the next selection may start once they are taken.
    if (isWindow)
        m_isAreaSelectionActive = false;
}

QCoro::Task<void> ScreenCaptureViewModel::captureLiveAreaSelection(AreaSelectionResult result,
                                                                   AreaLaunch launch) {
    setCapturing(true);
    std::vector<FrozenDisplaySnapshot> snapshots;
    if (!result.target.isWindow()) {
        // The overlay left the screen at mouse-up: the stills show the screen as it is now.
        QPointer<ScreenCaptureViewModel> self(this);
        AreaSelectionController* controller = &areaSelection();
        auto grabbing =
            captureLiveMouseUpSnapshots(result, launch.showCursor, launch.excludeDesktopIcons,
                                        launch.excludeDesktopWidgets, launch.prefetchedContentTask);
        snapshots = co_await grabbing;
        controller->cancelSelection();
        if (!self) {
            launch.hiddenWindowSession->restore();
            co_return;
        }
        m_isAreaSelectionActive = false;
    }
    auto yielding = yieldToEventLoop();
    co_await yielding;
    const QUrl folder =
        m_deps.tempCaptureManager->resolveSaveDirectory(CaptureType::screenshot, launch.saveDirectory);
    launch.context = co_await launch.pendingContext;
    CaptureResult captured;
    if (const auto window = result.target.windowTarget()) {
        std::optional<ImmediateMenuBarPopoverCapture> popover;
        for (const auto& c : launch.immediateMenuBarPopoverCaptures)
            if (c.target.windowID == window->windowID) {
                popover = c;
                break;
            }
        auto naming = contextOfWindow(*window);
        const CaptureContext context = co_await naming;
        auto capture = m_deps.captureManager->captureWindow(*window, folder, std::nullopt, resolvedFormat(),
                                                            launch.showCursor, launch.exclusions(),
                                                            launch.prefetchedContentTask, popover, context);
        captured = co_await capture;
    } else {
        auto capture = captureLiveRectFromSnapshots(result, std::move(snapshots), folder, launch);
        captured = co_await capture;
    }
    setCapturing(false);
    setLastCaptureResult(captured);
    if (captured.isSuccess())
        m_deps.playScreenshotCapture();
    launch.hiddenWindowSession->restore();
}

// MARK: - Mouse-up snapshots

std::vector<FrozenDisplaySnapshot>
ScreenCaptureViewModel::gatherLiveMouseUpSnapshots(const QList<quint32>& displayIDs, bool showCursor,
                                                   bool excludeDesktopIcons, bool excludeDesktopWidgets,
                                                   const SnapshotProvider& snapshotProvider) {
    if (showCursor || excludeDesktopIcons || excludeDesktopWidgets)
        return {};
    std::vector<FrozenDisplaySnapshot> snapshots;
    for (quint32 id : displayIDs) {
        auto snapshot = snapshotProvider(id, showCursor, excludeDesktopIcons, excludeDesktopWidgets);
        if (!snapshot) {
            logInfo(DiagnosticLogCategory::capture,
                    QStringLiteral("Mouse-up fast snapshot unavailable; falling back to captureArea"),
                    LogContext{{QStringLiteral("displayID"), QString::number(id)}});
            return {};
        }
        snapshots.push_back(std::move(*snapshot));
    }
    return snapshots;
}

// X11 shows every window in a grab: the overlay is unmapped and a frame has passed before these
// run; any other window of ours still shown is left out by composing.
QCoro::Task<std::vector<FrozenDisplaySnapshot>> ScreenCaptureViewModel::captureLiveMouseUpSnapshots(
    AreaSelectionResult selection, bool showCursor, bool excludeDesktopIcons, bool excludeDesktopWidgets,
    std::shared_ptr<ShareableContentLoad> prefetchedContentTask) {
    const qint64 started = nowMs();
    const QList<quint32> displays = selection.spansMultipleDisplays() ? sortedIDs(selection.displayIDs)
                                                                      : QList<quint32>{selection.displayID};
    QHash<quint32, FrozenDisplaySnapshot> grabbed;
    if (!showCursor && !excludeDesktopIcons && !excludeDesktopWidgets) {
        auto grabbing = m_deps.captureManager->captureDisplaySnapshots(
            QSet<quint32>(displays.begin(), displays.end()), false, CaptureExclusions{.ownApplication = true},
            std::move(prefetchedContentTask));
        const auto taken = co_await grabbing;
        if (taken)
            grabbed = *taken;
    }
    auto snapshots = gatherLiveMouseUpSnapshots(
        displays, showCursor, excludeDesktopIcons, excludeDesktopWidgets,
        [&grabbed](quint32 id, bool, bool, bool) -> std::optional<FrozenDisplaySnapshot> {
            if (!grabbed.contains(id))
                return std::nullopt;
            return grabbed.value(id);
        });
    if (!snapshots.empty())
        logInfo(DiagnosticLogCategory::capture, QStringLiteral("Mouse-up fast snapshots grabbed"),
                LogContext{{QStringLiteral("displays"), QString::number(snapshots.size())},
                           {QStringLiteral("grabMs"), QString::number(nowMs() - started)}});
    co_return snapshots;
}

QCoro::Task<CaptureExpected<std::optional<CapturedSelectionImage>>>
ScreenCaptureViewModel::captureLiveSelectionImage(SelectionImageRequest request) {
    const AreaSelectionResult& selection = request.selection;
    if (const auto window = selection.target.windowTarget())
        for (const auto& popover : request.popoverCaptures)
            if (popover.target.windowID == window->windowID)
                co_return std::optional(CapturedSelectionImage{popover.image, popover.scaleFactor});
    if (!request.mouseUpSnapshots.empty()) {
        auto cropping = cropMouseUpSnapshots(request.mouseUpSnapshots, selection);
        const auto crop = co_await cropping;
        if (crop)
            co_return std::optional(CapturedSelectionImage{crop->image, crop->scaleFactor});
        logErrorMessage(
            DiagnosticLogCategory::capture,
            QStringLiteral("Mouse-up snapshot crop failed; falling back to captureAreaAsImage: ") +
                crop.error().localizedDescription());
    }
    // A fresh grab shows every mapped window: the overlay must be off the screen first. Nobody
    // else takes it off, so waiting for it alone would only run into the time limit.
    QList<QWidget*> overlays;
    for (const auto& [id, window] : areaSelection().windowPool())
        if (window && window->isVisible()) {
            window->orderOut();
            overlays.append(window.data());
        }
    if (!overlays.isEmpty())
        WindowSystem::waitUntilUnmapped(overlays);
    const QRectF rect = selection.rect();
    auto capture =
        m_deps.captureManager->captureAreaAsImage(rect, request.exclusions, request.prefetchedContentTask);
    const auto image = co_await capture;
    if (!image)
        co_return std::unexpected(image.error());
    if (!*image || (*image)->isNull())
        co_return std::optional<CapturedSelectionImage>();
    co_return std::optional(CapturedSelectionImage{**image, captureScaleFactor(**image, rect)});
}

QCoro::Task<CaptureResult>
ScreenCaptureViewModel::captureLiveRectFromSnapshots(AreaSelectionResult selection,
                                                     std::vector<FrozenDisplaySnapshot> snapshots,
                                                     QUrl saveDirectory, AreaLaunch launch) {
    const qint64 started = nowMs();
    const QRectF rect = selection.rect();
    const bool composite = selection.spansMultipleDisplays();
    if (!snapshots.empty()) {
        const qint64 cropStart = nowMs();
        auto cropping = cropMouseUpSnapshots(snapshots, selection);
        const auto crop = co_await cropping;
        if (crop) {
            logDebug(DiagnosticLogCategory::capture, QStringLiteral("Frozen area crop completed"),
                     LogContext{{QStringLiteral("duration_ms"), QString::number(nowMs() - cropStart)},
                                {QStringLiteral("mode"),
                                 composite ? QStringLiteral("composite") : QStringLiteral("single")},
                                {QStringLiteral("width"), QString::number(crop->image.width())},
                                {QStringLiteral("height"), QString::number(crop->image.height())}});
            auto saving = m_deps.captureManager->saveProcessedImage(crop->image, saveDirectory, std::nullopt,
                                                                    resolvedFormat(), crop->scaleFactor, true,
                                                                    launch.context);
            const CaptureResult saved = co_await saving;
            logInfo(DiagnosticLogCategory::capture,
                    QStringLiteral("Area captured from mouse-up fast snapshot"),
                    LogContext{{QStringLiteral("rect"), LogText::size(rect)},
                               {QStringLiteral("spanMultiple"), LogText::flag(composite)},
                               {QStringLiteral("cropSaveMs"), QString::number(nowMs() - started)}});
            co_return saved;
        }
        logErrorMessage(DiagnosticLogCategory::capture,
                        QStringLiteral("Mouse-up snapshot crop failed; falling back to captureArea: ") +
                            crop.error().localizedDescription());
    }
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Area captured live"),
            LogContext{{QStringLiteral("rect"), LogText::size(rect)}});
    auto capture = m_deps.captureManager->captureArea(rect, saveDirectory, std::nullopt, resolvedFormat(),
                                                      launch.showCursor, launch.exclusions(),
                                                      launch.prefetchedContentTask, launch.context);
    const CaptureResult captured = co_await capture;
    co_return captured;
}
