// The session of the selection controller: its start, its backdrops, its keys and its end.

#include "AreaSelectionController.h"

#include "AreaSelectionControllerDetail.h"
#include "AreaSelectionDisplayGeometry.h"
#include "CaptureGeometry.h"
#include "CaptureOverlayShortcut.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QGuiApplication>

using namespace AreaSelectionControllerDetail;

// Both public overloads end in startSelectionSession and fill one of its two completion slots. The
// nullptr leaves the other slot empty, and cancelSelection tests each slot before calling it.
void AreaSelectionController::startSelection(SelectionMode mode, RectCompletion completion) {
    startSelectionSession(mode, SessionOptions{}, std::move(completion), nullptr);
}

void AreaSelectionController::startSelection(SelectionMode mode, SessionOptions options,
                                             ResultCompletion completion) {
    startSelectionSession(mode, std::move(options), nullptr, std::move(completion));
}

// The order here matters: a running session is ended first, then per-session state is reset and
// the new options stored, then stills are taken, overlays shown and input claimed. Steps further
// down read members set further up, so moving one usually means checking what it reads.
void AreaSelectionController::startSelectionSession(SelectionMode mode, SessionOptions options,
                                                    RectCompletion completionWithMode,
                                                    ResultCompletion completionWithResult) {
    // The old session must be cancelled before anything new is stored. cancelSelection hands the
    // old completion m_selectionMode, which still has to be the old mode, and then calls
    // resetCallbacks, which would otherwise hit the handlers of the new session.
    if (m_isPresenting) {
        logWarning(DiagnosticLogCategory::capture,
                   QStringLiteral("Area selection replacing a presenting session; cancelling it first"),
                   LogContext{{"previousMode", toRaw(m_selectionMode)}, {"newMode", toRaw(mode)}});
        cancelSelection();
    }
    // Suspended after the cancellation above, because cancelSelection resumes quick access; the
    // other way round a replacing session would run with it resumed.
    if (m_deps.suspendQuickAccess)
        m_deps.suspendQuickAccess();
    m_sessionKeysFromAnyDisplay = false;
    stopPointerTracking();
    clearManualSelectionTracking(false);
    m_popoverRefreshTimer.stop();
    // The backdrop count and the configuration flag are read here because the moves below take
    // both out of options.
    logInfo(
        DiagnosticLogCategory::capture, QStringLiteral("Area selection session started"),
        LogContext{{"mode", toRaw(mode)},
                   {"backdropCount", QString::number(options.backdrops.size())},
                   {"applicationSelection", LogText::flag(options.applicationConfiguration.has_value())}});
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
    // Healing history belongs to one session. Without these resets a display that used up its
    // window recreations last time would start this session with none left.
    m_sessionPresentationAnomalousDisplays.clear();
    m_sessionPresentationAnomalyCounts.clear();
    m_sessionPresentationRecreationCounts.clear();
    m_sessionPresentationLastResortUsed.clear();
    m_allowsApplicationWindowSelection = m_applicationConfiguration.has_value();
    if (m_applicationConfiguration) {
        m_interactionMode = options.initialInteractionMode;
        WindowSelectionSnapshot seed;
        // Popovers captured up front become the first candidates, so the snapshot already has
        // content before window preparation is started further down.
        for (const auto& popover : m_applicationConfiguration->immediateMenuBarPopoverCaptures)
            seed.orderedCandidates.push_back({popover.target, QString(), 1});
        m_windowSelectionSnapshot = seed;
    } else {
        // Without an application configuration options.initialInteractionMode is ignored, since
        // there would be no windows to pick from.
        m_interactionMode = AreaSelectionInteractionMode::manualRegion;
        m_windowSelectionSnapshot.reset();
    }
    // A fresh ID turns away late work of the former session: queued watchdog checks and compositor
    // stills carry the ID they were made under and do nothing when it differs.
    m_selectionSessionID = QUuid::createUuid();
    // Reads m_selectionMode and m_selectionBackdrops, so both must already hold the new session's
    // values.
    m_keyboardOwnerDisplayID = resolvedKeyboardOwnerDisplayID();
    m_isPresenting = true;
    m_dismissesAfterSelection = options.dismissesAfterSelection;
    if (!m_isPoolReady)
        prepareWindowPool();
    takeLiveBackdrops();
    // The choice is made from m_selectionBackdrops alone. Stills that takeLiveBackdrops has just
    // put in m_liveBackdrops do not count, so a session without frozen backdrops is still judged
    // as a live one.
    startLivePassthroughInputIfNeeded(shouldUseLivePassthroughInput(mode, m_selectionBackdrops));
    activatePooledWindows();
    updateLivePassthroughDimVisibility();
    scheduleRetainedMenuBarPopoverVisibilityRefresh();
    // The tap reports every pointer position while passthrough runs.
    if (m_selectionBackdrops.isEmpty() && !m_isLivePassthroughInputActive)
        startPointerTrackingIfNeeded();
    startWindowSelectionPreparationIfNeeded();
    // No display owns the keyboard in any mode but screenshot, or when the pointer lies on no
    // screen. Session keys are then not tied to one display, and the same holds while the tap
    // delivers them.
    if (!m_keyboardOwnerDisplayID || m_isLivePassthroughInputActive)
        m_sessionKeysFromAnyDisplay = true;
    // The tap holds the pointer and the session keys already.
    if (!m_isLivePassthroughInputActive)
        takeInputGrab();
    scheduleSessionPresentationWatchdog();
    // Emitted last, so a directly connected slot finds the state, the overlays and the input
    // already set up.
    Q_EMIT sessionStarted();
}

