// Scrolling capture and recording: the view model picks the region and hands it over.

#include "ScreenCaptureViewModel.h"

#include "RecordingCoordinating.h"
#include "ScrollingCaptureCoordinating.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/AreaSelectionController.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Shared/Localization/Texts/ScrollingCapture.h"

// Starts scrolling captures and recordings, either from a rectangle the caller already has or from
// a selection made on screen. The selecting flows raise m_isAreaSelectionActive, hide our windows,
// wait for the settle delay and open the selection; its completion lowers the flag and passes the
// region to the coordinator. A given rectangle skips the selection, unless it is too small, when
// the selecting flow takes over. The hidden-window session travels inside the callbacks, and
// restore() on it ends the hiding. The coordinators can be null, so the flows test them first; the
// check here relies on that.
bool ScreenCaptureViewModel::canBeginScrollingCapture() {
    if (m_deps.scrollingCaptureCoordinator->isActive()) {
        m_deps.showWarningToast(L10n::ScrollingCapture::toastSessionAlreadyActive());
        return false;
    }
    // Only logged, whereas a running session is also told to the user by a toast.
    if (m_isAreaSelectionActive) {
        logDebug(DiagnosticLogCategory::capture,
                 QStringLiteral("captureScrolling blocked: area selection active"));
        return false;
    }
    return true;
}

// The flows call this before they hide the windows, so the load can overlap the settle delay. One
// excluded kind, icons or widgets, is enough to make the first argument true.
std::shared_ptr<ShareableContentLoad> ScreenCaptureViewModel::prefetchScrollingCaptureContent() {
    return m_deps.captureManager->prefetchShareableContent(excludesDesktopIcons() || excludesDesktopWidgets(),
                                                           false);
}

// The callback given to the coordinator holds its own reference to the hidden session, which keeps
// it alive after the callers' lambdas are gone.
void ScreenCaptureViewModel::beginScrollingCaptureSession(
    QRectF rect, std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
    const std::shared_ptr<HiddenWindowSession>& hiddenWindowSession) {
    // Our windows stay hidden for the whole scrolling session.
    m_deps.scrollingCaptureCoordinator->beginSession(
        rect, resolvedFormat(), std::move(prefetchedContentTask),
        [hiddenWindowSession] { hiddenWindowSession->restore(); });
}

void ScreenCaptureViewModel::captureScrolling() {
    if (!m_deps.scrollingCaptureCoordinator) {
        logUnbuiltFeature(QStringLiteral("scrollingCapture"));
        return;
    }
    if (!canBeginScrollingCapture())
        return;
    // Raised before the delay, so a second start during the wait is refused. The completion lowers
    // it again.
    m_isAreaSelectionActive = true;
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Scrolling capture flow started"),
            LogContext{{QStringLiteral("format"), resolvedFormat().fileExtension()}});
    auto prefetch = prefetchScrollingCaptureContent();
    // Always asks for hiding, whatever the setting for our own application in screenshots says.
    auto hidden = hideVisibleNormalWindowsIfNeeded(true, false);
    // Becomes null when the view model is destroyed. Both callbacks below run later and must test
    // it before they touch a member.
    QPointer<ScreenCaptureViewModel> self(this);
    AreaSelectionController* controller = &areaSelection();
    afterSettleDelay(hidden, windowHideSettleDelay, [self, controller, prefetch, hidden] {
        if (!self) {
            logWarning(DiagnosticLogCategory::capture, QStringLiteral("captureScrolling: self deallocated"));
            hidden->restore();
            controller->cancelSelection();
            return;
        }
        controller->startSelection(
            SelectionMode::scrollingCapture,
            [self, prefetch, hidden](std::optional<QRectF> rect, SelectionMode) {
                // Tested anew, because the view model can go away while the user is still
                // selecting.
                if (!self) {
                    logWarning(DiagnosticLogCategory::capture,
                               QStringLiteral("captureScrolling completion: self deallocated"));
                    hidden->restore();
                    return;
                }
                // Lowered before the result is looked at, so a cancelled selection frees the way
                // for the next one as well.
                self->m_isAreaSelectionActive = false;
                if (!rect) {
                    logInfo(DiagnosticLogCategory::capture,
                            QStringLiteral("Scrolling capture cancelled by user"));
                    self->setLastCaptureResult(CaptureResult::failure(CaptureError::cancelled()));
                    hidden->restore();
                    return;
                }
                self->beginScrollingCaptureSession(*rect, prefetch, hidden);
            });
    });
}

