/*
 * Runs one element-picking session at a time over a pool of overlay windows keyed by display id.
 * startCapture() sets up the pool, the subscriptions and the key monitor. Pointer moves feed the
 * query service, whose rectangle comes back through routeHighlight(), and a click ends in commit()
 * or cancel(). Both tear down through dismiss() and then give the focus back, commit() only after
 * the capture. Once m_isActive is false, cancel(), commit() and refreshWindowPool() do nothing.
 */
#include "SmartElementCaptureController.h"

#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/Keyboard/KeyEventMonitor.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "SmartElementCapturePerformer.h"
#include "SmartElementOverlayWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {}

SmartElementCaptureController::SmartElementCaptureController(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {}

SmartElementCaptureController::~SmartElementCaptureController() {
    // Only tears the session down; unlike cancel(), it does not hand the focus back.
    if (m_isActive)
        dismiss();
}

void SmartElementCaptureController::startCapture() {
    if (m_isActive)
        return;
    // Asked for by the person: a missing permission asks, an earlier "Not Now" included.
    if (!m_deps.snapshotProvider->askForAccessibilityPermission())
        return;
    m_isActive = true;
    // Reset only here: after a commit the flag stays set until the next session starts.
    m_isCommitting = false;
    // Read before showWindows(), whose makeKey() gives the keyboard to an overlay; afterwards the
    // person's own window could no longer be told from it.
    m_previouslyActiveWindow = m_deps.frontmostWindow ? m_deps.frontmostWindow() : std::nullopt;
    buildWindowPool();
    subscribeToAXHighlights();
    observeScreenChanges();
    installEscapeMonitors();
    showWindows();
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Smart element capture started"),
            LogContext{{QStringLiteral("screenCount"), QString::number(m_windows.size())}});
}

void SmartElementCaptureController::buildWindowPool() {
    for (const CaptureScreen& screen : m_deps.screens()) {
        // An id of 0 counts as none, and the pool needs an id as its key.
        if (!screen.displayID)
            continue;
        auto window = m_deps.windowFactory(screen);
        window->eventDelegate = this;
        window->updateBounds(screen.frame);
        // When two screens report the same id the later one wins, and the earlier window is closed
        // explicitly instead of just losing its map entry.
        if (auto old = m_windows.find(screen.displayID); old != m_windows.end())
            old->second->close();
        m_windows[screen.displayID] = std::move(window);
    }
}

void SmartElementCaptureController::subscribeToAXHighlights() {
    m_cancellables.push_back(m_deps.snapshotProvider->subscribeToElementDetected(
        this, [this](std::optional<QRectF> rect) { routeHighlight(rect); }));
}

void SmartElementCaptureController::observeScreenChanges() {
    if (!m_deps.observeScreenChanges || !qGuiApp)
        return;
    auto refresh = [this] { refreshWindowPool(); };
    // Queued, so the pool is rebuilt from the event loop and not in the middle of Qt's own
    // handling of the screen change.
    m_screenChangeObservers.push_back(
        connect(qGuiApp, &QGuiApplication::screenAdded, this, refresh, Qt::QueuedConnection));
    m_screenChangeObservers.push_back(
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, refresh, Qt::QueuedConnection));
    for (QScreen* screen : QGuiApplication::screens())
        m_screenChangeObservers.push_back(
            connect(screen, &QScreen::geometryChanged, this, refresh, Qt::QueuedConnection));
}

void SmartElementCaptureController::installEscapeMonitors() {
    // The overlays see Escape while they have the keyboard (their cancel); the monitor sees it
    // while another application has it and leaves every key to that application.
    m_escapeMonitorsInstalled = true;
    if (!m_deps.globalKeyMonitor)
        return;
    m_deps.globalKeyMonitor->start([self = QPointer(this)](const KeyEvent& event) {
        if (event.keyCode != VirtualKey::escape || !self)
            return;
        // cancel() stops this same monitor through removeEscapeMonitors(); posting it keeps that
        // out of the monitor's own callback. The session may have ended by the time it runs, in
        // which case cancel() returns at once.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->cancel();
            },
            Qt::QueuedConnection);
    });
}

void SmartElementCaptureController::removeEscapeMonitors() {
    // The flag lets stop() reach the monitor once per installation, however often a teardown comes
    // by.
    if (!m_escapeMonitorsInstalled)
        return;
    m_escapeMonitorsInstalled = false;
    if (m_deps.globalKeyMonitor)
        m_deps.globalKeyMonitor->stop();
}

