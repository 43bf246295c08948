#include "AreaSelectionController.h"

#include "AreaSelectionDisplayGeometry.h"
#include "CaptureOverlayShortcut.h"
#include "LivePassthroughInputLogic.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Input/CaptureInputGrab.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/WindowSystem/DisplayDirectory.h"
#include "Platform/WindowSystem/OverlayPresentation.h"
#include "Platform/WindowSystem/ScreenChanges.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Platform/WindowSystem/WorkspaceObserver.h"
#include "ScreenCaptureManager.h"
#include "ScreenshotLastAreaStore.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace {

constexpr std::uint32_t keyEscape = 53, keyReturn = 36, keyTab = 48, keySpace = 49;
constexpr int watchdogTicksPerRun = 6;
constexpr int maxRecreations = 2;

QString flag(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

QString rectText(const QRectF& r) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The quick-access stack's suspend and resume, set by the application.
std::pair<std::function<void()>, std::function<void()>>& sharedQuickAccessHooks() {
    static std::pair<std::function<void()>, std::function<void()>> hooks;
    return hooks;
}

} // namespace

QString AreaSelectionController::toRaw(SelectionMode mode) {
    switch (mode) {
    case SelectionMode::screenshot:
        return QStringLiteral("screenshot");
    case SelectionMode::recording:
        return QStringLiteral("recording");
    case SelectionMode::scrollingCapture:
        return QStringLiteral("scrollingCapture");
    }
    return {};
}

AreaSelectionController::Dependencies
AreaSelectionController::systemDependencies(ScreenCaptureManager& manager, UserDefaults& defaults) {
    AreaSelectionController::Dependencies d;
    d.suspendQuickAccess = [] {
        if (sharedQuickAccessHooks().first)
            sharedQuickAccessHooks().first();
    };
    d.resumeQuickAccess = [] {
        if (sharedQuickAccessHooks().second)
            sharedQuickAccessHooks().second();
    };
    d.defaults = &defaults;
    ScreenCaptureManager* m = &manager;
    UserDefaults* u = &defaults;
    d.presentation = &OverlayPresentation::system();
    d.screens = [m] { return (*m).screens(); };
    d.screenSpace = [] {
        const auto displays = DisplayDirectory::system().displays();
        return displays.empty() ? ScreenSpace() : ScreenSpace(displays.front().frame);
    };
    d.mouseLocation = [d] { return d.screenSpace().fromRoot(QPointF(QCursor::pos())); };
    d.captureBackdrop = [m](const CaptureScreen& screen) -> std::optional<AreaSelectionBackdrop> {
        const auto snapshot =
            (*m).captureFastDisplaySnapshot(screen.displayID, false, CaptureExclusions{}, true);
        if (!snapshot)
            return std::nullopt;
        return AreaSelectionBackdrop{screen.displayID, snapshot->image, snapshot->scaleFactor, false};
    };
    d.hasCompositor = [] { return WindowSystem::hasCompositingManager(); };
    d.workspaceChurn = &WorkspaceObserver::shared();
    d.prepareWindowSnapshot = [m](const AreaSelectionApplicationConfiguration& c) {
        return WindowSelectionQueryService::prepareSnapshot((*m), c.excludeOwnApplication);
    };
    d.visibleWindowIDs = [m](const std::vector<WindowCaptureTarget>& targets) {
        return WindowSelectionQueryService::visibleWindowIDs((*m), targets);
    };
    d.lastSelectedArea = [m, u] { return ScreenshotLastAreaStore::load((*u), (*m).screens()); };
    static CaptureEventTapController tap(CaptureInputGrab::shared(), [] {
        const auto displays = DisplayDirectory::system().displays();
        return displays.empty() ? QPoint() : displays.front().frame.topLeft();
    });
    d.livePassthroughEventTap = &tap;
    d.maximumFramesPerSecond = [] {
        double fps = 0;
        for (QScreen* screen : QGuiApplication::screens())
            fps = std::max(fps, screen->refreshRate());
        return fps;
    };
    return d;
}

void AreaSelectionController::setSharedQuickAccessHooks(std::function<void()> suspend,
                                                        std::function<void()> resume) {
    sharedQuickAccessHooks() = {std::move(suspend), std::move(resume)};
}

AreaSelectionController& AreaSelectionController::shared() {
    static AreaSelectionController* instance = new AreaSelectionController(
        systemDependencies(ScreenCaptureManager::shared(), UserDefaults::standard()));
    return *instance;
}

AreaSelectionController::AreaSelectionController(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_livePassthroughCursorRestorer({}, m_deps.warpPointer) {
    m_uptime.start();
    m_pointerTrackingTimer.setInterval(1000 / 60);
    connect(&m_pointerTrackingTimer, &QTimer::timeout, this,
            &AreaSelectionController::handlePointerTrackingTick);
    m_idlePoolRebuildTimer.setSingleShot(true);
    m_idlePoolRebuildTimer.setInterval(500);
    connect(&m_idlePoolRebuildTimer, &QTimer::timeout, this, [this] {
        if (!m_isPresenting) // a running session is never torn down by churn
            rebuildWindowPool();
    });
    m_sessionPresentationWatchdogTimer.setInterval(500);
    connect(&m_sessionPresentationWatchdogTimer, &QTimer::timeout, this,
            [this] { handleSessionPresentationWatchdogTick(m_watchdogSessionID); });
    m_lumaRecapturingTimer.setSingleShot(true);
    m_lumaRecapturingTimer.setInterval(300);
    connect(&m_lumaRecapturingTimer, &QTimer::timeout, this, [this] {
        if (!m_isPresenting)
            return;
        if (m_transitionRecaptureHandler) {
            logInfo(DiagnosticLogCategory::capture,
                    QStringLiteral("Frozen session re-freezing displays after transition settle"));
            m_transitionRecaptureHandler();
            return;
        }
        logInfo(
            DiagnosticLogCategory::capture,
            QStringLiteral("Recapturing backdrops for live-mode luma calculations after transition settle"),
            LogContext{{"isPresenting", flag(m_isPresenting)},
                       {"isActive", flag(QGuiApplication::applicationState() == Qt::ApplicationActive)}});
        const QUuid session = m_selectionSessionID;
        for (const CaptureScreen& screen : m_deps.screens()) {
            if (!screen.displayID || !m_deps.captureBackdrop)
                continue;
            // X11 cannot leave a window out of a grab: the display's overlay steps aside.
            auto backdrop =
                withDisplayOverlayHidden(screen.displayID, [&] { return m_deps.captureBackdrop(screen); });
            if (backdrop && m_isPresenting && session == m_selectionSessionID)
                applyBackdrop(*backdrop, screen.displayID, true);
        }
    });
    m_popoverRefreshTimer.setInterval(100);
    m_inputGrabTimer.setInterval(500);
    connect(&m_inputGrabTimer, &QTimer::timeout, this, &AreaSelectionController::checkInputGrab);
    if (m_deps.observeScreenChanges)
        watchScreenChanges(this, [this] { refreshWindowPool(); });
    if (m_deps.workspaceChurn) {
        // Idle, a workspace switch rebuilds the pool; during a session it brings the overlays back
        // up and asks for fresh backdrops (each step does nothing outside the state it applies to).
        connect(m_deps.workspaceChurn, &WorkspaceObserver::activeWorkspaceChanged, this, [this] {
            scheduleIdlePoolRebuild();
            handleSessionSpaceOrActivationChange();
            recaptureBackdropsForLuma(RecaptureReason::spaceChange);
        });
        connect(m_deps.workspaceChurn, &WorkspaceObserver::systemDidWake, this,
                &AreaSelectionController::scheduleIdlePoolRebuild);
    }
}

AreaSelectionController::~AreaSelectionController() {
    releaseInputGrab();
    for (auto& [id, w] : m_windowPool)
        delete w.data();
}

// MARK: pool

QRect AreaSelectionController::rootGeometry(const CaptureScreen& screen) const {
    return m_deps.screenSpace().toRoot(screen.frame).toAlignedRect();
}

AreaSelectionWindow* AreaSelectionController::makeWindow(const CaptureScreen& screen, bool pooled) {
    const bool translucent = m_deps.hasCompositor && m_deps.hasCompositor();
    auto* w = new AreaSelectionWindow(screen, pooled, rootGeometry(screen), *m_deps.defaults, translucent);
    w->selectionDelegate = this;
    return w;
}

AreaSelectionWindow* AreaSelectionController::window(quint32 displayID) const {
    const auto it = m_windowPool.find(displayID);
    return it == m_windowPool.end() ? nullptr : it->second.data();
}

void AreaSelectionController::prepareWindowPool() {
    if (m_isPoolReady)
        return;
    for (const CaptureScreen& screen : m_deps.screens()) {
        if (!screen.displayID)
            continue;
        if (auto* old = window(screen.displayID))
            old->deleteLater();
        m_windowPool[screen.displayID] = makeWindow(screen, true);
    }
    m_isPoolReady = true;
}

void AreaSelectionController::refreshWindowPool() {
    m_manualSelectionDisplayActivationSettled = false;
    const auto screens = m_deps.screens();
    QSet<quint32> current;
    for (const auto& s : screens)
        if (s.displayID)
            current.insert(s.displayID);
    for (auto it = m_windowPool.begin(); it != m_windowPool.end();) {
        if (!current.contains(it->first)) {
            if (it->second)
                it->second->deleteLater();
            it = m_windowPool.erase(it);
        } else {
            ++it;
        }
    }
    for (const CaptureScreen& screen : screens) {
        if (!screen.displayID)
            continue;
        AreaSelectionWindow* w = window(screen.displayID);
        if (!w) {
            w = makeWindow(screen, true);
            m_windowPool[screen.displayID] = w;
            if (m_isPresenting) // a display attached during a session joins it
                configureSessionWindow(w, screen, screen.displayID);
        }
        w->setFrame(screen, rootGeometry(screen));
        w->overlayView()->updateBounds(QRectF(QPointF(), screen.frame.size()));
    }
}

void AreaSelectionController::scheduleIdlePoolRebuild() {
    if (!m_isPoolReady)
        return;
    m_idlePoolRebuildTimer.start();
}

void AreaSelectionController::rebuildWindowPool() {
    for (auto& [id, w] : m_windowPool)
        if (w)
            w->deleteLater();
    m_windowPool.clear();
    m_isPoolReady = false;
    prepareWindowPool();
    logDebug(DiagnosticLogCategory::capture,
             QStringLiteral("Area selection window pool rebuilt after space churn"),
             LogContext{{"poolSize", QString::number(m_windowPool.size())}});
}

bool AreaSelectionController::selectionEnabled(quint32 displayID) const {
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow)
        return m_allowsApplicationWindowSelection;
    return m_selectionBackdrops.isEmpty() || m_selectionBackdrops.contains(displayID) ||
           m_liveFallbackDisplayIDs.contains(displayID);
}

