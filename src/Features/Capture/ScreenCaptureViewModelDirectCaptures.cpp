// The captures that start without a selection: the full screen, the active window, the last
// area again and a detected element.

#include "ScreenCaptureViewModel.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/ActiveWindowResolver.h"
#include "Services/Capture/CaptureOverlayShortcut.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/ScreenshotLastAreaStore.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Shared/Localization/Texts/Actions.h"
#include "Shared/Localization/Texts/ScreenCapture.h"

#include <QCoroFuture>
#include <QScreen>
#include <QtConcurrentRun>

// Takes screenshots whose target is known without a drag. The full-screen, active-window and
// repeat requests go to m_unattendedQueue, each with a key and a lambda that returns the coroutine
// to run; the smart element coroutine bypasses the queue and refuses to start while a capture or a
// selection is active. A run asks for the export folder before it captures and ends without a
// picture if there is none. Except for the active window, a run hides our windows as the settings
// ask, waits for them to settle, captures, and then calls restore() on the hidden session. The
// outcome goes to setLastCaptureResult, and a sound marks success.
void ScreenCaptureViewModel::captureFullscreen() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The queue gets a lambda, not a started task: the coroutine and its reads of settings
            // and active display begin only when the lambda is called.
            m_unattendedQueue.request(QStringLiteral("fullscreen"),
                                      [this] { return runFullscreenCapture(); });
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> ScreenCaptureViewModel::runFullscreenCapture() {
    // Read before the folder question and the first wait, so a change of active display in the
    // meantime does not move the capture to another screen.
    const quint32 displayID = activeDisplayID();
    const auto exportFolder = askForExportDirectory();
    if (!exportFolder) {
        logErrorMessage(DiagnosticLogCategory::capture,
                        QStringLiteral("Fullscreen capture aborted: no save location"));
        co_return;
    }
    // Taken before our windows are hidden, since hiding them can change which application is
    // frontmost.
    auto naming = frontmostContext();
    const CaptureContext context = co_await naming;
    setCapturing(true);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Fullscreen capture flow started"),
            LogContext{{QStringLiteral("displayID"), QString::number(displayID)},
                       {QStringLiteral("format"), resolvedFormat().fileExtension()}});
    // Read once and kept, because the run suspends several times below: the prefetch, the hiding
    // and the exclusions must agree even if a setting changes during a wait.
    const bool icons = excludesDesktopIcons();
    const bool widgets = excludesDesktopWidgets();
    const bool includeOwn = includesOwnAppInScreenshots();
    // Stays null when cursor, icons and widgets all need no listing. Otherwise the load starts
    // here, so that it can overlap the waits below.
    std::shared_ptr<ShareableContentLoad> prefetch;
    if (showsCursorInScreenshots() || icons || widgets)
        prefetch = m_deps.captureManager->prefetchShareableContent(icons || widgets, false);
    // Gives pending events a turn after the capturing state was raised and before the windows are
    // hidden.
    auto yielding = yieldToEventLoop();
    co_await yielding;
    // The flag is inverted: with includeOwn true the argument is false and no hiding is asked for.
    // The returned session is used either way, by the settling wait and by restore().
    auto hidden = hideVisibleNormalWindowsIfNeeded(!includeOwn);
    const QUrl folder =
        m_deps.tempCaptureManager->resolveSaveDirectory(CaptureType::screenshot, *exportFolder);
    auto settling = settleAfterHiding(hidden);
    co_await settling;

    // The set holds displayID alone, which narrows the call to that screen: with display 2 active
    // it is {2}.
    auto capture = m_deps.captureManager->captureAllDisplays(
        folder, std::nullopt, resolvedFormat(), showsCursorInScreenshots(),
        CaptureExclusions{.desktopIcons = icons, .desktopWidgets = widgets, .ownApplication = !includeOwn},
        !includeOwn, prefetch, QSet<quint32>{displayID}, context);
    const MultiDisplayScreenshotResult result = co_await capture;
    setCapturing(false);
    setLastCaptureResult(result.primaryCaptureResult());
    // Comes before the messages and the post-capture work, so our windows do not stay hidden while
    // those run.
    hidden->restore();
    // A display that failed is told, also when the others' files were written.
    if (!result.failures.isEmpty())
        tellIfFailed(CaptureResult::failure(result.failures.first()));
    // Failures and files are judged separately. With one failure and one saved file, the failure
    // is told above and the file still gets its sound and its post-capture actions; with no file
    // the run ends here.
    if (result.savedURLs.empty())
        co_return;
    m_deps.playScreenshotCapture();
    auto pipeline = m_deps.postCaptureHandler->handleScreenshotCaptures(
        QList<QUrl>(result.savedURLs.begin(), result.savedURLs.end()));
    // Awaited, so the run counts as finished only when the post-capture work is done.
    co_await pipeline;
}