void SmartElementCaptureController::showWindows() {
    std::optional<quint32> target;
    const std::vector<CaptureScreen> screens = m_deps.screens();
    const QPointF mouse = m_deps.mouseLocation ? m_deps.mouseLocation() : QPointF();
    bool contained = false;
    // The first screen that holds the pointer ends the search even if it has no id; target then
    // stays empty and the fallback below decides.
    for (const CaptureScreen& screen : screens) {
        if (screen.frame.contains(mouse)) {
            contained = true;
            if (screen.displayID)
                target = screen.displayID;
            break;
        }
    }
    // The main display stands in when the pointer is on none: the primary one here.
    if ((!contained || !target) && !screens.empty() && screens.front().displayID)
        target = screens.front().displayID;
    // Each overlay is raised, but only the target's takes the keyboard, so Escape arrives through
    // one window.
    for (auto& [displayID, window] : m_windows) {
        window->updateHighlight(std::nullopt);
        window->orderFrontRegardless();
        if (target && displayID == *target)
            window->makeKey();
    }
}

void SmartElementCaptureController::routeHighlight(std::optional<QRectF> rect) {
    // No display is singled out: an element that spans two of them reaches both overlays in the
    // same global coordinates.
    for (auto& [displayID, window] : m_windows)
        window->updateHighlight(rect);
}

void SmartElementCaptureController::refreshWindowPool() {
    // A refresh queued before the session ended can still be delivered after it, and would
    // otherwise open new overlays with no session behind them.
    if (!m_isActive)
        return;
    const std::vector<CaptureScreen> screens = m_deps.screens();
    QSet<quint32> present;
    for (const CaptureScreen& screen : screens)
        if (screen.displayID)
            present.insert(screen.displayID);
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (!present.contains(it->first)) {
            // Cleared before close(), so nothing the window reports while closing can cancel the
            // session on the remaining displays.
            it->second->eventDelegate = nullptr;
            it->second->close();
            it = m_windows.erase(it);
        } else {
            ++it;
        }
    }
    for (const CaptureScreen& screen : screens) {
        if (!screen.displayID)
            continue;
        // operator[] adds an empty entry for a new display, which the factory then fills. A
        // display already in the pool keeps its window and takes the new bounds. No makeKey()
        // follows, so a refresh does not itself move the keyboard.
        auto& window = m_windows[screen.displayID];
        if (!window)
            window = m_deps.windowFactory(screen);
        window->eventDelegate = this;
        window->updateBounds(screen.frame);
        window->orderFrontRegardless();
    }
}

void SmartElementCaptureController::smartElementOverlayWindowMouseMovedAt(SmartElementOverlayWindowProviding*,
                                                                          QPointF point) {
    // The query service is told the owner's process id, not the point; without a resolver or an
    // owner it gets nullopt.
    const auto owner = m_deps.ownerResolver ? m_deps.ownerResolver->resolveOwner(point) : std::nullopt;
    m_deps.snapshotProvider->updateMouseLocation(owner ? std::optional<qint32>(owner->pid) : std::nullopt);
}

void SmartElementCaptureController::smartElementOverlayWindowMouseDownAt(
    SmartElementOverlayWindowProviding* window, QPointF point) {
    // The rectangle this window holds at the click decides, with no new query. For a highlight
    // from x = 100 to 150, a click at 149 within its height captures and one at 150 cancels.
    const std::optional<QRectF> highlight = window->currentHighlightRect();
    // The maximum edges lie outside, as everywhere in the y-up space.
    if (highlight && CGRectMath::containsPoint(*highlight, point))
        commit(*highlight);
    else
        cancel();
}

void SmartElementCaptureController::smartElementOverlayWindowDidCancel(SmartElementOverlayWindowProviding*) {
    cancel();
}

void SmartElementCaptureController::commit(QRectF rect) {
    // m_isActive stays true until the end of dismiss(), so m_isCommitting is what stops a second
    // click, reported while the windows close, from queuing another capture.
    if (!m_isActive || m_isCommitting)
        return;
    m_isCommitting = true;
    // The overlays leave the screen before anything is captured.
    dismiss();
    // Posted, so that the click handler returns to its window and the event loop gets a turn after
    // the overlays close.
    QMetaObject::invokeMethod(
        this, [this, rect] { captureAndRestore(rect); }, Qt::QueuedConnection);
}