void AreaSelectionController::activatePooledWindows() {
    const auto screens = m_deps.screens();
    logDebug(DiagnosticLogCategory::capture, QStringLiteral("Area selection activating pooled windows"),
             LogContext{{"screenCount", QString::number(screens.size())},
                        {"poolSize", QString::number(m_windowPool.size())},
                        {"mode", toRaw(m_selectionMode)}});
    for (const CaptureScreen& screen : screens) {
        if (!screen.displayID) {
            logWarning(DiagnosticLogCategory::capture,
                       QStringLiteral("Area selection skipped screen with nil displayID"),
                       LogContext{{"frame", rectText(screen.frame)}});
            continue;
        }
        AreaSelectionWindow* w = window(screen.displayID);
        const bool pooled = w != nullptr;
        if (!w) {
            w = makeWindow(screen, false);
            m_windowPool[screen.displayID] = w;
        }
        configureSessionWindow(w, screen, screen.displayID);
        logDebug(DiagnosticLogCategory::capture, QStringLiteral("Area selection window activated"),
                 LogContext{{"displayID", QString::number(screen.displayID)},
                            {"frame", rectText(screen.frame)},
                            {"selectionEnabled", flag(selectionEnabled(screen.displayID))},
                            {"isPooled", flag(pooled)}});
    }
}

void AreaSelectionController::configureSessionWindow(AreaSelectionWindow* w, const CaptureScreen& screen,
                                                     quint32 displayID) {
    AreaSelectionOverlayView* view = w->overlayView();
    const QRect root = rootGeometry(screen);
    if (!CGRectMath::equal(w->frame(), screen.frame) || w->geometry() != root) {
        w->setFrame(screen, root);
        view->updateBounds(QRectF(QPointF(), screen.frame.size()));
        logDebug(DiagnosticLogCategory::capture,
                 QStringLiteral("Area selection pooled window frame resynced"),
                 LogContext{{"displayID", QString::number(displayID)}});
    }
    w->updateSelectionMode(m_selectionMode);
    w->setLivePassthroughInputEnabled(m_isLivePassthroughInputActive);
    if (const auto it = m_selectionBackdrops.find(displayID); it != m_selectionBackdrops.end())
        view->applyBackdrop(*it, false);
    else if (const auto live = m_liveBackdrops.find(displayID); live != m_liveBackdrops.end())
        view->applyBackdrop(*live, false);
    else
        view->clearBackdrop();
    view->resetMagnifierZoomForNewSession();
    w->selectionDelegate = this;
    w->orderFrontRegardless();
    view->setAllowsApplicationWindowSelection(m_allowsApplicationWindowSelection);
    view->setWindowSelectionSnapshot(m_windowSelectionSnapshot);
    view->setRetainedMenuBarPopoverCaptures(m_applicationConfiguration
                                                ? m_applicationConfiguration->immediateMenuBarPopoverCaptures
                                                : std::vector<ImmediateMenuBarPopoverCapture>{});
    view->setInteractionMode(m_interactionMode, false);
    view->setSelectionEnabled(selectionEnabled(displayID));
    view->resetSelection();
    w->setReceivesKeyboardInput(m_keyboardOwnerDisplayID && *m_keyboardOwnerDisplayID == displayID);
    view->refreshCursor();
    Q_EMIT windowPresented(displayID);
}

void AreaSelectionController::resetPooledWindows() {
    for (auto& [id, w] : m_windowPool) {
        if (!w)
            continue;
        w->setReceivesKeyboardInput(false);
        w->overlayView()->resetSelection();
        w->overlayView()->clearBackdrop();
        w->setLivePassthroughInputEnabled(false);
    }
    m_activeWindow.clear();
}

void AreaSelectionController::hidePooledWindows() {
    releaseInputGrab();
    QList<QWidget*> shown;
    for (auto& [id, w] : m_windowPool)
        if (w && w->isVisible())
            shown.append(w.data());
    for (QWidget* w : shown)
        static_cast<AreaSelectionWindow*>(w)->orderOut();
    // The caller may grab the screen next: the overlays must be gone from it by then.
    WindowSystem::waitUntilUnmapped(shown);
}

QList<QWidget*> AreaSelectionController::pooledWidgets() const {
    QList<QWidget*> out;
    for (const auto& [id, w] : m_windowPool)
        if (w)
            out.append(w.data());
    return out;
}

// MARK: session

void AreaSelectionController::startSelection(SelectionMode mode, RectCompletion completion) {
    startSelectionSession(mode, SessionOptions{}, std::move(completion), nullptr);
}

void AreaSelectionController::startSelection(SelectionMode mode, SessionOptions options,
                                             ResultCompletion completion) {
    startSelectionSession(mode, std::move(options), nullptr, std::move(completion));
}