// The live backdrop feeds the magnifier and the tint. It is taken before any overlay is up (X11
// grabs show every window). Without a compositor a translucent overlay cannot show the screen
// below, so every display the session does not freeze gets a still that is shown: a live session
// runs as a frozen one there, and a frozen one shows its other displays as they were.
void AreaSelectionController::takeLiveBackdrops() {
    if (!m_deps.captureBackdrop)
        return;
    const bool compositing = isCompositing();
    // Stored before the early return because followCompositor compares against it to tell a real
    // change from a repeated report.
    m_composited = compositing;
    if (compositing && !m_selectionBackdrops.isEmpty())
        return; // the other displays show through
    const auto screens = m_deps.screens();
    const auto pointerScreen =
        AreaSelectionDisplayGeometry::screenContaining(m_deps.mouseLocation(), screens);
    QHash<quint32, AreaSelectionBackdrop> taken;
    for (const CaptureScreen& screen : screens) {
        // With screens 1 and 2, no frozen backdrop and the pointer on 2, a compositor leaves only
        // 2 to be captured; without a compositor both are. If 1 is frozen and nothing composites,
        // only 2 is captured.
        if (!screen.displayID || m_selectionBackdrops.contains(screen.displayID) ||
            (compositing && (!pointerScreen || pointerScreen->displayID != screen.displayID)))
            continue;
        auto backdrop = m_deps.captureBackdrop(screen);
        if (!backdrop) {
            logWarning(
                DiagnosticLogCategory::capture,
                QStringLiteral("Failed to capture background backdrop for magnifier zoom in backdrop-less "
                               "session"));
            // A failed capture costs this display its still but does not stop the session or the
            // captures of the remaining screens.
            continue;
        }
        backdrop->isVisible = false; // a still only where nothing composites (`shown`)
        taken.insert(screen.displayID, *backdrop);
    }
    // Shown only on the views: the session stays a live one for its rules.
    for (auto it = taken.begin(); it != taken.end(); ++it)
        m_liveBackdrops.insert(it.key(), it.value());
}