QCoro::Task<void> SmartElementCaptureController::captureAndRestore(QRectF rect) {
    // The controller may be destroyed during the wait, so this guard is checked before a member is
    // used again. With no performer there is no wait and the focus returns at once.
    QPointer<SmartElementCaptureController> self(this);
    if (m_deps.capturePerformer) {
        auto capture = m_deps.capturePerformer->captureRect(rect);
        co_await capture;
    }
    if (self)
        restorePreviousApplication();
}

void SmartElementCaptureController::cancel() {
    if (!m_isActive)
        return;
    m_deps.snapshotProvider->cancelPendingQueries();
    dismiss();
    restorePreviousApplication();
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Smart element capture cancelled"));
}

void SmartElementCaptureController::dismiss() {
    // Taken out first: a window may be the one whose click brought us here.
    auto windows = std::exchange(m_windows, {});
    for (auto& [displayID, window] : windows) {
        window->updateHighlight(std::nullopt);
        window->orderOut();
        window->close();
        window->eventDelegate = nullptr;
    }
    for (const auto& c : std::exchange(m_cancellables, {}))
        disconnect(c);
    removeEscapeMonitors();
    for (const auto& c : std::exchange(m_screenChangeObservers, {}))
        disconnect(c);
    m_isActive = false;
}

void SmartElementCaptureController::restorePreviousApplication() {
    if (m_previouslyActiveWindow && m_deps.activateWindow)
        m_deps.activateWindow(*m_previouslyActiveWindow);
    // Forgotten even if nothing was activated, so a second call has no effect.
    m_previouslyActiveWindow.reset();
}

namespace {
// Read once, when shared() builds its instance; a monitor set later does not reach that instance.
KeyEventMonitor* g_globalKeyMonitor = nullptr;
} // namespace

void SmartElementCaptureController::setPlatformKeyMonitor(KeyEventMonitor* monitor) {
    g_globalKeyMonitor = monitor;
}

SmartElementCaptureController& SmartElementCaptureController::shared() {
    // The instance is never deleted. Its dependencies are bare pointers, so the resolver and
    // performer are static too; as plain locals they would be gone once this lambda returns.
    static SmartElementCaptureController* instance = [] {
        ScreenCaptureManager& manager = ScreenCaptureManager::shared();
        // Asks the manager again on each call, so the conversions below do not hold on to the
        // display layout of the first use.
        auto screenSpace = [&manager] { return manager.screenSpace(); };
        static EngineSmartElementWindowSource source(manager);
        static SmartElementWindowOwnerResolver resolver(
            source, qint32(QCoreApplication::applicationPid()),
            [screenSpace] { return double(screenSpace().primaryInRoot().height()); });
        // The provider is looked up at each call, so one set after this point still takes effect;
        // with none the performer gets nullptr.
        static SmartElementCapturePerformer performer([] {
            return SmartElementCapturePerformer::defaultViewModelProvider()
                       ? SmartElementCapturePerformer::defaultViewModelProvider()()
                       : nullptr;
        });
        Dependencies d;
        d.snapshotProvider = &SmartElementQueryService::shared();
        d.ownerResolver = &resolver;
        d.capturePerformer = &performer;
        d.screens = [&manager] { return manager.screens(); };
        d.mouseLocation = [screenSpace] { return screenSpace().fromRoot(QPointF(QCursor::pos())); };
        // toAlignedRect() rounds outward, so fractional edges stay covered: x from 0.5 to 10.5
        // becomes 0 to 11.
        d.windowFactory = SmartElementOverlayWindow::factory(
            [screenSpace](const QRectF& frame) { return screenSpace().toRoot(frame).toAlignedRect(); },
            [&manager](const CaptureScreen& screen,
                       const std::vector<quint32>& leftOut) -> std::function<std::optional<QImage>()> {
                return manager.displayStillTaking(screen, leftOut);
            });
        d.globalKeyMonitor = g_globalKeyMonitor;
        d.frontmostWindow = [] { return WindowSystem::focusedWindow(); };
        d.activateWindow = [](quint32 window) { WindowSystem::focusWindow(window); };
        return new SmartElementCaptureController(std::move(d));
    }();
    return *instance;
}