void AreaSelectionController::startSelectionSession(SelectionMode mode, SessionOptions options,
                                                    RectCompletion completionWithMode,
                                                    ResultCompletion completionWithResult) {
    if (m_isPresenting) {
        logWarning(DiagnosticLogCategory::capture,
                   QStringLiteral("Area selection replacing a presenting session; cancelling it first"),
                   LogContext{{"previousMode", toRaw(m_selectionMode)}, {"newMode", toRaw(mode)}});
        cancelSelection();
    }
    if (m_deps.suspendQuickAccess)
        m_deps.suspendQuickAccess();
    m_escapeMonitorsInstalled = false;
    stopPointerTracking();
    clearManualSelectionTracking(false);
    m_popoverRefreshTimer.stop();
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Area selection session started"),
            LogContext{{"mode", toRaw(mode)},
                       {"backdropCount", QString::number(options.backdrops.size())},
                       {"applicationSelection", flag(options.applicationConfiguration.has_value())}});
    m_selectionMode = mode;
    m_selectionBackdrops = std::move(options.backdrops);
    m_liveBackdrops.clear();
    m_liveFallbackDisplayIDs.clear();
    m_applicationConfiguration = std::move(options.applicationConfiguration);
    m_completionWithMode = std::move(completionWithMode);
    m_completionWithResult = std::move(completionWithResult);
    m_displayActivationHandler = std::move(options.onDisplayActivationRequested);
    m_transitionRecaptureHandler = std::move(options.onTransitionRecapture);
    m_allowsRepeatAreaCompletion = options.allowsRepeatAreaCompletion;
    m_requestedDisplayActivationIDs.clear();
    m_deferredBackdropDisplayIDs.clear();
    m_sessionPresentationAnomalousDisplays.clear();
    m_sessionPresentationAnomalyCounts.clear();
    m_sessionPresentationRecreationCounts.clear();
    m_sessionPresentationLastResortUsed.clear();
    m_allowsApplicationWindowSelection = m_applicationConfiguration.has_value();
    if (m_applicationConfiguration) {
        m_interactionMode = options.initialInteractionMode;
        WindowSelectionSnapshot seed;
        for (const auto& popover : m_applicationConfiguration->immediateMenuBarPopoverCaptures)
            seed.orderedCandidates.push_back({popover.target, QString(), 1});
        m_windowSelectionSnapshot = seed;
    } else {
        m_interactionMode = AreaSelectionInteractionMode::manualRegion;
        m_windowSelectionSnapshot.reset();
    }
    m_selectionSessionID = QUuid::createUuid();
    m_keyboardOwnerDisplayID = resolvedKeyboardOwnerDisplayID();
    m_isPresenting = true;
    m_dismissesAfterSelection = options.dismissesAfterSelection;
    if (!m_isPoolReady)
        prepareWindowPool();
    if (m_selectionBackdrops.isEmpty())
        takeLiveBackdrops();
    startLivePassthroughInputIfNeeded(shouldUseLivePassthroughInput(mode, m_selectionBackdrops));
    activatePooledWindows();
    updateLivePassthroughDimVisibility();
    scheduleRetainedMenuBarPopoverVisibilityRefresh();
    // The tap reports every pointer position while passthrough runs.
    if (m_selectionBackdrops.isEmpty() && !m_isLivePassthroughInputActive)
        startPointerTrackingIfNeeded();
    startWindowSelectionPreparationIfNeeded();
    if (!m_keyboardOwnerDisplayID || m_isLivePassthroughInputActive)
        m_escapeMonitorsInstalled = true;
    // The tap holds the pointer and the session keys already.
    if (!m_isLivePassthroughInputActive)
        takeInputGrab();
    scheduleSessionPresentationWatchdog();
    Q_EMIT sessionStarted();
}

// The live backdrop feeds the magnifier and the tint. It is taken before any overlay is up (X11
// grabs show every window). Without a compositor a translucent overlay cannot show the screen
// below, so every display is frozen and shown: a live session runs as a frozen one there.
void AreaSelectionController::takeLiveBackdrops() {
    if (!m_deps.captureBackdrop)
        return;
    const bool compositing = m_deps.hasCompositor && m_deps.hasCompositor();
    const auto screens = m_deps.screens();
    const auto pointerScreen =
        AreaSelectionDisplayGeometry::screenContaining(m_deps.mouseLocation(), screens);
    QHash<quint32, AreaSelectionBackdrop> taken;
    for (const CaptureScreen& screen : screens) {
        if (!screen.displayID ||
            (compositing && (!pointerScreen || pointerScreen->displayID != screen.displayID)))
            continue;
        auto backdrop = m_deps.captureBackdrop(screen);
        if (!backdrop) {
            logWarning(
                DiagnosticLogCategory::capture,
                QStringLiteral("Failed to capture background backdrop for magnifier zoom in backdrop-less "
                               "session"));
            continue;
        }
        backdrop->isVisible = !compositing;
        taken.insert(screen.displayID, *backdrop);
    }
    // Shown only on the views: the session stays a live one for its rules.
    for (auto it = taken.begin(); it != taken.end(); ++it)
        m_liveBackdrops.insert(it.key(), it.value());
}

std::optional<quint32> AreaSelectionController::resolvedKeyboardOwnerDisplayID() const {
    if (m_selectionMode != SelectionMode::screenshot)
        return std::nullopt;
    if (m_selectionBackdrops.size() == 1)
        return m_selectionBackdrops.begin().key();
    const auto s = AreaSelectionDisplayGeometry::screenContaining(m_deps.mouseLocation(), m_deps.screens());
    return s ? std::optional<quint32>(s->displayID) : std::nullopt;
}

void AreaSelectionController::cancelSelection() {
    if (m_deps.resumeQuickAccess)
        m_deps.resumeQuickAccess();
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Area selection cancelled"),
            LogContext{{"mode", toRaw(m_selectionMode)}});
    clearManualSelectionTracking(false);
    m_escapeMonitorsInstalled = false;
    deactivatePooledWindows();
    auto withMode = std::exchange(m_completionWithMode, nullptr);
    auto withResult = std::exchange(m_completionWithResult, nullptr);
    const bool wasPresenting = m_isPresenting;
    if (withMode)
        withMode(std::nullopt, m_selectionMode);
    if (withResult)
        withResult(std::nullopt);
    resetCallbacks();
    forceCursorReset();
    if (wasPresenting)
        Q_EMIT sessionEnded();
}

void AreaSelectionController::applyBackdrop(const AreaSelectionBackdrop& backdrop, quint32 displayID,
                                            bool animated) {
    const bool defer = m_manualSelectionStartPoint && !m_selectionBackdrops.contains(displayID);
    m_liveFallbackDisplayIDs.remove(displayID);
    m_selectionBackdrops.insert(displayID, backdrop);
    reconcileSelectionEnabledAcrossPooledWindows();
    AreaSelectionWindow* w = window(displayID);
    if (!w)
        return;
    if (defer) {
        m_deferredBackdropDisplayIDs.insert(displayID);
    } else {
        m_deferredBackdropDisplayIDs.remove(displayID);
        w->overlayView()->applyBackdrop(backdrop, animated);
    }
    w->overlayView()->setSelectionEnabled(selectionEnabled(displayID));
    w->overlayView()->activatePendingSelectionIfNeeded();
    w->overlayView()->refreshCursor();
    if (m_manualSelectionStartPoint)
        renderManualSelectionIfNeeded();
}

bool AreaSelectionController::isSessionKeyEvent(const KeyEvent& e) const {
    if (e.type != KeyEvent::Type::keyDown)
        return false;
    if (e.keyCode == keyEscape)
        return true;
    if (e.keyCode == keyReturn)
        return m_allowsRepeatAreaCompletion;
    if (!m_allowsApplicationWindowSelection)
        return false;
    // Tab toggles only where window picking is offered: elsewhere it would leave every display
    // without selection until pressed again.
    if (e.keyCode == keyTab)
        return true;
    return m_selectionMode == SelectionMode::recording
               ? CaptureOverlayShortcutSettings::matchesRecordingApplicationCaptureShortcut(*m_deps.defaults,
                                                                                            e)
               : CaptureOverlayShortcutSettings::matchesApplicationCaptureShortcut(*m_deps.defaults, e);
}

bool AreaSelectionController::handleSessionKeyEvent(const KeyEvent& e) {
    if (!isSessionKeyEvent(e))
        return false;
    if (e.keyCode == keyEscape) {
        cancelSelection();
        return true;
    }
    if (e.keyCode == keyReturn)
        return completeWithLastAreaSelection();
    toggleInteractionMode();
    return true;
}

void AreaSelectionController::clearManualSelectionTracking(bool render) {
    m_manualSelectionMoveAnchors.reset();
    m_manualSelectionStartPoint.reset();
    m_manualSelectionCurrentPoint.reset();
    m_manualSelectionSourceWindow.clear();
    if (render) {
        applyDeferredBackdropsIfPossible();
        for (auto& [id, w] : m_windowPool)
            if (w)
                w->overlayView()->resetSelection();
    }
}

void AreaSelectionController::handleSessionSpaceOrActivationChange() {
    if (!m_isPresenting)
        return;
    logInfo(DiagnosticLogCategory::capture,
            QStringLiteral("Area selection session handling space or activation change"),
            LogContext{{"isPresenting", flag(true)},
                       {"isActive", flag(QGuiApplication::applicationState() == Qt::ApplicationActive)},
                       {"keyboardOwnerDisplayID", m_keyboardOwnerDisplayID
                                                      ? QString::number(*m_keyboardOwnerDisplayID)
                                                      : QStringLiteral("nil")}});
    if (m_keyboardOwnerDisplayID)
        if (auto* w = window(*m_keyboardOwnerDisplayID); w && !w->isActiveWindow())
            w->activateKeyboardInputIfNeeded();
    for (auto& [id, w] : m_windowPool) {
        if (!w)
            continue;
        w->orderFrontRegardless();
        w->overlayView()->refreshCursor();
        w->overlayView()->update();
    }
    scheduleSessionPresentationWatchdog();
}

// MARK: completion

