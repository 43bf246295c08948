// The presentation watchdog: overlays unmapped, covered or moved behind our back are healed.

#include "AreaSelectionController.h"

#include "AreaSelectionControllerDetail.h"
#include "Platform/WindowSystem/OverlayPresentation.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QGuiApplication>

using namespace AreaSelectionControllerDetail;

// Starts a bounded run of checks: one queued for the next pass of the event loop, then one per
// timer tick. Calling it again during a run starts the count over. The first check is queued so
// that the caller finishes first; startSelectionSession still has its signal to emit.
void AreaSelectionController::scheduleSessionPresentationWatchdog() {
    cancelSessionPresentationWatchdog();
    m_watchdogSessionID = m_selectionSessionID;
    m_sessionPresentationWatchdogTicks = 0;
    // The lambda keeps its own copy of the ID, so a check queued for a session that has since been
    // replaced finds a different ID and returns.
    const QUuid session = m_watchdogSessionID;
    QMetaObject::invokeMethod(
        this, [this, session] { runSessionPresentationCheck(session); }, Qt::QueuedConnection);
    m_sessionPresentationWatchdogTimer.start();
}

// Stops the timer only. A check that is already queued still runs and relies on the tests at the
// top of runSessionPresentationCheck.
void AreaSelectionController::cancelSessionPresentationWatchdog() {
    m_sessionPresentationWatchdogTimer.stop();
}

void AreaSelectionController::handleSessionPresentationWatchdogTick(const QUuid& sessionID) {
    // A tick that belongs to an ended or replaced session shuts the timer down instead of healing
    // windows that are no longer its own.
    if (!m_isPresenting || m_selectionSessionID != sessionID) {
        cancelSessionPresentationWatchdog();
        m_sessionPresentationWatchdogTicks = 0;
        return;
    }
    // Counted before the check, so log entries from the timer start at tick 1 and those of the
    // queued first check show 0.
    ++m_sessionPresentationWatchdogTicks;
    runSessionPresentationCheck(sessionID);
    // The run ends here even if a display is still unhealthy; checks resume when
    // scheduleSessionPresentationWatchdog is called again.
    if (m_sessionPresentationWatchdogTicks >= watchdogTicksPerRun) {
        cancelSessionPresentationWatchdog();
        m_sessionPresentationWatchdogTicks = 0;
    }
}