// ---- Active window ----

void ScreenCaptureViewModel::captureActiveWindow() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_unattendedQueue.request(QStringLiteral("active-window"),
                                      [this] { return runActiveWindowCapture(); });
        },
        Qt::QueuedConnection);
}

// Finds the window, builds the naming context, then captures. It hides none of our windows, so no
// exit has a session to restore, but every exit after setCapturing(true) has to lower that flag.
QCoro::Task<void> ScreenCaptureViewModel::runActiveWindowCapture() {
    const auto exportFolder = askForExportDirectory();
    if (!exportFolder) {
        logErrorMessage(DiagnosticLogCategory::capture,
                        QStringLiteral("Active window capture aborted: no save location"));
        co_return;
    }
    setCapturing(true);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Active window capture flow started"),
            LogContext{{QStringLiteral("format"), resolvedFormat().fileExtension()}});
    // The target is resolved from a fresh window list, which refreshes the cache; the naming and the
    // capture below read that cache, so the capture lists the windows once.
    auto resolve = ActiveWindowResolver::resolveActiveWindowTarget(*m_deps.captureManager);
    const std::optional<WindowCaptureTarget> target = co_await resolve;
    if (!target) {
        setCapturing(false);
        failCapture(CaptureError::captureFailed(L10n::ScreenCapture::noActiveWindow()));
        logErrorMessage(DiagnosticLogCategory::capture,
                        QStringLiteral("Active window capture failed: no resolvable window"));
        co_return;
    }
    const QUrl folder =
        m_deps.tempCaptureManager->resolveSaveDirectory(CaptureType::screenshot, *exportFolder);
    // The application's name from that list, read off the main thread.
    auto listed = m_deps.captureManager->loadShareableContent(nullptr, false);
    // May hold no content when the load failed; that case goes on as a null pointer, with the
    // process id and title still supplied by the target.
    auto content = co_await listed;
    // The worker gets the list by move and the process id and title as copies, so it shares no
    // data with this coroutine while it runs.
    QFuture<CaptureContext> naming =
        QtConcurrent::run([content = std::move(content), pid = target->ownerPID, title = target->title] {
            // The pointer leads into the list the lambda itself owns, which stays alive until the
            // call has returned.
            return CaptureContext::fromPID(content ? &*content : nullptr, pid, title);
        });
    // QCoroFuture makes the QFuture awaitable, so the event loop keeps running while the worker
    // reads the name.
    const CaptureContext context = co_await naming;
    auto capture = m_deps.captureManager->captureWindow(
        *target, folder, std::nullopt, resolvedFormat(), showsCursorInScreenshots(),
        CaptureExclusions{.desktopIcons = excludesDesktopIcons(), .desktopWidgets = excludesDesktopWidgets()},
        nullptr, std::nullopt, context);
    const CaptureResult result = co_await capture;
    setCapturing(false);
    setLastCaptureResult(result);
    if (result.isSuccess())
        m_deps.playScreenshotCapture();
    tellIfFailed(result);
}

// ---- Repeat area ----