void AreaSelectionController::completeSelection(const AreaSelectionTarget& target,
                                                AreaSelectionWindow* from) {
    if (m_deps.resumeQuickAccess)
        m_deps.resumeQuickAccess();
    const QRectF rect = target.rect();
    const auto screens = m_deps.screens();
    std::optional<quint32> primary;
    QSet<quint32> displays;
    if (const auto w = target.windowTarget()) {
        primary = w->displayID;
        displays = {w->displayID};
    } else {
        primary = AreaSelectionDisplayGeometry::primaryDisplayID(
            rect, from ? from->displayID() : std::nullopt, screens);
        displays = AreaSelectionDisplayGeometry::displayIDsIntersecting(rect, screens);
        if (displays.isEmpty() && primary)
            displays = {*primary};
    }
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Area selection completed"),
            LogContext{{"mode", toRaw(m_selectionMode)},
                       {"displayID", primary ? QString::number(*primary) : QStringLiteral("unknown")},
                       {"target", target.isWindow() ? QStringLiteral("window") : QStringLiteral("region")}});
    m_manualSelectionMoveAnchors.reset();
    m_escapeMonitorsInstalled = false;
    resetPooledWindows();
    if (m_dismissesAfterSelection)
        hidePooledWindows();
    auto withMode = std::exchange(m_completionWithMode, nullptr);
    auto withResult = std::exchange(m_completionWithResult, nullptr);
    const SelectionMode mode = m_selectionMode;
    if (withMode)
        withMode(rect, mode);
    if (withResult) {
        if (primary)
            withResult(AreaSelectionResult(target, *primary, mode, displays));
        else
            withResult(std::nullopt);
    }
    resetCallbacks();
    m_dismissesAfterSelection = true;
    forceCursorReset();
    Q_EMIT sessionEnded();
}

bool AreaSelectionController::completeWithLastAreaSelection() {
    if (m_manualSelectionStartPoint)
        return false;
    for (auto& [id, w] : m_windowPool)
        if (w && w->overlayView()->isManualSelectionInProgress())
            return false;
    const auto area = m_deps.lastSelectedArea ? m_deps.lastSelectedArea() : std::nullopt;
    if (!area)
        return false;
    AreaSelectionWindow* from = window(area->center());
    if (!from)
        from = m_activeWindow.data();
    if (!from)
        return false;
    completeSelection(AreaSelectionTarget::fromRect(*area), from);
    return true;
}

AreaSelectionWindow* AreaSelectionController::window(QPointF point) const {
    for (const CaptureScreen& s : m_deps.screens())
        if (s.displayID && CGRectMath::containsPoint(s.frame, point))
            if (auto* w = window(s.displayID))
                return w;
    return nullptr;
}

void AreaSelectionController::toggleInteractionMode() {
    if (m_manualSelectionStartPoint)
        return;
    for (auto& [id, w] : m_windowPool)
        if (w && w->overlayView()->isManualSelectionInProgress())
            return;
    m_interactionMode = m_interactionMode == AreaSelectionInteractionMode::manualRegion
                            ? AreaSelectionInteractionMode::applicationWindow
                            : AreaSelectionInteractionMode::manualRegion;
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Area selection interaction mode toggled"),
            LogContext{{"mode", m_interactionMode == AreaSelectionInteractionMode::manualRegion
                                    ? QStringLiteral("manual")
                                    : QStringLiteral("application")}});
    refreshPooledWindowsForInteractionModeChange();
}

void AreaSelectionController::refreshPooledWindowsForInteractionModeChange() {
    for (auto& [id, w] : m_windowPool) {
        if (!w)
            continue;
        w->overlayView()->setInteractionMode(m_interactionMode, true);
        w->overlayView()->setSelectionEnabled(selectionEnabled(id));
        w->overlayView()->resetSelection();
    }
    updateLivePassthroughDimVisibility();
}

void AreaSelectionController::startWindowSelectionPreparationIfNeeded() {
    if (!m_applicationConfiguration || !m_deps.prepareWindowSnapshot)
        return;
    prepareWindowSelection(*m_applicationConfiguration, m_windowSelectionSnapshot, m_selectionSessionID);
}

QCoro::Task<void>
AreaSelectionController::prepareWindowSelection(AreaSelectionApplicationConfiguration config,
                                                std::optional<WindowSelectionSnapshot> seed,
                                                QUuid sessionID) {
    QPointer<AreaSelectionController> self(this);
    auto job = m_deps.prepareWindowSnapshot(config);
    const std::optional<WindowSelectionSnapshot> fresh = co_await job;
    if (!self || m_selectionSessionID != sessionID || !m_isPresenting)
        co_return;
    m_windowSelectionSnapshot = seed && !seed->orderedCandidates.empty() ? seed->merging(fresh) : fresh;
    for (auto& [id, w] : m_windowPool)
        if (w)
            w->overlayView()->setWindowSelectionSnapshot(m_windowSelectionSnapshot);
}

void AreaSelectionController::scheduleRetainedMenuBarPopoverVisibilityRefresh() {
    m_popoverRefreshTimer.stop();
    m_popoverRefreshTimer.disconnect(this);
    if (!m_applicationConfiguration || m_applicationConfiguration->immediateMenuBarPopoverCaptures.empty() ||
        !m_deps.visibleWindowIDs)
        return;
    std::vector<WindowCaptureTarget> targets;
    m_popoverStillOnScreen.clear();
    for (const auto& c : m_applicationConfiguration->immediateMenuBarPopoverCaptures) {
        targets.push_back(c.target);
        m_popoverStillOnScreen.insert(c.target.windowID);
    }
    m_popoverRefreshPass = 0;
    const QUuid session = m_selectionSessionID;
    auto pass = [this, targets, session] {
        if (!m_isPresenting || session != m_selectionSessionID) {
            m_popoverRefreshTimer.stop();
            return;
        }
        m_popoverStillOnScreen &= m_deps.visibleWindowIDs(targets);
        for (auto& [id, w] : m_windowPool)
            if (w) {
                w->overlayView()->retainedMenuBarPopoverWindowIDsStillOnScreen = m_popoverStillOnScreen;
                w->overlayView()->updateRetainedMenuBarPopoverLayers();
            }
        if (m_popoverStillOnScreen.isEmpty() || ++m_popoverRefreshPass >= 10)
            m_popoverRefreshTimer.stop();
    };
    connect(&m_popoverRefreshTimer, &QTimer::timeout, this, pass);
    pass();
    if (m_popoverRefreshPass < 10 && !m_popoverStillOnScreen.isEmpty())
        m_popoverRefreshTimer.start();
}

void AreaSelectionController::reconcileSelectionEnabledAcrossPooledWindows() {
    for (auto& [id, w] : m_windowPool)
        if (w)
            w->overlayView()->setSelectionEnabled(selectionEnabled(id));
}

std::optional<QRectF> AreaSelectionController::manualSelectionRect() const {
    if (!m_manualSelectionStartPoint || !m_manualSelectionCurrentPoint)
        return std::nullopt;
    return AreaSelectionDisplayGeometry::spannedRect(*m_manualSelectionStartPoint,
                                                     *m_manualSelectionCurrentPoint);
}

void AreaSelectionController::renderManualSelectionIfNeeded() {
    const auto rect = manualSelectionRect();
    for (auto& [id, w] : m_windowPool)
        if (w)
            w->overlayView()->renderManualSelection(rect, m_manualSelectionCurrentPoint);
}

void AreaSelectionController::startPointerTrackingIfNeeded() {
    if (!m_pointerTrackingTimer.isActive())
        m_pointerTrackingTimer.start();
}

void AreaSelectionController::stopPointerTracking() {
    m_pointerTrackingTimer.stop();
}

void AreaSelectionController::handlePointerTrackingTick() {
    if (!m_isPresenting)
        return;
    if (m_manualSelectionStartPoint) {
        reassertManualSelectionCursor();
        return;
    }
    AreaSelectionWindow* w = window(m_deps.mouseLocation());
    if (!w || !w->displayID())
        return;
    if (!m_keyboardOwnerDisplayID || *m_keyboardOwnerDisplayID != *w->displayID())
        promotePointerDisplayToKeyOwner(w, *w->displayID());
}

void AreaSelectionController::reassertManualSelectionCursor() {
    if (!m_manualSelectionStartPoint)
        return;
    AreaSelectionWindow* w =
        m_manualSelectionSourceWindow ? m_manualSelectionSourceWindow.data() : m_activeWindow.data();
    if (w)
        w->overlayView()->reassertCursorDuringDrag();
}

void AreaSelectionController::promotePointerDisplayToKeyOwner(AreaSelectionWindow* w, quint32 displayID) {
    if (m_keyboardOwnerDisplayID)
        if (auto* old = window(*m_keyboardOwnerDisplayID))
            old->setReceivesKeyboardInput(false);
    m_keyboardOwnerDisplayID = displayID;
    w->setReceivesKeyboardInput(true);
    w->overlayView()->refreshCursor();
    // The grab follows the keyboard to the display under the pointer.
    if (m_inputGrabWindow && m_inputGrabWindow != w) {
        releaseInputGrab();
        takeInputGrab();
    }
    logDebug(DiagnosticLogCategory::capture, QStringLiteral("Pointer tracking promoted key overlay"),
             LogContext{{"displayID", QString::number(displayID)}});
}

