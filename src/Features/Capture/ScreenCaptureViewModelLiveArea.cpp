// The live area capture: the selection over the live screen and the stills taken at mouse-up.

#include "ScreenCaptureViewModel.h"

#include "AreaCaptureSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Capture/AreaSelectionController.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/ScreenshotLastAreaStore.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QCoroFuture>

using namespace AreaCaptureSupport;

// ---- Live selection ----

void ScreenCaptureViewModel::startLiveAreaSelection(const AreaLaunch& launch) {
    // A fresh ID makes leftovers of an earlier selection stale, because the on-demand freezing
    // code compares its own ID with this one before applying anything.
    m_activeAreaSelectionSessionID = QUuid::createUuid();
    QPointer<ScreenCaptureViewModel> self(this);
    AreaSelectionController::SessionOptions options;
    options.applicationConfiguration = AreaSelectionApplicationConfiguration{
        launch.prefetchedContentTask, launch.excludeOwnApplication, launch.immediateMenuBarPopoverCaptures};
    options.initialInteractionMode = launch.initialInteractionMode;
    // The controller is told not to dismiss itself, so this class must call cancelSelection: at
    // once for a window, and after the stills are taken for a rectangle.
    options.dismissesAfterSelection = false;
    options.allowsRepeatAreaCompletion = true;
    // The callback owns a copy of launch, so the hidden windows can be brought back even if the
    // view model is destroyed while the user is still selecting.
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
    // No result means the user cancelled. Nothing has been captured yet, so it is enough to
    // restore the windows, store the cancelled result and free the flag.
    if (!result) {
        launch.hiddenWindowSession->restore();
        logInfo(DiagnosticLogCategory::capture, QStringLiteral("Live area capture cancelled by user"));
        setLastCaptureResult(CaptureResult::failure(CaptureError::cancelled()));
        m_isAreaSelectionActive = false;
        return;
    }
    // Read before the result is moved away below, since the answer is needed again after that
    // move.
    const bool isWindow = result->target.isWindow();
    // Only a rectangle is remembered as the last area; picking a window leaves the stored one as
    // it was.
    if (!isWindow)
        ScreenshotLastAreaStore::save(result->rect(), *m_deps.defaults);
    else
        areaSelection().cancelSelection(); // the controller has consumed its callbacks already
    // A QCoro task starts running at once and returns here at its first real suspension. For a
    // window that comes before the capture, so the flag below is cleared while the work is still
    // going on.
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
        // Fetched before the suspension because areaSelection() is a member call and can't be made
        // once the view model is gone. The pointer lets the selection be ended before self is
        // tested.
        AreaSelectionController* controller = &areaSelection();
        auto grabbing =
            captureLiveMouseUpSnapshots(result, launch.showCursor, launch.excludeDesktopIcons,
                                        launch.excludeDesktopWidgets, launch.prefetchedContentTask);
        // The stills have to be complete before cancelSelection, and the flag is cleared only
        // after both. The next selection can then start while this picture is still being cropped
        // and saved.
        snapshots = co_await grabbing;
        controller->cancelSelection();
        if (!self) {
            launch.hiddenWindowSession->restore();
            co_return;
        }
        m_isAreaSelectionActive = false;
    }
    // Gives the event loop a turn before the folder and capture work. On the window path this is
    // the first suspension, so completeLiveAreaSelection can finish before the capture begins.
    auto yielding = yieldToEventLoop();
    co_await yielding;
    const QUrl folder =
        m_deps.tempCaptureManager->resolveSaveDirectory(CaptureType::screenshot, launch.saveDirectory);
    // This context names a rectangle's file only. A window capture uses the context of the chosen
    // window, looked up below.
    launch.context = co_await launch.pendingContext;
    CaptureResult captured;
    if (const auto window = result.target.windowTarget()) {
        // If the chosen window was among the menu bar popovers captured beforehand, that capture
        // is passed along. The first match by window ID is used, and without a match the value
        // stays empty.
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
        // The stills may be an empty list, for instance when the cursor is wanted; the callee then
        // captures the area afresh.
        auto capture = captureLiveRectFromSnapshots(result, std::move(snapshots), folder, launch);
        captured = co_await capture;
    }
    setCapturing(false);
    setLastCaptureResult(captured);
    // The sound is for success only, while tellIfFailed gets the result either way and decides for
    // itself.
    if (captured.isSuccess())
        m_deps.playScreenshotCapture();
    tellIfFailed(captured);
    // Restored last, so that our own windows can't come back into view while a window or a
    // fallback area is still being captured.
    launch.hiddenWindowSession->restore();
}

// ---- Mouse-up snapshots ----