// Names the road that keeps an area for the repeat: one dragged in Application Capture (the
// in-place area capture keeps none), with that capture's own shortcut where one works on its own,
// as the keys of this system.
QString ScreenCaptureViewModel::repeatAreaHint() const {
    KeyboardShortcutManager* shortcuts = m_deps.shortcutManager;
    const std::optional<ShortcutConfig> own =
        CaptureOverlayShortcutSettings::applicationCaptureIndependentShortcut(*m_deps.defaults);
    // The keys are named only if all three hold: a shortcut of its own, a shortcut manager, and
    // the area shortcut switched on. A configured but disabled shortcut therefore gives the text
    // without keys.
    if (!own || !shortcuts || !shortcuts->isShortcutEnabled(GlobalShortcutKind::area))
        return L10n::ScreenCapture::repeatAreaNoPreviousSelectionWithoutShortcut();
    // The parts are joined with plus signs: "Ctrl", "Shift" and "2" become "Ctrl+Shift+2".
    return L10n::ScreenCapture::repeatAreaNoPreviousSelection(
        own->displayParts(ModifierDomain::systemWide).join(QLatin1Char('+')));
}

void ScreenCaptureViewModel::captureRepeatArea() {
    m_unattendedQueue.request(QStringLiteral("repeat-area"), [this] { return runRepeatAreaCapture(); });
}

QCoro::Task<void> ScreenCaptureViewModel::runRepeatAreaCapture() {
    // Tested when the run starts, not when it is requested, so a selection opened in between still
    // blocks it.
    if (m_isAreaSelectionActive) {
        logDebug(DiagnosticLogCategory::capture, QStringLiteral("captureRepeatArea blocked: already active"));
        co_return;
    }
    // The connected screens go into the lookup, so it can be empty although an area is stored;
    // stored() below tells the two cases apart.
    const std::optional<QRectF> area =
        ScreenshotLastAreaStore::load(*m_deps.defaults, m_deps.captureManager->screens());
    if (!area) {
        // One kept on a monitor no longer connected is not "none": the person is told why.
        const bool offScreen = ScreenshotLastAreaStore::stored(*m_deps.defaults).has_value();
        logInfo(DiagnosticLogCategory::capture,
                offScreen ? QStringLiteral("Repeat area capture skipped: the stored area lies on no display")
                          : QStringLiteral("Repeat area capture skipped: no stored area"));
        const QString hint =
            offScreen ? L10n::ScreenCapture::repeatAreaOnDisconnectedDisplay() : repeatAreaHint();
        auto posting = m_deps.postNotification(L10n::Actions::captureRepeatArea(), hint);
        // The toast is the fallback for a notification that was not delivered, so the hint is not
        // lost.
        const bool delivered = co_await posting;
        if (!delivered)
            m_deps.showWarningToast(hint);
        co_return;
    }
    // Asked only once an area is known, so a run with nothing to capture never gets this far.
    const auto exportFolder = askForExportDirectory();
    if (!exportFolder)
        co_return;
    auto naming = frontmostContext();
    const CaptureContext context = co_await naming;
    const bool cursor = showsCursorInScreenshots();
    const bool icons = excludesDesktopIcons();
    const bool widgets = excludesDesktopWidgets();
    const bool includeOwn = includesOwnAppInScreenshots();
    auto prefetch = m_deps.captureManager->prefetchShareableContent(icons || widgets, false);
    auto hidden = hideVisibleNormalWindowsIfNeeded(!includeOwn);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Repeat area capture started"),
            LogContext{{QStringLiteral("rect"), LogText::size(*area)}});

    setCapturing(true);
    auto yielding = yieldToEventLoop();
    co_await yielding;
    auto settling = settleAfterHiding(hidden);
    // The windows must have left the screen before the area is read, or they could appear in the
    // picture.
    co_await settling;
    const QUrl folder =
        m_deps.tempCaptureManager->resolveSaveDirectory(CaptureType::screenshot, *exportFolder);
    auto capture = m_deps.captureManager->captureArea(
        *area, folder, std::nullopt, resolvedFormat(), cursor,
        CaptureExclusions{.desktopIcons = icons, .desktopWidgets = widgets, .ownApplication = !includeOwn},
        prefetch, context);
    const CaptureResult result = co_await capture;
    setCapturing(false);
    setLastCaptureResult(result);
    if (result.isSuccess())
        m_deps.playScreenshotCapture();
    tellIfFailed(result);
    // Reached on success and failure alike: a failed capture comes back as a result, and no early
    // return lies between the hiding and this line.
    hidden->restore();
}