void AreaSelectionController::resetCallbacks() {
    stopLivePassthroughInput();
    m_isPresenting = false;
    m_dismissesAfterSelection = true;
    stopPointerTracking();
    cancelSessionPresentationWatchdog();
    m_sessionPresentationWatchdogTicks = 0;
    m_lumaRecapturingTimer.stop();
    m_popoverRefreshTimer.stop();
    m_completionWithMode = nullptr;
    m_completionWithResult = nullptr;
    m_selectionBackdrops.clear();
    m_liveBackdrops.clear();
    m_liveFallbackDisplayIDs.clear();
    m_manualSelectionDisplayActivationSettled = false;
    m_requestedDisplayActivationIDs.clear();
    m_deferredBackdropDisplayIDs.clear();
    m_applicationConfiguration.reset();
    m_displayActivationHandler = nullptr;
    m_transitionRecaptureHandler = nullptr;
    m_allowsApplicationWindowSelection = false;
    m_interactionMode = AreaSelectionInteractionMode::manualRegion;
    m_windowSelectionSnapshot.reset();
    m_keyboardOwnerDisplayID.reset();
    m_hoverWindow.clear();
    releaseInputGrab();
}

void AreaSelectionController::forceCursorReset() {
    resetCursorsNow();
    // The window system may apply a cursor of the overlay after it was unmapped: set the arrow
    // again once that has settled, and let a synthetic move make whatever is under the pointer
    // choose its own cursor.
    QTimer::singleShot(50, this, [this] {
        resetCursorsNow();
        const QPoint global = QCursor::pos();
        if (QWidget* under = QApplication::widgetAt(global)) {
            QMouseEvent move(QEvent::MouseMove, QPointF(under->mapFromGlobal(global)), QPointF(global),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(under, &move);
        }
    });
}

void AreaSelectionController::resetCursorsNow() {
    for (auto& [id, w] : m_windowPool)
        if (w) {
            w->unsetCursor();
            w->overlayView()->unsetCursor();
        }
}

// MARK: manual drag

void AreaSelectionController::beginManualSelection(QPointF point, AreaSelectionWindow* from) {
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow)
        return;
    const auto id = from->displayID();
    if (!id || !selectionEnabled(*id)) {
        requestDisplayActivationIfNeeded(from);
        return;
    }
    m_manualSelectionStartPoint = point;
    m_manualSelectionCurrentPoint = point;
    m_manualSelectionSourceWindow = from;
    m_activeWindow = from;
    m_manualSelectionMoveAnchors.reset();
    m_manualSelectionDisplayActivationSettled = false;
    requestDisplayActivationForManualSelection();
    renderManualSelectionIfNeeded();
}

void AreaSelectionController::updateManualSelection(QPointF point) {
    if (!m_manualSelectionStartPoint)
        return;
    if (!applyManualSelectionPointerSample(point))
        return;
    requestDisplayActivationForManualSelection();
    renderManualSelectionIfNeeded();
    reassertManualSelectionCursor();
}

bool AreaSelectionController::applyManualSelectionPointerSample(QPointF point) {
    if (!m_manualSelectionMoveAnchors) {
        if (m_manualSelectionCurrentPoint && *m_manualSelectionCurrentPoint == point)
            return false;
        m_manualSelectionCurrentPoint = point;
        return true;
    }
    const auto [start, current] =
        AreaSelectionMoveLogic::movedSelection(point, *m_manualSelectionMoveAnchors);
    if (m_manualSelectionStartPoint && *m_manualSelectionStartPoint == start &&
        m_manualSelectionCurrentPoint && *m_manualSelectionCurrentPoint == current)
        return false;
    m_manualSelectionStartPoint = start;
    m_manualSelectionCurrentPoint = current;
    return true;
}

bool AreaSelectionController::handleManualSelectionSpaceEvent(const KeyEvent& e) {
    if (e.keyCode != keySpace || !m_manualSelectionStartPoint || !m_manualSelectionCurrentPoint)
        return false;
    if (e.type == KeyEvent::Type::keyUp) {
        if (!e.isRepeat) // Qt's auto-repeat sends a release before each repeated press
            m_manualSelectionMoveAnchors.reset();
        return true;
    }
    if (e.type == KeyEvent::Type::keyDown) {
        if (!m_manualSelectionMoveAnchors)
            m_manualSelectionMoveAnchors =
                AreaSelectionMoveAnchors{*m_manualSelectionStartPoint, *m_manualSelectionCurrentPoint};
        return true;
    }
    return false;
}

void AreaSelectionController::endManualSelection(QPointF point) {
    if (!m_manualSelectionStartPoint)
        return;
    applyManualSelectionPointerSample(point);
    m_manualSelectionMoveAnchors.reset();
    const auto rect = manualSelectionRect();
    if (rect && rect->width() > 5 && rect->height() > 5) {
        AreaSelectionWindow* from = m_manualSelectionSourceWindow.data();
        if (!from)
            from = m_activeWindow.data();
        if (!from)
            from = window(point);
        if (!from)
            from = window(rect->topLeft());
        if (!from) {
            clearManualSelectionTracking(true);
            return;
        }
        m_manualSelectionStartPoint.reset();
        m_manualSelectionCurrentPoint.reset();
        m_manualSelectionSourceWindow.clear();
        completeSelection(AreaSelectionTarget::fromRect(*rect), from);
        return;
    }
    clearManualSelectionTracking(true);
    restoreLivePassthroughHoverAfterAbortedSelection(point);
}

void AreaSelectionController::requestDisplayActivationForManualSelection() {
    if (m_selectionMode != SelectionMode::screenshot || m_manualSelectionDisplayActivationSettled)
        return;
    const auto rect = manualSelectionRect();
    const auto current = m_manualSelectionCurrentPoint;
    const auto screens = m_deps.screens();
    if (screens.empty()) {
        m_manualSelectionDisplayActivationSettled = true;
        return;
    }
    bool settled = true;
    for (const CaptureScreen& s : screens) {
        if (!s.displayID)
            continue;
        const bool touched = (current && CGRectMath::containsPoint(s.frame, *current)) ||
                             (rect && CGRectMath::intersects(s.frame, *rect));
        if (touched && !enableLiveSelectionDuringManualDrag(s.displayID))
            requestDisplayActivationIfNeeded(s.displayID);
        if (!m_selectionBackdrops.contains(s.displayID) && !m_liveFallbackDisplayIDs.contains(s.displayID) &&
            !m_selectionBackdrops.isEmpty())
            settled = false;
    }
    m_manualSelectionDisplayActivationSettled = settled;
}

void AreaSelectionController::applyDeferredBackdropsIfPossible() {
    if (m_manualSelectionStartPoint)
        return;
    for (quint32 id : std::as_const(m_deferredBackdropDisplayIDs)) {
        auto* w = window(id);
        const auto it = m_selectionBackdrops.find(id);
        if (!w || it == m_selectionBackdrops.end())
            continue;
        w->overlayView()->applyBackdrop(*it, false);
        w->overlayView()->setSelectionEnabled(selectionEnabled(id));
        w->overlayView()->refreshCursor();
    }
    m_deferredBackdropDisplayIDs.clear();
}

void AreaSelectionController::requestDisplayActivationIfNeeded(AreaSelectionWindow* w) {
    if (m_interactionMode != AreaSelectionInteractionMode::manualRegion ||
        m_selectionMode != SelectionMode::screenshot)
        return;
    const auto id = w->displayID();
    if (!id || enableLiveSelectionDuringManualDrag(*id))
        return;
    requestDisplayActivationIfNeeded(*id);
}

void AreaSelectionController::requestDisplayActivationIfNeeded(quint32 displayID) {
    // A live session has nothing to freeze.
    if (m_selectionBackdrops.isEmpty() || m_selectionBackdrops.contains(displayID))
        return;
    if (m_requestedDisplayActivationIDs.contains(displayID))
        return;
    m_requestedDisplayActivationIDs.insert(displayID);
    if (m_displayActivationHandler)
        m_displayActivationHandler(displayID);
}

bool AreaSelectionController::enableLiveSelectionDuringManualDrag(quint32 displayID) {
    if (!m_manualSelectionStartPoint || m_selectionBackdrops.contains(displayID))
        return false;
    if (m_liveFallbackDisplayIDs.contains(displayID))
        return true;
    m_liveFallbackDisplayIDs.insert(displayID);
    if (auto* w = window(displayID)) {
        w->overlayView()->clearBackdrop();
        w->overlayView()->setSelectionEnabled(selectionEnabled(displayID));
        w->overlayView()->refreshCursor();
    }
    return true;
}