std::vector<FrozenDisplaySnapshot>
ScreenCaptureViewModel::gatherLiveMouseUpSnapshots(const QList<quint32>& displayIDs, bool showCursor,
                                                   bool excludeDesktopIcons, bool excludeDesktopWidgets,
                                                   const SnapshotProvider& snapshotProvider) {
    // An empty list tells the caller to use the regular capture. Any of the three options leads
    // there without asking the provider, just as in captureLiveMouseUpSnapshots.
    if (showCursor || excludeDesktopIcons || excludeDesktopWidgets)
        return {};
    std::vector<FrozenDisplaySnapshot> snapshots;
    for (quint32 id : displayIDs) {
        auto snapshot = snapshotProvider(id, showCursor, excludeDesktopIcons, excludeDesktopWidgets);
        // It is all or nothing: if displays 1 and 2 are needed and 2 has no snapshot, the one of 1
        // is dropped too, since a partial set would leave part of the selection without a picture.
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
    // A selection within one display needs only that display. One that spans several takes all of
    // their IDs in sorted order, which also fixes the order of the returned snapshots.
    const QList<quint32> displays = selection.spansMultipleDisplays() ? sortedIDs(selection.displayIDs)
                                                                      : QList<quint32>{selection.displayID};
    QHash<quint32, FrozenDisplaySnapshot> grabbed;
    // The same condition as in gatherLiveMouseUpSnapshots: if an option rules the stills out, no
    // time is spent on grabbing them.
    if (!showCursor && !excludeDesktopIcons && !excludeDesktopWidgets) {
        auto grabbing = m_deps.captureManager->captureDisplaySnapshots(
            QSet<quint32>(displays.begin(), displays.end()), false, CaptureExclusions{.ownApplication = true},
            std::move(prefetchedContentTask));
        const auto taken = co_await grabbing;
        // The error itself isn't passed on. The hash stays empty, the gathering step then logs the
        // first display as unavailable, and the caller falls back to the regular capture.
        if (taken)
            grabbed = *taken;
    }
    // The provider only looks up what was grabbed above and ignores the option values, which are
    // all false whenever it is called. Capturing by reference works because the gathering finishes
    // before this call returns.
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

// Tries the cheapest source first: a popover captured earlier, then a crop of the mouse-up stills,
// then a fresh grab. The result has three forms: an image, an error, or an empty optional when the
// grab succeeded but gave no usable picture.
QCoro::Task<CaptureExpected<std::optional<CapturedSelectionImage>>>
ScreenCaptureViewModel::captureLiveSelectionImage(SelectionImageRequest request) {
    // The reference stays valid across the suspensions because request is a by-value parameter and
    // lives in the coroutine frame.
    const AreaSelectionResult& selection = request.selection;
    if (const auto window = selection.target.windowTarget())
        for (const auto& popover : request.popoverCaptures)
            if (popover.target.windowID == window->windowID)
                co_return std::optional(CapturedSelectionImage{popover.image, popover.scaleFactor});
    if (!request.mouseUpSnapshots.empty()) {
        auto cropping = cropMouseUpSnapshots(request.mouseUpSnapshots, selection);
        const auto crop = co_await cropping;
        // A failed crop is logged and not returned as an error, because the fresh grab below can
        // still deliver the picture.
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
    // Pool entries can be null, and hidden windows need no unmapping. Only those taken off here
    // are collected, so with none visible the wait is skipped altogether.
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
    // A missing or null image isn't an error here; the caller gets an empty optional and can tell
    // it from a failed capture.
    if (!*image || (*image)->isNull())
        co_return std::optional<CapturedSelectionImage>();
    // A fresh grab brings no snapshot scale with it, so the factor is worked out from the image
    // and the selected rectangle.
    co_return std::optional(CapturedSelectionImage{**image, captureScaleFactor(**image, rect)});
}

QCoro::Task<CaptureResult>
ScreenCaptureViewModel::captureLiveRectFromSnapshots(AreaSelectionResult selection,
                                                     std::vector<FrozenDisplaySnapshot> snapshots,
                                                     QUrl saveDirectory, AreaLaunch launch) {
    // Two clocks run here. If the crop takes 40 ms and the save 120 ms, duration_ms shows about 40
    // and cropSaveMs about 160.
    const qint64 started = nowMs();
    const QRectF rect = selection.rect();
    // Used only for the log entries; the crop gets the whole selection and works out the displays
    // from that.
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
            // The crop's own scale factor goes along with the image, as a crop from several
            // displays needn't share the scale of any one screen.
            auto saving = m_deps.captureManager->saveProcessedImage(crop->image, saveDirectory, std::nullopt,
                                                                    resolvedFormat(), crop->scaleFactor, true,
                                                                    launch.context);
            const CaptureResult saved = co_await saving;
            logInfo(DiagnosticLogCategory::capture,
                    QStringLiteral("Area captured from mouse-up fast snapshot"),
                    LogContext{{QStringLiteral("rect"), LogText::size(rect)},
                               {QStringLiteral("spanMultiple"), LogText::flag(composite)},
                               {QStringLiteral("cropSaveMs"), QString::number(nowMs() - started)}});
            // The save result is returned even if saving failed. Only a failed crop leads to a
            // second capture.
            co_return saved;
        }
        logErrorMessage(DiagnosticLogCategory::capture,
                        QStringLiteral("Mouse-up snapshot crop failed; falling back to captureArea: ") +
                            crop.error().localizedDescription());
    }
    // Reached with no stills or after a failed crop. This capture is given the cursor setting and
    // the exclusions, which the stills can't honour. The selection was already ended by
    // captureLiveAreaSelection, before this coroutine was called.
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Area captured live"),
            LogContext{{QStringLiteral("rect"), LogText::size(rect)}});
    auto capture = m_deps.captureManager->captureArea(rect, saveDirectory, std::nullopt, resolvedFormat(),
                                                      launch.showCursor, launch.exclusions(),
                                                      launch.prefetchedContentTask, launch.context);
    const CaptureResult captured = co_await capture;
    co_return captured;
}