// ---- Smart element ----

QCoro::Task<void> ScreenCaptureViewModel::captureSmartElement(QRectF rect) {
    // Written as a negated comparison so that NaN is refused too: NaN > 0 is false, hence the test
    // is true, whereas width <= 0 would let it pass.
    if (!(rect.width() > 0) || !(rect.height() > 0)) {
        logWarning(DiagnosticLogCategory::capture,
                   QStringLiteral("Smart element capture skipped: empty rect"));
        co_return;
    }
    if (m_isAreaSelectionActive || m_isCapturing) {
        logDebug(DiagnosticLogCategory::capture,
                 QStringLiteral("captureSmartElement blocked: capture already active"));
        co_return;
    }
    // Comes before the capturing flag is raised, so leaving here has nothing to undo.
    const auto exportFolder = askForExportDirectory();
    if (!exportFolder)
        co_return;
    // Claimed before the first wait, so that a second commit meanwhile is refused.
    setCapturing(true);
    auto naming = frontmostContext();
    const CaptureContext context = co_await naming;
    if (m_deps.setProcessing)
        m_deps.setProcessing(true);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Smart element capture committed"));
    const bool icons = excludesDesktopIcons();
    const bool widgets = excludesDesktopWidgets();
    auto prefetch = m_deps.captureManager->prefetchShareableContent(icons || widgets, false);
    auto hidden = hideVisibleNormalWindowsIfNeeded(!includesOwnAppInScreenshots());
    auto settling = settleAfterHiding(hidden);
    co_await settling;
    auto capture = m_deps.captureManager->captureAreaAsImage(
        rect,
        CaptureExclusions{.desktopIcons = icons,
                          .desktopWidgets = widgets,
                          .ownApplication = !includesOwnAppInScreenshots()},
        prefetch);
    // Three outcomes follow: an error, a success that carries no image, and an image. Hence the
    // tests of image, then *image, and the use of **image only in the last branch.
    const auto image = co_await capture;
    // Shared by the three failing paths, including a failed save, so each gives both the toast and
    // the sound.
    const auto failed = [this](const QString& message) {
        m_deps.showErrorToast(message);
        m_deps.playCaptureFailed();
    };
    if (!image) {
        const QString description = image.error().localizedDescription();
        setLastCaptureResult(CaptureResult::failure(CaptureError::captureFailed(description)));
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::capture,
            DiagnosticError{QStringLiteral("ScreenCapture"), 0, description, std::nullopt},
            QStringLiteral("Smart element capture failed"));
        failed(description);
    } else if (!*image) {
        setLastCaptureResult(CaptureResult::failure(
            CaptureError::captureFailed(L10n::ScreenCapture::unableToCaptureSelectedArea())));
        failed(L10n::ScreenCapture::unableToCaptureSelectedArea());
    } else {
        const QUrl folder =
            m_deps.tempCaptureManager->resolveSaveDirectory(CaptureType::screenshot, *exportFolder);
        auto saving =
            m_deps.captureManager->saveProcessedImage(**image, folder, std::nullopt, resolvedFormat(),
                                                      captureScaleFactor(**image, rect), true, context);
        const CaptureResult saved = co_await saving;
        setLastCaptureResult(saved);
        if (const auto error = saved.error())
            failed(error->localizedDescription());
        else
            m_deps.playScreenshotCapture();
    }
    // No branch above returns early, so the flag, the windows and the processing state are reset
    // after every outcome.
    setCapturing(false);
    hidden->restore();
    if (m_deps.setProcessing)
        m_deps.setProcessing(false);
}