void AreaSelectionController::enableLiveFallbackSelection(quint32 displayID) {
    m_liveFallbackDisplayIDs.insert(displayID);
    if (auto* w = window(displayID)) {
        w->overlayView()->clearBackdrop();
        w->overlayView()->setSelectionEnabled(selectionEnabled(displayID));
        w->overlayView()->activatePendingSelectionIfNeeded();
        w->overlayView()->refreshCursor();
        renderManualSelectionIfNeeded();
    }
}

void AreaSelectionController::recaptureBackdropsForLuma(RecaptureReason reason) {
    if (!m_isPresenting)
        return;
    if (m_transitionRecaptureHandler && reason == RecaptureReason::applicationActivation)
        return;
    m_lumaRecapturingTimer.start();
}

bool AreaSelectionController::hideOverlayForCapture(quint32 displayID) {
    AreaSelectionWindow* w = window(displayID);
    if (!w || !w->isVisible())
        return false;
    // X11 shows every window in a grab: step aside until the server has unmapped us.
    w->hide();
    WindowSystem::waitUntilUnmapped({w});
    return true;
}

void AreaSelectionController::restoreOverlayAfterCapture(quint32 displayID) {
    AreaSelectionWindow* w = window(displayID);
    if (!w)
        return;
    w->orderFrontRegardless();
    w->activateKeyboardInputIfNeeded();
    w->overlayView()->refreshCursor();
    if (w == m_inputGrabWindow)
        QMetaObject::invokeMethod(this, &AreaSelectionController::checkInputGrab, Qt::QueuedConnection);
}

// MARK: input grab

AreaSelectionWindow* AreaSelectionController::inputWindow() const {
    if (m_keyboardOwnerDisplayID)
        if (auto* w = window(*m_keyboardOwnerDisplayID))
            return w;
    if (auto* w = window(m_deps.mouseLocation()))
        return w;
    for (const auto& [id, w] : m_windowPool)
        if (w)
            return w;
    return nullptr;
}

// The pointer and the keyboard belong to the overlay for the session, so Space and the mode keys
// never reach the application below. A grab another client holds is logged and the session goes
// on: right-click and Escape on the focused overlay still end it.
void AreaSelectionController::takeInputGrab() {
    AreaSelectionWindow* w = inputWindow();
    if (!w || !w->windowHandle())
        return;
    w->activateWindow();
    w->overlayView()->setFocus(Qt::OtherFocusReason);
    const bool keyboard = w->windowHandle()->setKeyboardGrabEnabled(true);
    const bool pointer = w->windowHandle()->setMouseGrabEnabled(true) && WindowSystem::confirmPointerGrab(w);
    m_inputGrabWindow = w;
    m_inputGrabHeld = keyboard && pointer;
    if (!m_inputGrabHeld)
        logWarning(
            DiagnosticLogCategory::capture,
            QStringLiteral("Area selection could not grab the input; right-click and Escape still end it"),
            LogContext{{"keyboard", flag(keyboard)}, {"pointer", flag(pointer)}});
    m_inputGrabTimer.start();
}

void AreaSelectionController::releaseInputGrab() {
    m_inputGrabTimer.stop();
    if (m_inputGrabWindow && m_inputGrabWindow->windowHandle()) {
        m_inputGrabWindow->windowHandle()->setMouseGrabEnabled(false);
        m_inputGrabWindow->windowHandle()->setKeyboardGrabEnabled(false);
    }
    m_inputGrabWindow.clear();
    m_inputGrabHeld = false;
}

// A grab is lost when our window is unmapped behind our back and another client takes the input
// meanwhile. The window comes back first; when the grab cannot be had again the session ends,
// so the user is never left behind an overlay that no longer hears the pointer.
void AreaSelectionController::checkInputGrab() {
    if (!m_isPresenting || !m_inputGrabHeld || !m_inputGrabWindow || !m_inputGrabWindow->windowHandle())
        return;
    AreaSelectionWindow* w = m_inputGrabWindow.data();
    const auto seen = m_deps.presentation->observe(w, pooledWidgets());
    if (seen && !seen->isViewable)
        m_deps.presentation->reassert(w);
    const bool pointer = w->windowHandle()->setMouseGrabEnabled(true) && WindowSystem::confirmPointerGrab(w);
    const bool keyboard = w->windowHandle()->setKeyboardGrabEnabled(true);
    if (pointer && keyboard)
        return;
    logWarning(DiagnosticLogCategory::capture,
               QStringLiteral("Area selection lost its input grab; cancelling"),
               LogContext{{"keyboard", flag(keyboard)}, {"pointer", flag(pointer)}});
    cancelSelection();
}

// MARK: watchdog

void AreaSelectionController::scheduleSessionPresentationWatchdog() {
    cancelSessionPresentationWatchdog();
    m_watchdogSessionID = m_selectionSessionID;
    m_sessionPresentationWatchdogTicks = 0;
    const QUuid session = m_watchdogSessionID;
    QMetaObject::invokeMethod(
        this, [this, session] { runSessionPresentationCheck(session); }, Qt::QueuedConnection);
    m_sessionPresentationWatchdogTimer.start();
}

void AreaSelectionController::cancelSessionPresentationWatchdog() {
    m_sessionPresentationWatchdogTimer.stop();
}

void AreaSelectionController::handleSessionPresentationWatchdogTick(const QUuid& sessionID) {
    if (!m_isPresenting || m_selectionSessionID != sessionID) {
        cancelSessionPresentationWatchdog();
        m_sessionPresentationWatchdogTicks = 0;
        return;
    }
    ++m_sessionPresentationWatchdogTicks;
    runSessionPresentationCheck(sessionID);
    if (m_sessionPresentationWatchdogTicks >= watchdogTicksPerRun) {
        cancelSessionPresentationWatchdog();
        m_sessionPresentationWatchdogTicks = 0;
    }
}

void AreaSelectionController::runSessionPresentationCheck(const QUuid& sessionID) {
    if (!m_isPresenting || m_selectionSessionID != sessionID)
        return;
    const auto onScreen = m_deps.presentation->onScreenWindowNumbers();
    const auto screens = m_deps.screens();
    const ScreenSpace space = m_deps.screenSpace();
    for (const CaptureScreen& screen : screens) {
        if (!m_isPresenting)
            return;
        AreaSelectionWindow* w = screen.displayID ? window(screen.displayID) : nullptr;
        if (!w)
            continue;
        const quint32 id = screen.displayID;
        const auto seen = m_deps.presentation->observe(w, pooledWidgets());
        const qint64 number = qint64(w->internalWinId());
        AreaSelectionPresentationState state;
        state.isVisible = w->isVisible() && (!seen || seen->isViewable);
        state.isOnActiveSpace = true; // override-redirect windows show on every desktop
        state.isOcclusionVisible = !seen || !seen->isCovered;
        state.alphaValue = w->windowOpacity();
        state.windowFrame = seen ? space.fromRoot(QRectF(seen->rootFrame)) : w->frame();
        state.screenFrame = screen.frame;
        if (onScreen && number > 0)
            state.onScreenPerWindowServer = onScreen->contains(number);
        const auto issues = AreaSelectionPresentationLogic::issues(state);
        if (issues.empty()) {
            m_sessionPresentationAnomalyCounts.remove(id);
            if (m_sessionPresentationAnomalousDisplays.remove(id))
                logInfo(DiagnosticLogCategory::capture,
                        QStringLiteral("Area selection window presentation recovered after heal"),
                        LogContext{{"displayID", QString::number(id)},
                                   {"watchdogTick", QString::number(m_sessionPresentationWatchdogTicks)},
                                   {"windowNumber", QString::number(number)},
                                   {"recreations",
                                    QString::number(m_sessionPresentationRecreationCounts.value(id))}});
            continue;
        }
        m_sessionPresentationAnomalousDisplays.insert(id);
        const int consecutive = m_sessionPresentationAnomalyCounts.value(id) + 1;
        m_sessionPresentationAnomalyCounts.insert(id, consecutive);
        const int recreations = m_sessionPresentationRecreationCounts.value(id);
        auto action =
            AreaSelectionPresentationLogic::healAction(issues, consecutive, recreations, maxRecreations,
                                                       m_sessionPresentationLastResortUsed.contains(id))
                .value_or(AreaSelectionPresentationHealAction::reassert);
        if (m_manualSelectionStartPoint)
            action = AreaSelectionPresentationHealAction::reassert;
        QStringList names;
        for (auto i : issues)
            names << ::toRaw(i);
        LogContext context{
            {"issues", names.join(QLatin1Char(','))},
            {"healAction", ::toRaw(action)},
            {"consecutiveAnomalyTicks", QString::number(consecutive)},
            {"recreationCount", QString::number(recreations)},
            {"displayID", QString::number(id)},
            {"isVisible", flag(state.isVisible)},
            {"isOnActiveSpace", flag(state.isOnActiveSpace)},
            {"occlusionState", state.isOcclusionVisible ? QStringLiteral("2") : QStringLiteral("0")},
            {"alphaValue", QString::number(state.alphaValue)},
            {"appIsActive", flag(QGuiApplication::applicationState() == Qt::ApplicationActive)},
            {"screenFrame", rectText(screen.frame)},
            {"windowFrame", rectText(state.windowFrame)},
            {"windowNumber", QString::number(number)},
            {"onScreenPerWindowServer", state.onScreenPerWindowServer ? flag(*state.onScreenPerWindowServer)
                                                                      : QStringLiteral("unknown")},
            {"watchdogTick", QString::number(m_sessionPresentationWatchdogTicks)}};
        const auto diagnostics = w->overlayView()->presentationDiagnostics();
        for (auto it = diagnostics.begin(); it != diagnostics.end(); ++it)
            context.insert(it.key(), it.value());
        logWarning(DiagnosticLogCategory::capture,
                   QStringLiteral("Area selection window presentation anomaly; healing"), context);
        const bool mismatch =
            std::ranges::find(issues, AreaSelectionPresentationIssue::frameMismatch) != issues.end();
        switch (action) {
        case AreaSelectionPresentationHealAction::reassert:
            reassert(w, screen, mismatch);
            break;
        case AreaSelectionPresentationHealAction::activateAndRecreate:
            m_sessionPresentationLastResortUsed.insert(id);
            [[fallthrough]];
        case AreaSelectionPresentationHealAction::recreateWindow:
            m_sessionPresentationRecreationCounts.insert(id, recreations + 1);
            recreatePooledWindow(screen, id);
            break;
        }
    }
}