// A compositor that starts or stops while the overlays are up: a live display shows the screen
// through again, or a still of it taken now, our overlays composed out of it (the one taken before
// they came up may be long out of date, and most displays have none under a compositor).
void AreaSelectionController::followCompositor(bool composited) {
    // Outside a session there is nothing to redraw, and a repeated report must not take the stills
    // again.
    if (!m_isPresenting || m_composited == composited)
        return;
    m_composited = composited;
    m_compositorStills.beginTurn();
    // Finds the entry of a display, a session backdrop before a live one. The pointer leads into
    // the container and an insertion may invalidate it, so it is used at once and looked up again
    // when a still arrives.
    const auto entry = [this](quint32 id) -> AreaSelectionBackdrop* {
        if (const auto it = m_selectionBackdrops.find(id); it != m_selectionBackdrops.end())
            return &*it;
        const auto live = m_liveBackdrops.find(id);
        return live == m_liveBackdrops.end() ? nullptr : &*live;
    };
    // Both callers have checked window(id) before this runs, and the session backdrop branch
    // dereferences it on that ground.
    const auto showNow = [this](quint32 id) {
        if (m_deferredBackdropDisplayIDs.contains(id))
            return; // shown once the drag ends
        if (m_selectionBackdrops.contains(id))
            window(id)->overlayView()->applyBackdrop(shown(m_selectionBackdrops.value(id)), false);
        else
            showLiveStillOrNothing(id);
    };
    std::vector<quint32> overlays;
    for (const auto& [id, w] : m_windowPool)
        if (w && w->isVisible())
            overlays.push_back(quint32(w->winId()));
    for (const CaptureScreen& screen : m_deps.screens()) {
        const quint32 id = screen.displayID;
        const AreaSelectionBackdrop* backdrop = entry(id);
        if (!window(id) || (backdrop && backdrop->isVisible))
            continue; // frozen: it shows its still either way
        // With a compositor no new image is needed, so the view is updated right away. Without one
        // the view changes only in the callback below, once the still is there.
        if (composited) {
            showNow(id);
            continue;
        }
        OverlayStills::Job still = m_deps.displayStill ? m_deps.displayStill(screen, overlays) : nullptr;
        if (!still)
            continue;
        // The session may have ended or been replaced, or the display may have lost its window,
        // before the image arrives, so all of this is tested again. The ID is captured by value:
        // reading the member on both sides would compare it with itself.
        const auto done = [this, screen, entry, showNow,
                           session = m_selectionSessionID](const std::optional<QImage>& image) {
            if (!image || !m_isPresenting || session != m_selectionSessionID || !window(screen.displayID))
                return;
            AreaSelectionBackdrop taken{
                screen.displayID, *image,
                CaptureGeometry::imageScaleFactor(*image, screen.frame, screen.backingScaleFactor), false};
            // A display stays in the map it is already in. Overwriting in place keeps a session
            // backdrop among m_selectionBackdrops, and only a display with no entry gains one in
            // m_liveBackdrops.
            if (AreaSelectionBackdrop* kept = entry(screen.displayID))
                *kept = taken;
            else
                m_liveBackdrops.insert(screen.displayID, taken);
            showNow(screen.displayID);
        };
        m_compositorStills.take(this, std::move(still), done);
    }
}

// Only screenshot sessions have an owner. A single frozen backdrop decides it even if the pointer
// is elsewhere: with one for display 1 and the pointer on 2, the owner is 1. With none or several,
// the screen under the pointer decides, and there is no owner if no screen holds it.
std::optional<quint32> AreaSelectionController::resolvedKeyboardOwnerDisplayID() const {
    if (m_selectionMode != SelectionMode::screenshot)
        return std::nullopt;
    if (m_selectionBackdrops.size() == 1)
        return m_selectionBackdrops.begin().key();
    const auto s = AreaSelectionDisplayGeometry::screenContaining(m_deps.mouseLocation(), m_deps.screens());
    return s ? std::optional<quint32>(s->displayID) : std::nullopt;
}

