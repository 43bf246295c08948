/*
 * Keeps a pool of overlay windows, keyed by display ID, and readies, shows, resets and hides them
 * for selection sessions. The constructor wires timers and system signals to the pool: screen
 * changes refresh it at once, while workspace churn rebuilds it after a delay and only when no
 * session runs. `activatePooledWindows` passes each window through `configureSessionWindow`, which
 * loads the session's state into it. At the end `resetPooledWindows` clears that state before
 * `hidePooledWindows` takes the windows off the screen. Pool entries are guarded pointers, so an
 * entry can be null and is checked before use.
 */
#include "AreaSelectionController.h"

#include "AreaSelectionControllerDetail.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Input/CaptureInputGrab.h"
#include "Platform/WindowSystem/OverlayPresentation.h"
#include "Platform/WindowSystem/ScreenChanges.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Platform/WindowSystem/WorkspaceObserver.h"
#include "ScreenCaptureManager.h"
#include "ScreenshotLastAreaStore.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

using namespace AreaSelectionControllerDetail;

namespace {

// The quick-access stack's suspend and resume, set by the application.
std::pair<std::function<void()>, std::function<void()>>& sharedQuickAccessHooks() {
    // One static pair serves the whole process. The dependencies read it when called, so hooks set
    // after the shared controller was built still take effect.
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

// The closures hold plain pointers to the manager and the defaults, so both must outlive the
// returned dependencies and any controller built from them.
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
    d.screenSpace = [m] { return (*m).screenSpace(); };
    d.pointOfRootPixel = [m](QPointF pixel) { return (*m).pointOfRootPixel(pixel); };
    // This captures a copy of `d` as it stands here, so `screenSpace` must be assigned above.
    // Fields set further down are absent from that copy.
    d.mouseLocation = [d] { return d.screenSpace().fromRoot(QPointF(QCursor::pos())); };
    d.captureBackdrop = [m](const CaptureScreen& screen) -> std::optional<AreaSelectionBackdrop> {
        const auto snapshot =
            (*m).captureFastDisplaySnapshot(screen.displayID, false, CaptureExclusions{}, true);
        if (!snapshot)
            return std::nullopt;
        // The backdrop is marked not visible: over a live screen it is there for measuring, and
        // `shown` decides whether it is painted.
        return AreaSelectionBackdrop{screen.displayID, snapshot->image, snapshot->scaleFactor, false};
    };
    d.hasCompositor = [] { return WindowSystem::hasCompositingManager(); };
    d.watchCompositor = [](QObject* context, const std::function<void(bool)>& changed) {
        WindowSystem::watchCompositing(context, changed);
    };
    d.displayStill = [m](const CaptureScreen& screen, const std::vector<quint32>& leftOut) {
        return (*m).displayStillTaking(screen, leftOut);
    };
    d.workspaceChurn = &WorkspaceObserver::shared();
    d.prepareWindowSnapshot = [m](const AreaSelectionApplicationConfiguration& c) {
        return WindowSelectionQueryService::prepareSnapshot((*m), c.excludeOwnApplication);
    };
    d.visibleWindowIDs = [m](const std::vector<WindowCaptureTarget>& targets) {
        return WindowSelectionQueryService::visibleWindowIDs((*m), targets);
    };
    d.lastSelectedArea = [m, u] { return ScreenshotLastAreaStore::load((*u), (*m).screens()); };
    // The tap hands on root pixels: the controller takes them into points (`pointOfRootPixel`).
    static CaptureEventTapController tap(CaptureInputGrab::shared(), [] { return QPoint(); });
    // The tap is a function-local static, so the pointer stays valid after this function returns
    // and every caller gets the same tap.
    d.livePassthroughEventTap = &tap;
    d.maximumFramesPerSecond = [] {
        // Starting from 0 gives the documented "none" value when Qt reports no screen.
        double fps = 0;
        for (QScreen* screen : QGuiApplication::screens())
            fps = std::max(fps, screen->refreshRate());
        return fps;
    };
    return d;
}

// Replaces both hooks together; an empty function simply makes that step do nothing.
void AreaSelectionController::setSharedQuickAccessHooks(std::function<void()> suspend,
                                                        std::function<void()> resume) {
    sharedQuickAccessHooks() = {std::move(suspend), std::move(resume)};
}

// Built on first use and never deleted, so the destructor does not run for this instance when the
// process exits.
AreaSelectionController& AreaSelectionController::shared() {
    static AreaSelectionController* instance = new AreaSelectionController(
        systemDependencies(ScreenCaptureManager::shared(), UserDefaults::standard()));
    return *instance;
}

// `m_deps` is declared before the cursor restorer and is therefore initialised first, which lets
// the restorer read `warpPointer` from it after the move. Keep that declaration order.
AreaSelectionController::AreaSelectionController(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_livePassthroughCursorRestorer({}, m_deps.warpPointer) {
    m_uptime.start();
    // Integer division gives 16 ms, slightly more often than 60 times a second.
    m_pointerTrackingTimer.setInterval(1000 / 60);
    connect(&m_pointerTrackingTimer, &QTimer::timeout, this,
            &AreaSelectionController::handlePointerTrackingTick);
    // Starting a running single-shot timer restarts it, so a burst of workspace changes less than
    // 500 ms apart ends in one rebuild.
    m_idlePoolRebuildTimer.setSingleShot(true);
    m_idlePoolRebuildTimer.setInterval(500);
    connect(&m_idlePoolRebuildTimer, &QTimer::timeout, this, [this] {
        if (!m_isPresenting) // a running session is never torn down by churn
            rebuildWindowPool();
    });
    m_sessionPresentationWatchdogTimer.setInterval(500);
    // The session ID is read at each tick, not when the connection is made, so one connection
    // serves all sessions.
    connect(&m_sessionPresentationWatchdogTimer, &QTimer::timeout, this,
            [this] { handleSessionPresentationWatchdogTick(m_watchdogSessionID); });
    m_lumaRecapturingTimer.setSingleShot(true);
    m_lumaRecapturingTimer.setInterval(300);
    // The session may have ended during the 300 ms delay, in which case nothing is captured.
    connect(&m_lumaRecapturingTimer, &QTimer::timeout, this, [this] {
        if (!m_isPresenting)
            return;
        // A session that supplied its own handler takes its own new stills; the loop below is for
        // sessions without one.
        if (m_transitionRecaptureHandler) {
            logInfo(DiagnosticLogCategory::capture,
                    QStringLiteral("Frozen session re-freezing displays after transition settle"));
            m_transitionRecaptureHandler();
            return;
        }
        logInfo(
            DiagnosticLogCategory::capture,
            QStringLiteral("Recapturing backdrops for live-mode luma calculations after transition settle"),
            LogContext{
                {"isPresenting", LogText::flag(m_isPresenting)},
                {"isActive", LogText::flag(QGuiApplication::applicationState() == Qt::ApplicationActive)}});
        // Remembered so that a still taken for this session is not applied to another one, should
        // the session change while the displays are being grabbed.
        const QUuid session = m_selectionSessionID;
        for (const CaptureScreen& screen : m_deps.screens()) {
            if (!screen.displayID || !m_deps.captureBackdrop)
                continue;
            // X11 cannot leave a window out of a grab: the display's overlay steps aside.
            auto backdrop =
                withDisplayOverlayHidden(screen.displayID, [&] { return m_deps.captureBackdrop(screen); });
            // Presenting alone is not enough, since a new session may be presenting by now; the ID
            // must match as well.
            if (backdrop && m_isPresenting && session == m_selectionSessionID)
                applyBackdrop(*backdrop, screen.displayID, true);
        }
    });
    m_popoverRefreshTimer.setInterval(100);
    m_inputGrabTimer.setInterval(500);
    connect(&m_inputGrabTimer, &QTimer::timeout, this, &AreaSelectionController::checkInputGrab);
    if (m_deps.observeScreenChanges)
        watchScreenChanges(this, [this] { refreshWindowPool(); });
    if (m_deps.watchCompositor)
        m_deps.watchCompositor(this, [this](bool composited) { followCompositor(composited); });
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

// The grab is released while its window still exists. Windows are deleted directly instead of
// through the event loop, and a null entry is harmless to `delete`.
AreaSelectionController::~AreaSelectionController() {
    releaseInputGrab();
    for (auto& [id, w] : m_windowPool)
        delete w.data();
}

// Rounds outwards to whole pixels, so a fractional edge still leaves the display fully covered: a
// span from 0.4 to 1919.6 becomes 0 to 1920.
QRect AreaSelectionController::rootGeometry(const CaptureScreen& screen) const {
    return m_deps.screenSpace().toRoot(screen.frame).toAlignedRect();
}

AreaSelectionWindow* AreaSelectionController::makeWindow(const CaptureScreen& screen, bool pooled) {
    auto* w = new AreaSelectionWindow(screen, pooled, rootGeometry(screen), *m_deps.defaults);
    w->selectionDelegate = this;
    return w;
}

// Null both for an unknown display and for an entry whose window has been destroyed.
AreaSelectionWindow* AreaSelectionController::window(quint32 displayID) const {
    const auto it = m_windowPool.find(displayID);
    return it == m_windowPool.end() ? nullptr : it->second.data();
}

// Calls after the first do nothing until `rebuildWindowPool` clears the ready flag.
void AreaSelectionController::prepareWindowPool() {
    if (m_isPoolReady)
        return;
    for (const CaptureScreen& screen : m_deps.screens()) {
        if (!screen.displayID)
            continue;
        // A session started before the pool was ready leaves its windows in the map; they are
        // discarded here in favour of pooled ones.
        if (auto* old = window(screen.displayID))
            old->deleteLater();
        m_windowPool[screen.displayID] = makeWindow(screen, true);
    }
    m_isPoolReady = true;
}

// Brings the pool in line with the current screens without replacing windows whose display
// remains. Departed displays go first, then missing windows are added and every frame is updated,
// and only then is a lost grab moved.
void AreaSelectionController::refreshWindowPool() {
    m_manualSelectionDisplayActivationSettled = false;
    const auto screens = m_deps.screens();
    QSet<quint32> current;
    for (const auto& s : screens)
        if (s.displayID)
            current.insert(s.displayID);
    // Only noted during removal. Moving the grab waits until the pool holds the new set of
    // windows, so that a display attached in the same change can take part.
    bool lostGrabWindow = false;
    for (auto it = m_windowPool.begin(); it != m_windowPool.end();) {
        if (!current.contains(it->first)) {
            if (it->second) {
                lostGrabWindow = lostGrabWindow || (m_inputGrabHeld && it->second == m_inputGrabWindow);
                it->second->deleteLater();
            }
            // Erasing invalidates the iterator, so the loop continues from the one `erase` returns
            // and advances by itself only in the other branch.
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
            // The window enters the map before it is configured, so anything that looks it up by
            // display ID during configuration finds it.
            m_windowPool[screen.displayID] = w;
            if (m_isPresenting) // a display attached during a session joins it
                configureSessionWindow(w, screen, screen.displayID);
        }
        // Runs for new and existing windows alike, because a display can keep its ID while its
        // position or resolution changes.
        w->setFrame(screen, rootGeometry(screen));
        w->overlayView()->updateBounds(QRectF(QPointF(), screen.frame.size()));
    }
    if (lostGrabWindow && m_isPresenting)
        moveInputGrabToSurvivingWindow();
}

// Before the pool has been prepared there is nothing stale to replace, so the request is dropped.
void AreaSelectionController::scheduleIdlePoolRebuild() {
    if (!m_isPoolReady)
        return;
    m_idlePoolRebuildTimer.start();
}

// Call this only outside a session, as the timer does: it discards every window, including one
// that might hold the input grab.
void AreaSelectionController::rebuildWindowPool() {
    for (auto& [id, w] : m_windowPool)
        if (w)
            w->deleteLater();
    m_windowPool.clear();
    // Without clearing the flag `prepareWindowPool` would return at once and leave the pool empty.
    m_isPoolReady = false;
    prepareWindowPool();
    logDebug(DiagnosticLogCategory::capture,
             QStringLiteral("Area selection window pool rebuilt after space churn"),
             LogContext{{"poolSize", QString::number(m_windowPool.size())}});
}

// In manual mode a session without backdrops is live and every display is enabled. With a backdrop
// for display 1 only, display 2 stays disabled until it gets a backdrop or joins the live fallback
// set. Window picking ignores backdrops and depends on the session's permission alone.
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
        // Recorded before a missing window is created, so that the log tells a warm window from
        // one made on demand.
        const bool pooled = w != nullptr;
        if (!w) {
            w = makeWindow(screen, false);
            // The new window stays in the map after the session and is found there by the next
            // one.
            m_windowPool[screen.displayID] = w;
        }
        configureSessionWindow(w, screen, screen.displayID);
        logDebug(DiagnosticLogCategory::capture, QStringLiteral("Area selection window activated"),
                 LogContext{{"displayID", QString::number(screen.displayID)},
                            {"frame", rectText(screen.frame)},
                            {"selectionEnabled", LogText::flag(selectionEnabled(screen.displayID))},
                            {"isPooled", LogText::flag(pooled)}});
    }
}

// Loads the whole session state into one window. Pooled windows are reused, so each setting is
// written even when it is empty or off; skipping one would let the previous session's value show
// through. It also serves a display attached midway through a session.
void AreaSelectionController::configureSessionWindow(AreaSelectionWindow* w, const CaptureScreen& screen,
                                                     quint32 displayID) {
    AreaSelectionOverlayView* view = w->overlayView();
    const QRect root = rootGeometry(screen);
    // Points and root pixels are checked separately, since a change of scale can alter one and
    // leave the other as it was.
    if (!CGRectMath::equal(w->frame(), screen.frame) || w->geometry() != root) {
        w->setFrame(screen, root);
        view->updateBounds(QRectF(QPointF(), screen.frame.size()));
        logDebug(DiagnosticLogCategory::capture,
                 QStringLiteral("Area selection pooled window frame resynced"),
                 LogContext{{"displayID", QString::number(displayID)}});
    }
    w->updateSelectionMode(m_selectionMode);
    w->setLivePassthroughInputEnabled(m_isLivePassthroughInputActive);
    // The session's own backdrop wins over a live still, and with neither the old image is
    // cleared. `shown` is applied on the way to the view, so the stored copies keep the session's
    // own visibility flag.
    if (const auto it = m_selectionBackdrops.find(displayID); it != m_selectionBackdrops.end())
        view->applyBackdrop(shown(*it), false);
    else if (const auto live = m_liveBackdrops.find(displayID); live != m_liveBackdrops.end())
        view->applyBackdrop(shown(*live), false);
    else
        view->clearBackdrop();
    view->resetMagnifierZoomForNewSession();
    w->selectionDelegate = this;
    w->orderFrontRegardless();
    view->setAllowsApplicationWindowSelection(m_allowsApplicationWindowSelection);
    view->setWindowSelectionSnapshot(m_windowSelectionSnapshot);
    // Without a configuration an empty list is passed, which replaces captures retained from an
    // earlier session.
    view->setRetainedMenuBarPopoverCaptures(m_applicationConfiguration
                                                ? m_applicationConfiguration->immediateMenuBarPopoverCaptures
                                                : std::vector<ImmediateMenuBarPopoverCapture>{});
    view->setInteractionMode(m_interactionMode, false);
    view->setSelectionEnabled(selectionEnabled(displayID));
    view->resetSelection();
    // At most one display matches the owner's ID; with no owner, none of the windows takes the
    // keyboard.
    w->setReceivesKeyboardInput(m_keyboardOwnerDisplayID && *m_keyboardOwnerDisplayID == displayID);
    view->refreshCursor();
    // Emitted last, so listeners see a window that is fully configured.
    Q_EMIT windowPresented(displayID);
}

// Clears session state but leaves the windows in the pool and on the screen; `hidePooledWindows`
// is the step that takes them off.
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

// For a session whose caller takes stills next: the overlays' last frame then holds the backdrop
// without selection or tint. It must run before the windows are hidden.
void AreaSelectionController::holdPooledWindowsForStills() {
    for (auto& [id, w] : m_windowPool)
        if (w && w->isVisible())
            w->overlayView()->showBackdropOnly();
    // The unmaps that follow must not overtake that frame on its way to the screen.
    WindowSystem::waitUntilDrawn();
}

// The grab goes first, while its window is still mapped.
void AreaSelectionController::hidePooledWindows() {
    releaseInputGrab();
    // The visible windows are collected before any is ordered out, because afterwards they could
    // no longer be told apart, and the wait below needs exactly this list.
    QList<QWidget*> shown;
    for (auto& [id, w] : m_windowPool)
        if (w && w->isVisible())
            shown.append(w.data());
    for (QWidget* w : shown)
        static_cast<AreaSelectionWindow*>(w)->orderOut();
    // The caller may grab the screen next: the overlays must be gone from it by then.
    WindowSystem::waitUntilUnmapped(shown);
}

// Entries whose window is gone are left out, so the list has no null pointers.
QList<QWidget*> AreaSelectionController::pooledWidgets() const {
    QList<QWidget*> out;
    for (const auto& [id, w] : m_windowPool)
        if (w)
            out.append(w.data());
    return out;
}
