#pragma once

#include "AreaSelectionBackdrop.h"
#include "AreaSelectionMoveLogic.h"
#include "AreaSelectionPresentationLogic.h"
#include "AreaSelectionWindow.h"
#include "BackgroundCursorControl.h"
#include "CaptureEventTapController.h"
#include "FrozenDisplaySnapshot.h"
#include "LivePassthroughCursor.h"
#include "OverlayStills.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "WindowSelectionQueryService.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class OverlayPresentation;
class WorkspaceObserver;
class ScreenCaptureManager;
class UserDefaults;

// Runs every selection session of the pooled overlay: one override-redirect window per display,
// kept warm between sessions, over frozen backdrops or the live screen. The user drags a
// rectangle (across displays) or picks a window; the caller gets the result or nothing.
class AreaSelectionController : public QObject,
                                public AreaSelectionWindowDelegate,
                                public CaptureEventTapDelegate {
    Q_OBJECT
public:
    enum class RecaptureReason { spaceChange, applicationActivation };

    // What the controller needs of the rest of the system; the shared instance uses the capture
    // engine's screen list and the X server, tests give their own.
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        OverlayPresentation* presentation = nullptr;
        std::function<std::vector<CaptureScreen>()> screens;
        std::function<ScreenSpace()> screenSpace;
        // Root pixels (the tap's) to Qt's global points; the identity when unset.
        std::function<QPointF(QPointF)> pointOfRootPixel;
        std::function<QPointF()> mouseLocation; // global y-up points
        // A still of one display taken while no overlay covers it; absent without access.
        std::function<std::optional<AreaSelectionBackdrop>(const CaptureScreen&)> captureBackdrop;
        std::function<bool()> hasCompositor;
        // Tells `changed` on `context`'s thread each time a compositor starts or stops (KWin's
        // suspended compositing included); absent: each session keeps what it found at its start.
        std::function<void(QObject* context, std::function<void(bool composited)> changed)> watchCompositor;
        // A still of one display as a job for any thread, the top-level windows `leftOut` composed
        // out of it: what a live display shows once the compositor has stopped. Null where none can
        // be taken.
        std::function<OverlayStills::Job(const CaptureScreen&, const std::vector<quint32>& leftOut)>
            displayStill;
        std::function<QCoro::Task<std::optional<WindowSelectionSnapshot>>(
            const AreaSelectionApplicationConfiguration&)>
            prepareWindowSnapshot;
        std::function<QSet<quint32>(const std::vector<WindowCaptureTarget>&)> visibleWindowIDs;
        std::function<std::optional<QRectF>()> lastSelectedArea;
        std::function<void()> suspendQuickAccess;
        std::function<void()> resumeQuickAccess;
        // Qt's screen signals reach the pool through this; the shared instance connects them.
        bool observeScreenChanges = true;
        // Workspace switches and wake-ups rebuild the idle pool; absent: nothing does.
        WorkspaceObserver* workspaceChurn = nullptr;
        // Live passthrough: the session-wide input tap (absent: live sessions take the overlays'
        // own input), the cursor on each display, and where the pointer is put back (a point
        // relative to the primary display's top-left). Empty operations use the pointer facility.
        CaptureEventTapController* livePassthroughEventTap = nullptr;
        LivePassthroughCursorHider::DisplayOperation hideCursor, showCursor;
        std::function<void(QPointF)> warpPointer;
        std::function<double()> maximumFramesPerSecond; // of the fastest display; 0 when none
    };

    // What the shared controller tells the quick-access stack as a selection starts and ends;
    // the application sets them, since the stack is a feature above this service.
    static void setSharedQuickAccessHooks(std::function<void()> suspend, std::function<void()> resume);

    // The capture engine's screens and stills, the X server's pointer and stacking.
    static Dependencies systemDependencies(ScreenCaptureManager& manager, UserDefaults& defaults);
    explicit AreaSelectionController(Dependencies deps, QObject* parent = nullptr);
    ~AreaSelectionController() override;
    static AreaSelectionController& shared();

    using RectCompletion = std::function<void(std::optional<QRectF>, SelectionMode)>;
    using ResultCompletion = std::function<void(std::optional<AreaSelectionResult>)>;

    // Pool.
    void prepareWindowPool();
    void refreshWindowPool();
    void scheduleIdlePoolRebuild();
    void rebuildWindowPool();
    bool selectionEnabled(quint32 displayID) const;

    // Session.
    void startSelection(SelectionMode mode, RectCompletion completion);
    struct SessionOptions {
        QHash<quint32, AreaSelectionBackdrop> backdrops;
        std::optional<AreaSelectionApplicationConfiguration> applicationConfiguration;
        AreaSelectionInteractionMode initialInteractionMode = AreaSelectionInteractionMode::manualRegion;
        // False: the caller takes stills of the screen next. X11 cannot leave the overlay out of
        // them cheaply, so it goes all the same, its last frame showing the backdrop alone.
        bool dismissesAfterSelection = true;
        std::function<void(quint32)> onDisplayActivationRequested;
        std::function<void()> onTransitionRecapture;
        bool allowsRepeatAreaCompletion = false;
    };
    void startSelection(SelectionMode mode, SessionOptions options, ResultCompletion completion);
    void cancelSelection();
    void applyBackdrop(const AreaSelectionBackdrop& backdrop, quint32 displayID, bool animated);
    bool handleSessionKeyEvent(const KeyEvent& event);
    bool isSessionKeyEvent(const KeyEvent& event) const;
    void handleSessionSpaceOrActivationChange();
    void enableLiveFallbackSelection(quint32 displayID);
    void recaptureBackdropsForLuma(RecaptureReason reason);
    template <typename F> auto withDisplayOverlayHidden(quint32 displayID, F&& perform) {
        const bool hidden = !hideOverlaysForCapture({displayID}).isEmpty();
        auto result = perform();
        if (hidden)
            restoreOverlayAfterCapture(displayID);
        return result;
    }
    // The same around work that runs on a pool thread and is awaited; the main thread goes on
    // meanwhile with that display's overlay out of the way. A session that ended in the meantime
    // gets no overlay back.
    template <typename F>
    auto withDisplayOverlayHiddenAsync(quint32 displayID, F perform) -> QCoro::Task<std::invoke_result_t<F>> {
        QPointer<AreaSelectionController> self(this);
        const QUuid session = m_selectionSessionID;
        const bool hidden = !hideOverlaysForCapture({displayID}).isEmpty();
        auto running = QtConcurrent::run(std::move(perform));
        auto result = co_await running;
        if (hidden && self && self->m_isPresenting && self->m_selectionSessionID == session)
            self->restoreOverlayAfterCapture(displayID);
        co_return result;
    }

    // The same around awaited work of the main thread (an engine capture, made by `makeWork`
    // once the overlays are away): the displays' overlays come back when it is done.
    template <typename F>
    auto withDisplayOverlaysHiddenAwaiting(QSet<quint32> displayIDs, F makeWork) -> std::invoke_result_t<F> {
        QPointer<AreaSelectionController> self(this);
        const QUuid session = m_selectionSessionID;
        const QList<quint32> hidden =
            hideOverlaysForCapture(QList<quint32>(displayIDs.begin(), displayIDs.end()));
        auto work = makeWork();
        auto result = co_await work;
        if (self && self->m_isPresenting && self->m_selectionSessionID == session)
            for (quint32 id : hidden)
                self->restoreOverlayAfterCapture(id);
        co_return result;
    }

    // State a caller or a test reads.
    bool isPresenting() const { return m_isPresenting; }
    SelectionMode selectionMode() const { return m_selectionMode; }
    AreaSelectionInteractionMode interactionMode() const { return m_interactionMode; }
    std::optional<quint32> keyboardOwnerDisplayID() const { return m_keyboardOwnerDisplayID; }
    const std::map<quint32, QPointer<AreaSelectionWindow>>& windowPool() const { return m_windowPool; }
    AreaSelectionWindow* window(quint32 displayID) const;
    std::optional<QRectF> manualSelectionRect() const;
    // The root pixels of the drag, from its two ends; none where a display's pixels are unknown.
    std::optional<QRect> manualSelectionRootPixels() const;
    // What a recording of `target` takes: the part on one display.
    AreaSelectionTarget recordedPart(const AreaSelectionTarget& target,
                                     const std::vector<CaptureScreen>& screens) const;
    const QHash<quint32, AreaSelectionBackdrop>& selectionBackdrops() const { return m_selectionBackdrops; }
    const QSet<quint32>& liveFallbackDisplayIDs() const { return m_liveFallbackDisplayIDs; }
    bool holdsInputGrab() const { return m_inputGrabHeld; }
    AreaSelectionWindow* window(QPointF containing) const;

    static QString toRaw(SelectionMode mode);

    // AreaSelectionWindowDelegate
    void areaSelectionWindowDidSelectRect(AreaSelectionWindow*, QRectF) override;
    void areaSelectionWindowDidSelectWindow(AreaSelectionWindow*, const WindowCaptureTarget&) override;
    void areaSelectionWindowDidCancel(AreaSelectionWindow*) override;
    void areaSelectionWindowManualSelectionBeganAt(AreaSelectionWindow*, QPointF) override;
    void areaSelectionWindowManualSelectionChangedTo(AreaSelectionWindow*, QPointF) override;
    void areaSelectionWindowManualSelectionEndedAt(AreaSelectionWindow*, QPointF) override;
    void areaSelectionWindowDidRequestDisplayActivation(AreaSelectionWindow*) override;
    void areaSelectionWindowDidRequestImmediateManualSelection(AreaSelectionWindow*) override;
    bool areaSelectionWindowDidReceiveKeyEvent(AreaSelectionWindow*, const KeyEvent&) override;
    void areaSelectionWindowPointerEvent(AreaSelectionWindow*, Pointer, QPointF) override;
    void areaSelectionWindowScroll(AreaSelectionWindow*, QPointF, double, bool, bool) override;

    // CaptureEventTapDelegate; locations relative to the primary display's top-left, y down.
    void eventTapDidObserveMouseMoved(QPointF location) override;
    void eventTapDidReceiveButton(CaptureButtonEvent button, QPointF location) override;
    void eventTapDidReceiveKey(CaptureKeyEvent key) override;
    void eventTapDidReleaseKey(CaptureKeyEvent key) override;
    void eventTapDidReceiveScroll(double deltaY, bool hasPreciseScrollingDeltas, bool isCommandDown) override;
    bool isLivePassthroughInputActive() const { return m_isLivePassthroughInputActive; }
    double livePassthroughHoverMinInterval() const;

    // Exposed for the watchdog's tests.
    void runSessionPresentationCheck(const QUuid& sessionID);

