// The in-place annotation start: every display frozen, then handed to the in-place overlay.

#include "ScreenCaptureViewModel.h"

#include "AreaCaptureSupport.h"
#include "InlineAreaAnnotateCoordinating.h"
#include "ScrollingCaptureCoordinating.h"

#include "Services/Capture/FrozenAreaCaptureSession.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/WindowSelectionQueryService.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoroFuture>

using namespace AreaCaptureSupport;

// ---- In-place annotation start ----

void ScreenCaptureViewModel::startInlineAreaAnnotateCapture() {
    // The coordinator is optional. Without it the attempt is only logged, and no flag is set and
    // no window hidden. The call to start() in runInlineAreaAnnotate relies on this check and
    // tests the pointer no further.
    if (!m_deps.inlineAreaAnnotateCoordinator) {
        logUnbuiltFeature(QStringLiteral("inlineAreaAnnotateCapture"));
        return;
    }
    if (m_isAreaSelectionActive) {
        logDebug(DiagnosticLogCategory::capture,
                 QStringLiteral("captureAreaAnnotate blocked: already active"));
        return;
    }
    // This comes before the folder question, so a running scrolling capture stays cancelled even
    // when no folder is given and the start ends there.
    if (m_deps.scrollingCaptureCoordinator && m_deps.scrollingCaptureCoordinator->isActive())
        m_deps.scrollingCaptureCoordinator->cancel();
    const auto folder = askForExportDirectory();
    if (!folder)
        return;
    AreaLaunch launch;
    launch.saveDirectory = *folder;
    // The context lookup begins while our own windows are still shown. Its result is awaited only
    // in runInlineAreaAnnotate, after the hide and the settle delay.
    launch.pendingContext = startFrontmostContext();
    // Set only once a folder is known, so the returns above have nothing to undo. From here the
    // flag blocks a second start until a failure branch or finishInlineAreaAnnotate clears it.
    m_isAreaSelectionActive = true;
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Inline area annotate flow started"),
            LogContext{{QStringLiteral("format"), resolvedFormat().fileExtension()}});
    launch.activeDisplayID = activeDisplayID();
    launch.showCursor = showsCursorInScreenshots();
    launch.excludeDesktopIcons = excludesDesktopIcons();
    launch.excludeDesktopWidgets = excludesDesktopWidgets();
    launch.excludeOwnApplication = !includesOwnAppInScreenshots();
    // The first argument is true when either kind of desktop item is left out: icons kept and
    // widgets excluded gives true. Starting the load here lets it proceed during the settle delay.
    launch.prefetchedContentTask = m_deps.captureManager->prefetchShareableContent(
        launch.excludeDesktopIcons || launch.excludeDesktopWidgets, false);
    // From this point every way out has to call restore(), or the user's windows stay hidden. That
    // is why the callbacks restore them even when the view model is gone.
    launch.hiddenWindowSession = hideVisibleNormalWindowsIfNeeded(launch.excludeOwnApplication);
    QPointer<ScreenCaptureViewModel> self(this);
    const auto hidden = launch.hiddenWindowSession;
    // The closure is mutable so that its own copy of launch can be moved onward. It can therefore
    // serve one call only.
    afterSettleDelay(hidden, frozenSnapshotWindowHideSettleDelay, [self, launch]() mutable {
        if (!self) {
            launch.hiddenWindowSession->restore();
            return;
        }
        self->runInlineAreaAnnotate(std::move(launch));
    });
}

// Passing std::nullopt instead of a set of IDs limits the capture to no particular display. The
// returned string only labels the log entry; the caller makes no decision on it.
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

// launch is taken by value so that it lives in the coroutine frame across the suspensions, after
// the settle callback that supplied it has returned.
QCoro::Task<void> ScreenCaptureViewModel::runInlineAreaAnnotate(AreaLaunch launch) {
    QPointer<ScreenCaptureViewModel> self(this);
    launch.context = co_await launch.pendingContext;
    if (!self) {
        launch.hiddenWindowSession->restore();
        co_return;
    }
    // Read after our windows were hidden and before the displays are frozen, so that the window
    // list lies close in time to the pictures it is used with.
    const WindowSelectionSnapshot windowSnapshot =
        WindowSelectionQueryService::immediateSnapshot(*m_deps.captureManager, launch.excludeOwnApplication);
    // The capturing state covers the freezing alone and is switched off before the overlay starts.
    // m_isAreaSelectionActive lasts longer, until the overlay reports its result.
    setCapturing(true);
    const qint64 started = nowMs();
    auto preparing = prepareInlineAreaAnnotateFrozenSession(
        launch.showCursor, launch.excludeDesktopIcons, launch.excludeDesktopWidgets,
        launch.excludeOwnApplication, launch.prefetchedContentTask);
    auto prepared = co_await preparing;
    if (!prepared) {
        setCapturing(false);
        m_isAreaSelectionActive = false;
        failCapture(asCaptureError(prepared.error()));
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

    // Keeps attached screens that have both a non-zero ID and a snapshot. With screens 1, 2, 3 and
    // snapshots of 1 and 3, the overlay gets 1 and 3, in the order of screens().
    std::vector<CaptureScreen> shown;
    for (const CaptureScreen& screen : m_deps.captureManager->screens())
        if (screen.displayID && session->containsSnapshot(screen.displayID))
            shown.push_back(screen);
    // The active display stays primary if it was frozen. If display 2 is active but only 1 and 3
    // have snapshots, the first shown screen, 1, takes its place.
    quint32 primary = launch.activeDisplayID;
    if (!session->containsSnapshot(primary) && !shown.empty())
        primary = shown.front().displayID;
    // Snapshots may exist and still match no attached screen. The coordinator never receives the
    // session in that case, so it is invalidated here.
    if (shown.empty()) {
        m_isAreaSelectionActive = false;
        failCapture(CaptureError::noDisplayFound());
        launch.hiddenWindowSession->restore();
        session->invalidate();
        co_return;
    }
    // The fields are filled by position, so this order has to follow the declaration of
    // InlineAreaAnnotateRequest.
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
    // Runs for success and failure alike. A result carrying an error is stored like any other and
    // logged as information, without going through failCapture.
    m_isAreaSelectionActive = false;
    setLastCaptureResult(result);
    hidden->restore();
    if (const auto error = result.error())
        logInfo(DiagnosticLogCategory::capture, QStringLiteral("Inline area annotate ended"),
                LogContext{{QStringLiteral("result"), error->localizedDescription()}});
}
