// Displays frozen on demand during a frozen selection, and re-frozen after a workspace switch.

#include "ScreenCaptureViewModel.h"

#include "AreaCaptureSupport.h"

#include "Services/Capture/AreaSelectionController.h"
#include "Services/Capture/FrozenAreaCaptureSession.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoroFuture>
#include <QTimer>

using namespace AreaCaptureSupport;

// ---- Lazy frozen displays ----

QCoro::Task<std::optional<FrozenDisplaySnapshot>>
ScreenCaptureViewModel::directDisplayGrab(quint32 displayID) {
    std::optional<CaptureScreen> screen;
    for (const CaptureScreen& s : m_deps.captureManager->screens())
        if (s.displayID == displayID)
            screen = s;
    // An ID that matches no current screen, or that the backend doesn't know, ends here before the
    // overlay is touched. Callers take the empty result as a cue for their slower capture, not as
    // a failure.
    const auto display = screen ? m_deps.captureManager->backendDisplay(displayID) : std::nullopt;
    if (!display)
        co_return std::nullopt;
    // The closure gets a plain pointer and copies of the screen's values, so it depends neither on
    // this nor on the local screen. It runs inside the controller's hiding call to keep the
    // overlay out of the picture.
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

void ScreenCaptureViewModel::prepareLazyFrozenDisplay(
    quint32 displayID, QUuid sessionID, const std::shared_ptr<FrozenAreaCaptureSession>& frozenSession,
    const AreaLaunch& launch) {
    // Requests can arrive late. One that belongs to an ended or replaced selection must not change
    // the overlay of the current one.
    if (m_activeAreaSelectionSessionID != sessionID)
        return;
    // A display that is already frozen only needs its stored backdrop applied again; no new
    // picture is taken.
    if (frozenSession->containsSnapshot(displayID)) {
        if (const auto backdrop = frozenSession->backdrop(displayID))
            areaSelection().applyBackdrop(*backdrop, displayID, false);
        return;
    }
    // Allows one running task per display. A display whose capture failed is already on live
    // fallback and isn't tried again until the failures are cleared.
    if (m_lazyAreaSnapshotTasks.contains(displayID) || m_lazyAreaSnapshotFailedDisplayIDs.contains(displayID))
        return;
    const qint64 started = nowMs();
    // The entry is made before the timer fires, so a second request for the same display in the
    // meantime is turned away by the check above.
    const quint64 token = ++m_nextLazyTaskToken;
    m_lazyAreaSnapshotTasks.insert(displayID, token);
    // A task of its own, after the overlay's event that asked for it has been handled.
    QTimer::singleShot(0, this, [this, displayID, token, sessionID, frozenSession, launch, started] {
        // The timer has this as its context object, so Qt drops the call if the view model is
        // destroyed first. The session and launch are copied, since the caller's references may be
        // gone by then.
        runLazyFrozenDisplay(displayID, token, sessionID, frozenSession, launch, started);
    });
}

QCoro::Task<void>
ScreenCaptureViewModel::runLazyFrozenDisplay(quint32 displayID, quint64 token, QUuid sessionID,
                                             std::shared_ptr<FrozenAreaCaptureSession> frozenSession,
                                             AreaLaunch launch, qint64 startedAtMs) {
    QPointer<ScreenCaptureViewModel> self(this);
    // cancelLazyAreaSnapshotTasks empties the task map together with the session ID, so after a
    // cancel this exit has no entry of its own to remove.
    if (m_activeAreaSelectionSessionID != sessionID)
        co_return;
    // directDisplayGrab takes nothing but a display ID and cannot be told about the cursor, icons
    // or widgets. Any of these wishes therefore skips it. Excluding our own application doesn't,
    // and changes only the label in the log.
    if (!launch.showCursor && !launch.excludeDesktopIcons && !launch.excludeDesktopWidgets) {
        auto grabbing = directDisplayGrab(displayID);
        const auto snapshot = co_await grabbing;
        if (!self)
            co_return;
        // An empty grab falls through to the capture manager below; only when that fails too does
        // the display count as failed.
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
    // Copied to a local so that the closure holds the manager alone and doesn't reach through
    // this.
    ScreenCaptureManager* manager = m_deps.captureManager;
    auto capturing =
        areaSelection().withDisplayOverlaysHiddenAwaiting({displayID}, [manager, displayID, launch] {
            return manager->captureDisplaySnapshots(QSet<quint32>{displayID}, launch.showCursor,
                                                    launch.exclusions(), launch.prefetchedContentTask);
        });
    const auto captured = co_await capturing;
    if (!self)
        co_return;
    // No session check is needed here: applyLazyFrozenSnapshot makes its own, and finishLazyTask
    // removes an entry only if the token still matches.
    if (captured && captured->contains(displayID)) {
        applyLazyFrozenSnapshot(captured->value(displayID), QStringLiteral("screencapturekit"), displayID,
                                startedAtMs, sessionID, frozenSession);
        finishLazyTask(displayID, token);
        co_return;
    }
    // A failure from an ended session is dropped before it is recorded; otherwise it would bar the
    // display from being frozen in the next selection.
    if (m_activeAreaSelectionSessionID != sessionID)
        co_return;
    // There are two ways to get here: the capture itself failed, or it succeeded without a picture
    // of this display. The second has no error of its own and is reported as noDisplayFound.
    const QString description = captured ? CaptureError::noDisplayFound().localizedDescription()
                                         : captured.error().localizedDescription();
    // Marking the display stops prepareLazyFrozenDisplay from trying again, and the live fallback
    // keeps it selectable without a frozen picture.
    m_lazyAreaSnapshotFailedDisplayIDs.insert(displayID);
    areaSelection().enableLiveFallbackSelection(displayID);
    DiagnosticLogger::shared().logError(
        DiagnosticLogCategory::capture, diagnosticError(description),
        QStringLiteral("Lazy frozen display snapshot failed; enabled live fallback"),
        LogContext{{QStringLiteral("displayID"), QString::number(displayID)}});
    finishLazyTask(displayID, token);
}

// The token keeps an old task from removing a newer one's entry. If display 5 started with token
// 7, was cancelled and started again with token 8, the end of task 7 finds 8 and leaves it.
void ScreenCaptureViewModel::finishLazyTask(quint32 displayID, quint64 token) {
    if (m_lazyAreaSnapshotTasks.value(displayID) == token)
        m_lazyAreaSnapshotTasks.remove(displayID);
}

void ScreenCaptureViewModel::applyLazyFrozenSnapshot(
    const FrozenDisplaySnapshot& snapshot, const QString& mode, quint32 displayID, qint64 startedAtMs,
    QUuid sessionID, const std::shared_ptr<FrozenAreaCaptureSession>& frozenSession) {
    // Callers arrive here after a suspension, during which the selection may have ended, so the ID
    // is compared once more before the session and overlay are changed.
    if (m_activeAreaSelectionSessionID != sessionID)
        return;
    // The snapshot must be added first, because the backdrop is then read back from the session.
    // If none comes back, the snapshot stays stored but the overlay is left as it was.
    frozenSession->addSnapshot(snapshot);
    const auto backdrop = frozenSession->backdrop(displayID);
    if (!backdrop)
        return;
    areaSelection().applyBackdrop(*backdrop, displayID, false);
    logAgainstTarget(QStringLiteral("Lazy frozen display snapshot prepared"), nowMs() - startedAtMs,
                     LogContext{{QStringLiteral("displayID"), QString::number(displayID)},
                                {QStringLiteral("mode"), mode}});
}

// Running coroutines aren't stopped. Resetting the ID makes their later comparisons fail, so they
// drop their results. Unless clearFailures is set, failed displays stay barred from another
// attempt.
void ScreenCaptureViewModel::cancelLazyAreaSnapshotTasks(bool clearFailures) {
    m_lazyAreaSnapshotTasks.clear();
    m_activeAreaSelectionSessionID.reset();
    if (clearFailures)
        m_lazyAreaSnapshotFailedDisplayIDs.clear();
}

// ---- Re-freeze after transitions ----

void ScreenCaptureViewModel::refreshFrozenDisplaysAfterTransition(
    QUuid sessionID, const std::shared_ptr<FrozenAreaCaptureSession>& frozenSession,
    const AreaLaunch& launch) {
    if (m_activeAreaSelectionSessionID != sessionID)
        return;
    // Only displays that were frozen before and are still attached are taken again. With 1, 2 and
    // 4 frozen and screens 1, 2 and 3 present, 1 and 2 are re-frozen; 3 is left to the on-demand
    // path.
    const QSet<quint32> frozen = frozenSession->displayIDs();
    QList<quint32> kept;
    for (const CaptureScreen& screen : m_deps.captureManager->screens())
        if (screen.displayID && frozen.contains(screen.displayID))
            kept.append(screen.displayID);
    // Each display gets its own run from the event loop, so one failing doesn't hold up the
    // others. These runs aren't entered in the lazy task map and need no token.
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
        // An ended session matters at this point only if there is a picture to apply. Without one
        // the slower capture follows, with a session check after its own await.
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
            // Unlike the lazy path, this passes no prefetched load, so content gathered before the
            // transition isn't reused for the new picture.
            return manager->captureDisplaySnapshots(QSet<quint32>{displayID}, launch.showCursor,
                                                    launch.exclusions(), nullptr);
        });
    const auto captured = co_await capturing;
    // A session that ended meanwhile has nothing left to re-freeze, nor to fail.
    if (!self || m_activeAreaSelectionSessionID != sessionID)
        co_return;
    // A failed re-freeze is only logged. The display keeps its earlier snapshot and is neither
    // marked as failed nor switched to live fallback.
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