Q_SIGNALS:
    void sessionStarted();
    void sessionEnded();
    void windowPresented(quint32 displayID);

private:
    AreaSelectionWindow* makeWindow(const CaptureScreen& screen, bool pooled);
    QRect rootGeometry(const CaptureScreen& screen) const;
    void activatePooledWindows();
    void configureSessionWindow(AreaSelectionWindow* window, const CaptureScreen& screen, quint32 displayID);
    void resetPooledWindows();
    void hidePooledWindows();
    void deactivatePooledWindows() {
        resetPooledWindows();
        hidePooledWindows();
    }
    void startSelectionSession(SelectionMode mode, SessionOptions options, RectCompletion completionWithMode,
                               ResultCompletion completionWithResult);
    std::optional<quint32> resolvedKeyboardOwnerDisplayID() const;
    void clearManualSelectionTracking(bool render);
    void completeSelection(const AreaSelectionTarget& target, AreaSelectionWindow* from);
    bool completeWithLastAreaSelection();
    void toggleInteractionMode();
    void refreshPooledWindowsForInteractionModeChange();
    void startWindowSelectionPreparationIfNeeded();
    QCoro::Task<void> prepareWindowSelection(AreaSelectionApplicationConfiguration config,
                                             std::optional<WindowSelectionSnapshot> seed, QUuid sessionID);
    void scheduleRetainedMenuBarPopoverVisibilityRefresh();
    void reconcileSelectionEnabledAcrossPooledWindows();
    void renderManualSelectionIfNeeded();
    void startPointerTrackingIfNeeded();
    void stopPointerTracking();
    void handlePointerTrackingTick();
    void reassertManualSelectionCursor();
    void promotePointerDisplayToKeyOwner(AreaSelectionWindow* window, quint32 displayID);
    void resetCallbacks();
    void forceCursorReset();
    void resetCursorsNow();
    // Live passthrough.
    bool shouldUseLivePassthroughInput(SelectionMode mode,
                                       const QHash<quint32, AreaSelectionBackdrop>& backdrops) const;
    void startLivePassthroughInputIfNeeded(bool wanted);
    void stopLivePassthroughInput();
    QPointF appKitScreenPoint(QPointF tapPoint) const;
    void handleLivePassthroughHover(QPointF point);
    void flushLivePassthroughHover();
    void processLivePassthroughHover(QPointF point);
    void handleLivePassthroughButton(CaptureButtonEvent button, QPointF point);
    void handleLivePassthroughKey(CaptureKeyEvent key, KeyEvent::Type type);
    void revealLivePassthroughDimIfNeeded();
    void updateLivePassthroughDimVisibility();
    void restoreLivePassthroughHoverAfterAbortedSelection(QPointF point);
    void beginManualSelection(QPointF point, AreaSelectionWindow* from);
    void updateManualSelection(QPointF point);
    void endManualSelection(QPointF point);
    bool applyManualSelectionPointerSample(QPointF point);
    bool handleManualSelectionSpaceEvent(const KeyEvent& event);
    void requestDisplayActivationForManualSelection();
    void applyDeferredBackdropsIfPossible();
    void requestDisplayActivationIfNeeded(AreaSelectionWindow* window);
    void requestDisplayActivationIfNeeded(quint32 displayID);
    bool enableLiveSelectionDuringManualDrag(quint32 displayID);
    void takeLiveBackdrops();
    bool isCompositing() const { return m_deps.hasCompositor && m_deps.hasCompositor(); }
    // A display's backdrop as its view shows it: a still wherever no compositor shows the screen.
    AreaSelectionBackdrop shown(AreaSelectionBackdrop backdrop) const {
        backdrop.isVisible = backdrop.isVisible || !m_composited;
        return backdrop;
    }
    void followCompositor(bool composited);
    void showLiveStillOrNothing(quint32 displayID);
    void holdPooledWindowsForStills();
    // The displays whose overlays were shown and have gone, once the screen shows what they covered.
    QList<quint32> hideOverlaysForCapture(const QList<quint32>& displayIDs);
    void restoreOverlayAfterCapture(quint32 displayID);
    // Input grab of the session's input window.
    AreaSelectionWindow* inputWindow() const;
    void takeInputGrab();
    void releaseInputGrab();
    void checkInputGrab();
    bool isPooled(const AreaSelectionWindow* window) const;
    void moveInputGrabToSurvivingWindow();
    // Watchdog.
    void scheduleSessionPresentationWatchdog();
    void cancelSessionPresentationWatchdog();
    void handleSessionPresentationWatchdogTick(const QUuid& sessionID);
    void reassert(AreaSelectionWindow* window, const CaptureScreen& screen, bool frameMismatch);
    void recreatePooledWindow(const CaptureScreen& screen, quint32 displayID);
    QList<QWidget*> pooledWidgets() const;

    Dependencies m_deps;
    std::map<quint32, QPointer<AreaSelectionWindow>> m_windowPool;
    bool m_isPoolReady = false;
    RectCompletion m_completionWithMode;
    ResultCompletion m_completionWithResult;
    SelectionMode m_selectionMode = SelectionMode::screenshot;
    QHash<quint32, AreaSelectionBackdrop> m_selectionBackdrops;
    QHash<quint32, AreaSelectionBackdrop> m_liveBackdrops; // live sessions: the views' stills only
    // The backdrops hold the session's own word on whether they show; `shown` adds the compositor's.
    bool m_composited = true;
    OverlayStills m_compositorStills;
    QSet<quint32> m_liveFallbackDisplayIDs;
    bool m_manualSelectionDisplayActivationSettled = false;
    AreaSelectionInteractionMode m_interactionMode = AreaSelectionInteractionMode::manualRegion;
    bool m_allowsApplicationWindowSelection = false;
    std::optional<AreaSelectionApplicationConfiguration> m_applicationConfiguration;
    std::function<void(quint32)> m_displayActivationHandler;
    std::function<void()> m_transitionRecaptureHandler;
    std::optional<WindowSelectionSnapshot> m_windowSelectionSnapshot;
    QUuid m_selectionSessionID = QUuid::createUuid();
    QPointer<AreaSelectionWindow> m_activeWindow;
    std::optional<quint32> m_keyboardOwnerDisplayID;
    bool m_isPresenting = false;
    // Session keys count from every overlay, not only the keyboard owner's (no owner, or the tap).
    bool m_sessionKeysFromAnyDisplay = false;
    QTimer m_pointerTrackingTimer;
    QSet<quint32> m_requestedDisplayActivationIDs;
    QSet<quint32> m_deferredBackdropDisplayIDs;
    std::optional<QPointF> m_manualSelectionStartPoint;
    std::optional<QPointF> m_manualSelectionCurrentPoint;
    QPointer<AreaSelectionWindow> m_manualSelectionSourceWindow;
    std::optional<AreaSelectionMoveAnchors> m_manualSelectionMoveAnchors;
    QTimer m_lumaRecapturingTimer;
    QTimer m_sessionPresentationWatchdogTimer;
    QUuid m_watchdogSessionID;
    int m_sessionPresentationWatchdogTicks = 0;
    QSet<quint32> m_sessionPresentationAnomalousDisplays;
    QHash<quint32, int> m_sessionPresentationAnomalyCounts;
    QHash<quint32, int> m_sessionPresentationRecreationCounts;
    QSet<quint32> m_sessionPresentationLastResortUsed;
    QTimer m_idlePoolRebuildTimer;
    QTimer m_popoverRefreshTimer;
    int m_popoverRefreshPass = 0;
    QSet<quint32> m_popoverStillOnScreen;
    bool m_dismissesAfterSelection = true;
    bool m_allowsRepeatAreaCompletion = false;
    QPointer<AreaSelectionWindow> m_hoverWindow;
    QTimer m_inputGrabTimer;
    bool m_inputGrabHeld = false;
    QPointer<AreaSelectionWindow> m_inputGrabWindow;
    bool m_isLivePassthroughInputActive = false;
    bool m_hasRevealedLivePassthroughDim = false;
    BackgroundCursorControl m_backgroundCursorControl;
    LivePassthroughCursorHider m_livePassthroughCursorHider;
    LivePassthroughCursorRestorer m_livePassthroughCursorRestorer;
    std::optional<QPointF> m_pendingLivePassthroughHoverPoint;
    bool m_isLivePassthroughHoverUpdateScheduled = false;
    std::optional<QPointF> m_lastProcessedLivePassthroughHoverPoint;
    double m_lastLivePassthroughHoverProcessTime = 0;
    std::optional<quint32> m_lastProcessedLivePassthroughDisplayID;
    std::optional<QPointF> m_lastLivePassthroughPointerLocation;
    QElapsedTimer m_uptime;
};