// Also runs when nothing is presenting: quick access is resumed and leftover state cleared, but
// sessionEnded is then not emitted.
void AreaSelectionController::cancelSelection() {
    if (m_deps.resumeQuickAccess)
        m_deps.resumeQuickAccess();
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Area selection cancelled"),
            LogContext{{"mode", toRaw(m_selectionMode)}});
    clearManualSelectionTracking(false);
    m_sessionKeysFromAnyDisplay = false;
    deactivatePooledWindows();
    // Both slots are emptied before either callback runs, so a nested cancelSelection cannot
    // answer the same request twice.
    auto withMode = std::exchange(m_completionWithMode, nullptr);
    auto withResult = std::exchange(m_completionWithResult, nullptr);
    const bool wasPresenting = m_isPresenting;
    // An empty result is how the caller learns of the cancellation; the mode is passed along
    // because this form of completion expects it.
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
    // Must be worked out before the insert below, after which the map would always contain the
    // display. A first backdrop arriving during a drag waits, so the picture does not change under
    // the drag; a display that already had one is updated at once.
    const bool defer = m_manualSelectionStartPoint && !m_selectionBackdrops.contains(displayID);
    m_liveFallbackDisplayIDs.remove(displayID);
    m_selectionBackdrops.insert(displayID, backdrop);
    reconcileSelectionEnabledAcrossPooledWindows();
    AreaSelectionWindow* w = window(displayID);
    // The backdrop is already stored by now, so a display without a window still keeps it for
    // later lookups.
    if (!w)
        return;
    if (defer) {
        m_deferredBackdropDisplayIDs.insert(displayID);
    } else {
        m_deferredBackdropDisplayIDs.remove(displayID);
        // Nothing shows through an overlay without a compositor: whatever it holds is what it shows.
        w->overlayView()->applyBackdrop(shown(backdrop), animated);
    }
    w->overlayView()->setSelectionEnabled(selectionEnabled(displayID));
    w->overlayView()->activatePendingSelectionIfNeeded();
    w->overlayView()->refreshCursor();
    if (m_manualSelectionStartPoint)
        renderManualSelectionIfNeeded();
}

// Only tests the event and changes nothing. Escape always belongs to the session, Return only when
// repeating the last area is allowed, and the remaining keys only when application windows can be
// picked.
bool AreaSelectionController::isSessionKeyEvent(const KeyEvent& e) const {
    if (e.type != KeyEvent::Type::keyDown)
        return false;
    if (e.keyCode == VirtualKey::escape)
        return true;
    if (e.keyCode == VirtualKey::returnKey)
        return m_allowsRepeatAreaCompletion;
    if (!m_allowsApplicationWindowSelection)
        return false;
    // Tab toggles only where window picking is offered: elsewhere it would leave every display
    // without selection until pressed again.
    if (e.keyCode == VirtualKey::tab)
        return true;
    return m_selectionMode == SelectionMode::recording
               ? CaptureOverlayShortcutSettings::matchesRecordingApplicationCaptureShortcut(*m_deps.defaults,
                                                                                            e)
               : CaptureOverlayShortcutSettings::matchesApplicationCaptureShortcut(*m_deps.defaults, e);
}

// Past the test, whatever is neither Escape nor Return is Tab or the application capture shortcut,
// and both toggle the mode. A key added to isSessionKeyEvent needs its own branch here, or it will
// toggle too.
bool AreaSelectionController::handleSessionKeyEvent(const KeyEvent& e) {
    if (!isSessionKeyEvent(e))
        return false;
    if (e.keyCode == VirtualKey::escape) {
        cancelSelection();
        return true;
    }
    // The result is passed on, so Return counts as handled only if completeWithLastAreaSelection
    // says so.
    if (e.keyCode == VirtualKey::returnKey)
        return completeWithLastAreaSelection();
    toggleInteractionMode();
    return true;
}

// Starting and cancelling pass false, as the overlays are about to be set up or have no further
// use for a redraw. With true the views are brought up to date as well.
void AreaSelectionController::clearManualSelectionTracking(bool render) {
    m_manualSelectionMoveAnchors.reset();
    // A set start point marks a drag as running, and applyBackdrop defers on it, so it is cleared
    // before the deferred backdrops are applied.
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
    logInfo(
        DiagnosticLogCategory::capture,
        QStringLiteral("Area selection session handling space or activation change"),
        LogContext{{"isPresenting", LogText::flag(true)},
                   {"isActive", LogText::flag(QGuiApplication::applicationState() == Qt::ApplicationActive)},
                   {"keyboardOwnerDisplayID", m_keyboardOwnerDisplayID
                                                  ? QString::number(*m_keyboardOwnerDisplayID)
                                                  : QStringLiteral("nil")}});
    // Only the owner is asked to take the keyboard, and only if it is not active yet; the other
    // overlays are merely raised below.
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
    // An earlier run may have reached its last tick, so a new run is started to check the overlays
    // after the change.
    scheduleSessionPresentationWatchdog();
}