void ScreenCaptureViewModel::captureScrolling(QRectF selectedScreenRect) {
    if (!m_deps.scrollingCaptureCoordinator) {
        logUnbuiltFeature(QStringLiteral("scrollingCapture"));
        return;
    }
    if (!canBeginScrollingCapture())
        return;
    // Turns a rectangle with negative width or height the right way round, then grows it to whole
    // coordinates. For x 10.4 and width 100.2 the edges 10.4 and 110.6 become 10 and 111, so the
    // width is 101.
    const QRectF rect = QRectF(selectedScreenRect.normalized().toAlignedRect());
    if (rect.width() < 1 || rect.height() < 1) {
        // Nothing has been hidden or flagged yet, so the selecting flow can start from the
        // beginning with its own checks.
        captureScrolling();
        return;
    }
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Scrolling capture flow started from selection"),
            LogContext{{QStringLiteral("format"), resolvedFormat().fileExtension()},
                       {QStringLiteral("size"), LogText::size(rect)}});
    auto prefetch = prefetchScrollingCaptureContent();
    auto hidden = hideVisibleNormalWindowsIfNeeded(true, false);
    QPointer<ScreenCaptureViewModel> self(this);
    // No selection opens on this path and the flag was not raised, so a vanished view model leaves
    // only the windows to restore.
    afterSettleDelay(hidden, windowHideSettleDelay, [self, rect, prefetch, hidden] {
        if (!self) {
            hidden->restore();
            return;
        }
        self->beginScrollingCaptureSession(rect, prefetch, hidden);
    });
}