void AreaSelectionController::reassert(AreaSelectionWindow* w, const CaptureScreen& screen,
                                       bool frameMismatch) {
    if (frameMismatch) {
        w->setFrame(screen, rootGeometry(screen));
        w->overlayView()->updateBounds(QRectF(QPointF(), screen.frame.size()));
    }
    w->orderFrontRegardless();
    m_deps.presentation->reassert(w);
    w->activateKeyboardInputIfNeeded();
    w->overlayView()->refreshCursor();
    if (w == m_inputGrabWindow)
        QMetaObject::invokeMethod(this, &AreaSelectionController::checkInputGrab, Qt::QueuedConnection);
}

void AreaSelectionController::recreatePooledWindow(const CaptureScreen& screen, quint32 displayID) {
    QPointer<AreaSelectionWindow> old = window(displayID);
    const qint64 oldNumber = old ? qint64(old->internalWinId()) : 0;
    AreaSelectionWindow* fresh = makeWindow(screen, true);
    m_windowPool[displayID] = fresh;
    if (m_activeWindow == old)
        m_activeWindow = fresh;
    if (m_manualSelectionSourceWindow == old)
        m_manualSelectionSourceWindow.clear();
    const bool hadGrab = old && old == m_inputGrabWindow;
    if (hadGrab)
        releaseInputGrab();
    if (old) {
        old->orderOut();
        old->deleteLater();
    }
    configureSessionWindow(fresh, screen, displayID);
    if (hadGrab)
        takeInputGrab();
    logInfo(DiagnosticLogCategory::capture,
            QStringLiteral("Area selection pooled window recreated to restore presentation"),
            LogContext{{"displayID", QString::number(displayID)},
                       {"oldWindowNumber", QString::number(oldNumber)},
                       {"newWindowNumber", QString::number(qint64(fresh->internalWinId()))},
                       {"isLivePassthroughInput", flag(false)}});
}

// MARK: window delegate

void AreaSelectionController::areaSelectionWindowDidSelectRect(AreaSelectionWindow* w, QRectF rect) {
    completeSelection(AreaSelectionTarget::fromRect(rect), w);
}

void AreaSelectionController::areaSelectionWindowDidSelectWindow(AreaSelectionWindow* w,
                                                                 const WindowCaptureTarget& target) {
    completeSelection(AreaSelectionTarget::fromWindow(target), w);
}

void AreaSelectionController::areaSelectionWindowDidCancel(AreaSelectionWindow*) {
    cancelSelection();
}

void AreaSelectionController::areaSelectionWindowManualSelectionBeganAt(AreaSelectionWindow* w, QPointF p) {
    beginManualSelection(p, w);
}

void AreaSelectionController::areaSelectionWindowManualSelectionChangedTo(AreaSelectionWindow*, QPointF p) {
    updateManualSelection(p);
}

void AreaSelectionController::areaSelectionWindowManualSelectionEndedAt(AreaSelectionWindow*, QPointF p) {
    endManualSelection(p);
}

void AreaSelectionController::areaSelectionWindowDidRequestDisplayActivation(AreaSelectionWindow* w) {
    requestDisplayActivationIfNeeded(w);
}

void AreaSelectionController::areaSelectionWindowDidRequestImmediateManualSelection(AreaSelectionWindow* w) {
    const auto id = w->displayID();
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow || !id)
        return;
    if (m_selectionBackdrops.contains(*id) || m_liveFallbackDisplayIDs.contains(*id))
        return;
    logInfo(DiagnosticLogCategory::capture,
            QStringLiteral("Area selection live fallback enabled by user click"),
            LogContext{{"displayID", QString::number(*id)}});
    enableLiveFallbackSelection(*id);
}

bool AreaSelectionController::areaSelectionWindowDidReceiveKeyEvent(AreaSelectionWindow* w,
                                                                    const KeyEvent& e) {
    // Space moves a rectangle being dragged; the keyboard grab keeps it from the application below.
    if (handleManualSelectionSpaceEvent(e))
        return true;
    if (!m_escapeMonitorsInstalled && w->displayID() != m_keyboardOwnerDisplayID)
        return false;
    if (w->overlayView()->copyMagnifierColorIfActive(e))
        return true;
    // Under a grab every key reaches the grabbing window: the magnifier that shows is the one
    // under the pointer.
    if (auto* under = window(m_deps.mouseLocation());
        under && under != w && under->overlayView()->copyMagnifierColorIfActive(e))
        return true;
    return handleSessionKeyEvent(e);
}

void AreaSelectionController::areaSelectionWindowPointerEvent(AreaSelectionWindow*, Pointer type, QPointF p) {
    if (!m_isPresenting)
        return;
    if (type == Pointer::rightDown) {
        cancelSelection();
        return;
    }
    // A drag that has begun is followed in global points, whichever display the pointer is over.
    if (m_manualSelectionStartPoint && m_interactionMode == AreaSelectionInteractionMode::manualRegion) {
        if (type == Pointer::dragged)
            updateManualSelection(p);
        else if (type == Pointer::up)
            endManualSelection(p);
        return;
    }
    AreaSelectionWindow* target = type == Pointer::left ? nullptr : window(p);
    if (type == Pointer::left)
        target = window(m_deps.mouseLocation());
    if (target != m_hoverWindow) {
        if (m_hoverWindow)
            m_hoverWindow->overlayView()->handleMouseExited();
        m_hoverWindow = target;
        if (target)
            target->overlayView()->handleMouseEntered(target->overlayView()->localPoint(p));
    }
    if (!target || type == Pointer::left)
        return;
    AreaSelectionOverlayView* view = target->overlayView();
    const QPointF local = view->localPoint(p);
    switch (type) {
    case Pointer::down:
        view->handlePrimaryMouseDown(local);
        break;
    case Pointer::dragged:
        view->handlePrimaryMouseDragged(local);
        break;
    case Pointer::up:
        view->handlePrimaryMouseUp(local);
        break;
    case Pointer::moved:
        view->handlePrimaryMouseMoved(local);
        break;
    case Pointer::rightDown:
    case Pointer::left:
        break;
    }
}

void AreaSelectionController::areaSelectionWindowScroll(AreaSelectionWindow*, QPointF p, double delta,
                                                        bool precise, bool commandDown) {
    if (auto* w = window(p))
        w->overlayView()->handleScroll(delta, precise, commandDown);
}

// MARK: live passthrough

bool AreaSelectionController::shouldUseLivePassthroughInput(
    SelectionMode mode, const QHash<quint32, AreaSelectionBackdrop>& backdrops) const {
    const bool setting =
        m_deps.defaults->optionalBool(QStringLiteral("screenshot.livePassthrough")).value_or(true);
    if (mode != SelectionMode::screenshot || !backdrops.isEmpty())
        return false;
    return setting;
}

