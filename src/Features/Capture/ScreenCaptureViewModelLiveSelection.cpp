/*
 * Runs the opening steps of a live capture: it settles what to leave out of the picture, hides our
 * own windows when they are excluded, and puts up the area selection. prepareLiveSelection must
 * come first, because startLiveSelection dereferences the hidden-window session it fills in. The
 * LiveSelection is copied into the timer and its session into the selection callback, so the
 * windows can be restored even if the view model dies in between.
 */
#include "ScreenCaptureViewModel.h"

#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/WindowSelectionQueryService.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoreApplication>
#include <QTimer>
#include <cmath>

ScreenCaptureViewModel::LiveSelection ScreenCaptureViewModel::prepareLiveSelection() {
    LiveSelection s;
    s.excludeIcons = excludesDesktopIcons();
    s.excludeWidgets = excludesDesktopWidgets();
    s.excludeOwnApplication = !includesOwnAppInScreenshots();
    // One excluded kind, icons or widgets, is enough to pass true here.
    s.prefetch = m_deps.captureManager->prefetchShareableContent(s.excludeIcons || s.excludeWidgets, false);
    // Open menus are taken before our windows go, in this order.
    s.popoverCaptures = WindowSelectionQueryService::captureImmediateMenuBarPopoverCaptures(
        *m_deps.captureManager, s.excludeOwnApplication);
    s.hidden = hideVisibleNormalWindowsIfNeeded(s.excludeOwnApplication);
    return s;
}

void ScreenCaptureViewModel::startLiveSelection(
    const LiveSelection& selection, DiagnosticLogCategory category, const QString& flow,
    std::function<void(std::optional<AreaSelectionResult>)> completion) {
    const bool hid = selection.hidden->didHideWindows();
    if (hid)
        selection.hidden->waitUntilUncovered();
    QPointer<ScreenCaptureViewModel> self(this);
    // The context object is qApp and not this, so the lambda runs even when the view model is gone
    // by then. A settle delay of 0.2 would give 200 ms; with nothing hidden it is 0, the next turn
    // of the event loop.
    QTimer::singleShot(
        hid ? int(std::lround(windowHideSettleDelay * 1000)) : 0, qApp,
        [self, cancel = m_deps.recognition.cancelSelection, selection, category, flow,
         completion = std::move(completion)]() mutable {
            // cancel was copied out beforehand because m_deps cannot be reached through a dead
            // self. completion is not called on this path.
            if (!self) {
                logWarning(category, flow + QStringLiteral(": self deallocated"));
                selection.hidden->restore();
                cancel();
                return;
            }
            AreaSelectionController::SessionOptions options;
            options.applicationConfiguration = AreaSelectionApplicationConfiguration{
                selection.prefetch, selection.excludeOwnApplication, selection.popoverCaptures};
            options.initialInteractionMode = AreaSelectionInteractionMode::manualRegion;
            // The flow cancels the overlay itself once it has the pixels.
            options.dismissesAfterSelection = false;
            options.allowsRepeatAreaCompletion = false;
            const QPointer<ScreenCaptureViewModel>& owner = self;
            self->m_deps.recognition.startSelection(
                std::move(options), [owner, hidden = selection.hidden, category, flow,
                                     completion](std::optional<AreaSelectionResult> result) {
                    if (!owner) {
                        logWarning(category, flow + QStringLiteral(" completion: self deallocated"));
                        hidden->restore();
                        return;
                    }
                    completion(std::move(result));
                });
        });
}