void ScreenCaptureViewModel::startRecordingFlow(AreaSelectionInteractionMode mode) {
    RecordingCoordinating* recorder = m_deps.recordingCoordinator;
    if (!recorder) {
        logUnbuiltFeature(mode == AreaSelectionInteractionMode::applicationWindow
                              ? QStringLiteral("applicationRecording")
                              : QStringLiteral("recording"));
        return;
    }
    // The start is not remembered: the mode is not passed on, and this call ends with the request.
    if (!m_hasPermission) {
        requestPermission();
        return;
    }
    if (recorder->isActive())
        return;
    if (m_isAreaSelectionActive) {
        logDebug(DiagnosticLogCategory::recording,
                 QStringLiteral("startRecordingFlow blocked: area selection active"));
        return;
    }
    m_isAreaSelectionActive = true;
    logInfo(DiagnosticLogCategory::recording, QStringLiteral("Recording flow started"),
            LogContext{{QStringLiteral("initialMode"), mode == AreaSelectionInteractionMode::manualRegion
                                                           ? QStringLiteral("manual")
                                                           : QStringLiteral("application")}});
    auto hidden = hideVisibleNormalWindowsIfNeeded(shouldHideOwnWindowsForRecordingToolbarFlow(), false);
    QPointer<ScreenCaptureViewModel> self(this);
    AreaSelectionController* controller = &areaSelection();
    afterSettleDelay(hidden, windowHideSettleDelay, [self, controller, recorder, mode, hidden] {
        if (!self) {
            logWarning(DiagnosticLogCategory::recording,
                       QStringLiteral("startRecordingFlow: self deallocated"));
            hidden->restore();
            controller->cancelSelection();
            return;
        }
        // Copied into every later callback; each copy keeps the hidden session alive until its
        // exit has used it.
        const auto restore = [hidden] { hidden->restore(); };
        // Only a manual region can reuse the remembered area. An application start, a disabled
        // setting or an empty store goes on to the selection.
        if (mode == AreaSelectionInteractionMode::manualRegion &&
            RecordingSettings::rememberLastArea.read(*self->m_deps.defaults)) {
            if (const auto area = recorder->loadLastAreaRect()) {
                // No selection will open on this path, so its completion cannot lower the flag.
                self->m_isAreaSelectionActive = false;
                logInfo(DiagnosticLogCategory::recording, QStringLiteral("Using saved recording area"),
                        LogContext{{QStringLiteral("size"), LogText::size(*area)}});
                // Queued, so the toolbar opens on a later turn of the event loop, after this
                // callback has returned.
                QMetaObject::invokeMethod(
                    self.data(),
                    [recorder, area = *area, restore] {
                        recorder->showToolbar(area, RecordingCaptureMode::area, std::nullopt, restore);
                    },
                    Qt::QueuedConnection);
                return;
            }
        }
        auto prefetch = self->m_deps.captureManager->prefetchShareableContent(false, false);
        AreaSelectionController::SessionOptions options;
        // The setting is inverted: recordings that include our own application pass false here.
        options.applicationConfiguration =
            AreaSelectionApplicationConfiguration{prefetch, !self->includesOwnAppInRecordings(), {}};
        options.initialInteractionMode = mode;
        options.dismissesAfterSelection = true;
        controller->startSelection(
            SelectionMode::recording, std::move(options),
            [self, recorder, restore](std::optional<AreaSelectionResult> result) {
                if (!self) {
                    logWarning(DiagnosticLogCategory::recording,
                               QStringLiteral("startRecordingFlow completion: self deallocated"));
                    restore();
                    return;
                }
                self->m_isAreaSelectionActive = false;
                if (!result) {
                    restore();
                    return;
                }
                // The result, not the starting mode, decides what is recorded: a flow begun as a
                // manual region that returns a window becomes an application recording.
                const auto window = result->target.windowTarget();
                const QRectF rect = result->rect();
                // The window and rectangle are copied into the lambda, because the result ends
                // with this completion and the toolbar is shown later.
                QMetaObject::invokeMethod(
                    self.data(),
                    [recorder, window, rect, restore] {
                        recorder->showToolbar(
                            rect, window ? RecordingCaptureMode::application : RecordingCaptureMode::area,
                            window, restore);
                    },
                    Qt::QueuedConnection);
            });
    });
}

void ScreenCaptureViewModel::startRecordingFlow(QRectF selectedScreenRect) {
    RecordingCoordinating* recorder = m_deps.recordingCoordinator;
    if (!recorder) {
        logUnbuiltFeature(QStringLiteral("recording"));
        return;
    }
    if (!m_hasPermission) {
        requestPermission();
        return;
    }
    if (recorder->isActive() || m_isAreaSelectionActive) {
        logDebug(DiagnosticLogCategory::recording,
                 QStringLiteral("startRecordingFlow(selectedScreenRect:) blocked: capture active"));
        return;
    }
    // Only turned the right way round, not grown to whole coordinates as for scrolling. A width of
    // 0.3 at x 10.2 therefore stays below 1 and leads to the selection, while the scrolling flow
    // would widen it to 1.
    const QRectF rect = selectedScreenRect.normalized();
    if (rect.width() < 1 || rect.height() < 1) {
        startRecordingFlow();
        return;
    }
    // The logged origin is cut toward zero, 10.9 to 10 and -10.9 to -10; the rectangle passed on
    // keeps its fractions.
    logInfo(DiagnosticLogCategory::recording, QStringLiteral("Recording flow started from selection"),
            LogContext{{QStringLiteral("size"), LogText::size(rect)},
                       {QStringLiteral("origin"),
                        QStringLiteral("%1,%2").arg(qint64(rect.x())).arg(qint64(rect.y()))}});
    // There is no settle delay here: the toolbar is shown in the same call, and its callback holds
    // the session until the windows may return.
    auto hidden = hideVisibleNormalWindowsIfNeeded(shouldHideOwnWindowsForRecordingToolbarFlow(), false);
    recorder->showToolbar(rect, RecordingCaptureMode::area, std::nullopt, [hidden] { hidden->restore(); });
}