void AreaSelectionController::startLivePassthroughInputIfNeeded(bool wanted) {
    if (!wanted)
        return;
    CaptureEventTapController* tap = m_deps.livePassthroughEventTap;
    if (!tap || !tap->ensureAccessibilityPermission()) {
        logWarning(
            DiagnosticLogCategory::capture,
            QStringLiteral(
                "Live passthrough input unavailable (accessibility not granted); using window-event input"));
        return;
    }
    tap->setDelegate(this);
    if (!tap->start()) {
        tap->setDelegate(nullptr);
        return;
    }
    m_isLivePassthroughInputActive = true;
    m_hasRevealedLivePassthroughDim = false;
    m_lastLivePassthroughPointerLocation.reset();
    m_backgroundCursorControl.enableOnce();
    QSet<quint32> displays;
    for (const CaptureScreen& screen : m_deps.screens())
        if (screen.displayID)
            displays.insert(screen.displayID);
    if (m_deps.hideCursor)
        m_livePassthroughCursorHider.hide(displays, m_deps.hideCursor);
    else
        m_livePassthroughCursorHider.hide(displays);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Live passthrough input active"));
}

void AreaSelectionController::stopLivePassthroughInput() {
    if (!m_isLivePassthroughInputActive)
        return;
    if (m_deps.livePassthroughEventTap) {
        m_deps.livePassthroughEventTap->stop();
        m_deps.livePassthroughEventTap->setDelegate(nullptr);
    }
    if (m_lastLivePassthroughPointerLocation)
        m_livePassthroughCursorRestorer.restore(*m_lastLivePassthroughPointerLocation);
    m_isLivePassthroughInputActive = false;
    m_hasRevealedLivePassthroughDim = false;
    m_pendingLivePassthroughHoverPoint.reset();
    m_lastProcessedLivePassthroughHoverPoint.reset();
    m_lastProcessedLivePassthroughDisplayID.reset();
    m_lastLivePassthroughPointerLocation.reset();
    if (m_deps.showCursor)
        m_livePassthroughCursorHider.showAll(m_deps.showCursor);
    else
        m_livePassthroughCursorHider.showAll();
}

QPointF AreaSelectionController::appKitScreenPoint(QPointF quartzGlobalPoint) const {
    return LivePassthroughInputLogic::appKitScreenPoint(quartzGlobalPoint,
                                                        m_deps.screenSpace().primaryInRoot().height());
}

double AreaSelectionController::livePassthroughHoverMinInterval() const {
    const double fps = m_deps.maximumFramesPerSecond ? m_deps.maximumFramesPerSecond() : 0;
    if (fps <= 0)
        return 1.0 / 60;
    return 1.0 / std::max(fps, 1.0);
}

void AreaSelectionController::eventTapDidObserveMouseMoved(QPointF location) {
    m_lastLivePassthroughPointerLocation = location;
    handleLivePassthroughHover(appKitScreenPoint(location));
}

void AreaSelectionController::eventTapDidReceiveButton(CaptureButtonEvent button, QPointF location) {
    m_lastLivePassthroughPointerLocation = location;
    handleLivePassthroughButton(button, appKitScreenPoint(location));
}

void AreaSelectionController::eventTapDidReceiveKey(CaptureKeyEvent key) {
    if (!m_isPresenting || !m_isLivePassthroughInputActive)
        return;
    if (key == CaptureKeyEvent::escape)
        cancelSelection();
}

void AreaSelectionController::eventTapDidReceiveScroll(double deltaY, bool hasPreciseScrollingDeltas,
                                                       bool isCommandDown) {
    if (!m_isPresenting || !m_isLivePassthroughInputActive || !m_lastLivePassthroughPointerLocation)
        return;
    if (auto* w = window(appKitScreenPoint(*m_lastLivePassthroughPointerLocation)))
        w->overlayView()->handleLivePassthroughScroll(deltaY, hasPreciseScrollingDeltas, isCommandDown);
}

void AreaSelectionController::handleLivePassthroughHover(QPointF point) {
    if (!m_isPresenting || !m_isLivePassthroughInputActive)
        return;
    m_pendingLivePassthroughHoverPoint = point;
    if (m_isLivePassthroughHoverUpdateScheduled)
        return;
    const double interval = livePassthroughHoverMinInterval();
    const double elapsed = m_uptime.nsecsElapsed() / 1e9 - m_lastLivePassthroughHoverProcessTime;
    if (elapsed < interval) {
        m_isLivePassthroughHoverUpdateScheduled = true;
        QTimer::singleShot(std::max(0, int(std::ceil((interval - elapsed) * 1000))), Qt::PreciseTimer, this,
                           [this] {
                               m_isLivePassthroughHoverUpdateScheduled = false;
                               flushLivePassthroughHover();
                           });
        return;
    }
    flushLivePassthroughHover();
}

void AreaSelectionController::flushLivePassthroughHover() {
    if (!m_pendingLivePassthroughHoverPoint)
        return;
    const QPointF point = *std::exchange(m_pendingLivePassthroughHoverPoint, std::nullopt);
    m_lastLivePassthroughHoverProcessTime = m_uptime.nsecsElapsed() / 1e9;
    processLivePassthroughHover(point);
}

void AreaSelectionController::processLivePassthroughHover(QPointF point) {
    if (!m_isPresenting || !m_isLivePassthroughInputActive)
        return;
    AreaSelectionWindow* under = window(point);
    const std::optional<quint32> displayID = under ? under->displayID() : std::nullopt;
    const bool displayChanged = displayID != m_lastProcessedLivePassthroughDisplayID;
    if (!LivePassthroughInputLogic::shouldProcessHover(point, m_lastProcessedLivePassthroughHoverPoint,
                                                       displayChanged))
        return;
    m_lastProcessedLivePassthroughHoverPoint = point;
    m_lastProcessedLivePassthroughDisplayID = displayID;
    for (auto& [id, w] : m_windowPool) {
        if (!w)
            continue;
        if (w == under) {
            w->overlayView()->handleLivePassthroughMouseMoved(point);
            continue;
        }
        w->overlayView()->hideSizeIndicator();
        w->overlayView()->hideMagnifier();
        w->overlayView()->hideCursorProxy();
    }
}

void AreaSelectionController::handleLivePassthroughButton(CaptureButtonEvent button, QPointF point) {
    if (!m_isPresenting || !m_isLivePassthroughInputActive)
        return;
    const bool tracksDrag =
        m_interactionMode == AreaSelectionInteractionMode::manualRegion && m_manualSelectionStartPoint;
    switch (button) {
    case CaptureButtonEvent::leftMouseDown:
        if (auto* w = window(point)) {
            w->overlayView()->handleLivePassthroughMouseDown(point);
        } else {
            logWarning(DiagnosticLogCategory::capture,
                       QStringLiteral(
                           "Live passthrough consumed leftMouseDown with no pooled window under the point"),
                       LogContext{{"screenPoint", QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y())}});
        }
        break;
    case CaptureButtonEvent::leftMouseUp:
        if (tracksDrag)
            endManualSelection(point);
        else if (auto* w = window(point))
            w->overlayView()->handleLivePassthroughMouseUp(point);
        break;
    case CaptureButtonEvent::leftMouseDragged:
        revealLivePassthroughDimIfNeeded();
        if (tracksDrag)
            updateManualSelection(point);
        else if (auto* w = window(point))
            w->overlayView()->handleLivePassthroughMouseDragged(point);
        break;
    case CaptureButtonEvent::rightMouseDown:
        cancelSelection();
        break;
    case CaptureButtonEvent::rightMouseUp:
    case CaptureButtonEvent::rightMouseDragged:
        break;
    }
}

void AreaSelectionController::revealLivePassthroughDimIfNeeded() {
    if (!m_isLivePassthroughInputActive || m_hasRevealedLivePassthroughDim)
        return;
    m_hasRevealedLivePassthroughDim = true;
    updateLivePassthroughDimVisibility();
}

void AreaSelectionController::updateLivePassthroughDimVisibility() {
    if (!m_isLivePassthroughInputActive)
        return;
    const bool shows = LivePassthroughInputLogic::showsDim(
        m_interactionMode, m_hasRevealedLivePassthroughDim, m_manualSelectionStartPoint.has_value(),
        m_deps.defaults->optionalBool(QStringLiteral("screenshot.showSelectionAreaOverlay")).value_or(true));
    for (auto& [id, w] : m_windowPool)
        if (w)
            w->overlayView()->setLivePassthroughDimHidden(!shows);
}

void AreaSelectionController::restoreLivePassthroughHoverAfterAbortedSelection(QPointF point) {
    if (!m_isPresenting || !m_isLivePassthroughInputActive)
        return;
    m_lastProcessedLivePassthroughHoverPoint.reset();
    processLivePassthroughHover(point);
}