// For each screen with an overlay, gathers what the window system and Qt report into a state, asks
// AreaSelectionPresentationLogic for its issues, and heals according to the answer. Counters kept
// per display let the response grow stronger from check to check.
void AreaSelectionController::runSessionPresentationCheck(const QUuid& sessionID) {
    if (!m_isPresenting || m_selectionSessionID != sessionID)
        return;
    const auto onScreen = m_deps.presentation->onScreenWindowNumbers();
    const auto screens = m_deps.screens();
    const ScreenSpace space = m_deps.screenSpace();
    for (const CaptureScreen& screen : screens) {
        // Tested again for each screen, because healing the previous one may have led to the end
        // of the session.
        if (!m_isPresenting)
            return;
        AreaSelectionWindow* w = screen.displayID ? window(screen.displayID) : nullptr;
        if (!w)
            continue;
        const quint32 id = screen.displayID;
        const auto seen = m_deps.presentation->observe(w, pooledWidgets());
        const qint64 number = qint64(w->internalWinId());
        AreaSelectionPresentationState state;
        // Without an observation Qt's own view has to do: the window counts as viewable and
        // uncovered, and its frame is taken from w->frame().
        state.isVisible = w->isVisible() && (!seen || seen->isViewable);
        state.isOnActiveSpace = true; // override-redirect windows show on every desktop
        state.isOcclusionVisible = !seen || !seen->isCovered;
        state.alphaValue = w->windowOpacity();
        // On a scaled display the overlay lies on the display's pixels, which need not be whole
        // points (1024 pixels at 1.5 are 682.67): covering exactly them, it has the screen's frame.
        if (!seen)
            state.windowFrame = w->frame();
        else if (!screen.rootPixels.isEmpty() && seen->rootFrame == screen.rootPixels)
            state.windowFrame = screen.frame;
        else
            state.windowFrame = space.fromRoot(QRectF(seen->rootFrame));
        state.screenFrame = screen.frame;
        // Left unset when the window system gives no list or the window has no native number, so
        // the log says unknown rather than claiming the window is off screen.
        if (onScreen && number > 0)
            state.onScreenPerWindowServer = onScreen->contains(number);
        const auto issues = AreaSelectionPresentationLogic::issues(state);
        if (issues.empty()) {
            // A healthy check ends the row of consecutive anomalies but leaves the recreation
            // count alone, so a window that keeps recovering and failing does not earn new
            // recreations. Removing the display from the set succeeds once, so each recovery is
            // logged once.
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
        // A missing entry reads as 0, so the first bad check gives 1 and the next one in a row 2.
        // The count includes the current check when healAction sees it.
        const int consecutive = m_sessionPresentationAnomalyCounts.value(id) + 1;
        m_sessionPresentationAnomalyCounts.insert(id, consecutive);
        const int recreations = m_sessionPresentationRecreationCounts.value(id);
        auto action =
            AreaSelectionPresentationLogic::healAction(issues, consecutive, recreations, maxRecreations,
                                                       m_sessionPresentationLastResortUsed.contains(id))
                .value_or(AreaSelectionPresentationHealAction::reassert);
        // A drag the overlay's own input follows must not lose its window; the tap's drag does not
        // depend on it.
        if (m_manualSelectionStartPoint && !m_isLivePassthroughInputActive)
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
            {"isVisible", LogText::flag(state.isVisible)},
            {"isOnActiveSpace", LogText::flag(state.isOnActiveSpace)},
            {"occlusionState", state.isOcclusionVisible ? QStringLiteral("2") : QStringLiteral("0")},
            {"alphaValue", QString::number(state.alphaValue)},
            {"appIsActive", LogText::flag(QGuiApplication::applicationState() == Qt::ApplicationActive)},
            {"screenFrame", rectText(screen.frame)},
            {"windowFrame", rectText(state.windowFrame)},
            {"windowNumber", QString::number(number)},
            {"onScreenPerWindowServer", state.onScreenPerWindowServer
                                            ? LogText::flag(*state.onScreenPerWindowServer)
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
            // Noted per display and passed to healAction on the next anomaly. Apart from that note
            // this case does the same as recreateWindow, hence the fallthrough.
            m_sessionPresentationLastResortUsed.insert(id);
            [[fallthrough]];
        case AreaSelectionPresentationHealAction::recreateWindow:
            m_sessionPresentationRecreationCounts.insert(id, recreations + 1);
            recreatePooledWindow(screen, id);
            break;
        }
    }
}

// The mild remedy: keeps the window and puts it back in place, on top and in possession of the
// keyboard. Geometry is touched only when the frame was found wrong.
void AreaSelectionController::reassert(AreaSelectionWindow* w, const CaptureScreen& screen,
                                       bool frameMismatch) {
    if (frameMismatch) {
        w->setFrame(screen, rootGeometry(screen));
        // The view works in its own coordinates, so a screen frame at (1920, 0) sized 1280 by 800
        // gives bounds at (0, 0) of the same size. Window and view must change together.
        w->overlayView()->updateBounds(QRectF(QPointF(), screen.frame.size()));
    }
    w->orderFrontRegardless();
    m_deps.presentation->reassert(w);
    w->activateKeyboardInputIfNeeded();
    w->overlayView()->refreshCursor();
    // Raising the window may affect the grab it holds, so the grab is checked once this call has
    // returned to the event loop.
    if (w == m_inputGrabWindow)
        QMetaObject::invokeMethod(this, &AreaSelectionController::checkInputGrab, Qt::QueuedConnection);
}

// Swaps in a new window for the display. The pool is updated before the old window goes, so
// window(displayID) finds the new one during the remaining steps.
void AreaSelectionController::recreatePooledWindow(const CaptureScreen& screen, quint32 displayID) {
    QPointer<AreaSelectionWindow> old = window(displayID);
    const qint64 oldNumber = old ? qint64(old->internalWinId()) : 0;
    AreaSelectionWindow* fresh = makeWindow(screen, true);
    m_windowPool[displayID] = fresh;
    if (m_activeWindow == old)
        m_activeWindow = fresh;
    // Unlike the active window, the source of a drag is not handed over to the new window, which
    // never received the press.
    if (m_manualSelectionSourceWindow == old)
        m_manualSelectionSourceWindow.clear();
    // Testing old first keeps two null pointers from passing as a held grab. The grab is released
    // before its window is hidden and taken again only after the new window is configured.
    const bool hadGrab = old && old == m_inputGrabWindow;
    if (hadGrab)
        releaseInputGrab();
    if (old) {
        old->orderOut();
        // Deletion waits for the event loop, so callers further up the stack that still hold the
        // old pointer are not left with a dangling one.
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
                       {"isLivePassthroughInput", LogText::flag(m_isLivePassthroughInputActive)}});
}
