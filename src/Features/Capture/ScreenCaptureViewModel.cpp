#include "ScreenCaptureViewModel.h"

#include "Features/QuickAccess/Services/QuickAccessSound.h"

#include "Platform/Foundation/ProcessMemory.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/Notifications/SystemNotificationService.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Shared/Services/SoundManager.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QCursor>
#include <QTimer>
#include <QWidget>
#include <chrono>

// ---- Hidden window session ----

ScreenCaptureViewModel::HiddenWindowSession::HiddenWindowSession(WindowHiding::Hold hold, qsizetype tookOff,
                                                                 QWidget* keyWindow, bool shouldReactivateApp)
    : m_hold(std::move(hold)), m_tookOff(tookOff), m_keyWindow(keyWindow),
      m_shouldReactivateApp(shouldReactivateApp) {}

bool ScreenCaptureViewModel::HiddenWindowSession::waitUntilUncovered(const QRect& area) {
    WindowSystem::UncoverEnding ending;
    const bool drawn = m_hold.waitUntilUncovered(area, WindowSystem::uncoverBoundMs, &ending);
    // What ended the wait and when: a capture that waits longer than a frame says why.
    if (ending.ms > 0 || !drawn)
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Screen waited for without the hidden windows"),
                 LogContext{{QStringLiteral("rule"), QString::fromUtf8(ending.rule)},
                            {QStringLiteral("ms"), QString::number(ending.ms)},
                            {QStringLiteral("frameMs"), QString::number(ending.frameMs)},
                            {QStringLiteral("boundMs"), QString::number(WindowSystem::uncoverBoundMs)}});
    return drawn;
}

void ScreenCaptureViewModel::HiddenWindowSession::restore() {
    if (m_didRestore)
        return;
    m_didRestore = true;
    // Only the windows no later run still holds come back; a window shown back meanwhile is no
    // longer ours to show: it may have closed since. The window system puts the stacking and the
    // focus back as they were, the former key window's included: raised or activated here, one of
    // ours would come above the person's window that had the focus.
    const QList<QWidget*> live = m_hold.release([] {
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Desktop put back as it was after the capture"));
    });
    if (live.empty())
        return;
    // Hover states and cursors under the pointer were computed while the windows were gone.
    QTimer::singleShot(0, qApp, [] { WindowSystem::refreshPointerHover(); });
    logDebug(DiagnosticLogCategory::ui, QStringLiteral("Hidden Zelk Rovozizoro windows restored"),
             LogContext{{QStringLiteral("count"), QString::number(live.size())}});
}

ScreenCaptureViewModel::ScreenCaptureViewModel(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)),
      m_unattendedQueue([] { ProcessMemory::releaseUnusedPages(); }) {
    if (!m_deps.defaults)
        m_deps.defaults = &UserDefaults::standard();
    if (!m_deps.ensureExportDirectory)
        m_deps.ensureExportDirectory = [fm = m_deps.fileAccessManager](const QString& prompt) {
            return fm->ensureExportDirectoryForOperation(prompt);
        };
    if (!m_deps.playScreenshotCapture)
        m_deps.playScreenshotCapture = [] { SoundManager::shared().playScreenshotCapture(); };
    if (!m_deps.postNotification)
        m_deps.postNotification = [](QString title, QString body) {
            return SystemNotificationService::shared().post(std::move(title), std::move(body));
        };
    if (!m_deps.showWarningToast)
        m_deps.showWarningToast = [](const QString& message) {
            AppToastManager::shared().show(message, AppToastStyle::warning, AppToastPosition::bottomCenter,
                                           2.5, AppToastVariant::regular, AppToastIconMode::symbol);
        };
    if (!m_deps.showErrorToast)
        m_deps.showErrorToast = [](const QString& message) {
            AppToastManager::shared().show(message, AppToastStyle::error, AppToastPosition::bottomCenter,
                                           AppToastManager::errorSeconds, AppToastVariant::regular,
                                           AppToastIconMode::symbol);
        };
    if (!m_deps.playCaptureFailed)
        m_deps.playCaptureFailed = [] { QuickAccessSounds::play(QuickAccessSound::failure, false); };
    if (!m_deps.applicationWindows)
        m_deps.applicationWindows = [] { return QApplication::topLevelWidgets(); };
    if (!m_deps.pointerLocation)
        m_deps.pointerLocation = [] { return QCursor::pos(); };

    // Text capture and cut-out select through the same overlay and stills as the area flows.
    // They hold the controller, not the view model: a callback may cancel after the view model is gone.
    auto& recognition = m_deps.recognition;
    const auto controller = [given = m_deps.areaSelectionController] {
        return given ? given : &AreaSelectionController::shared();
    };
    if (!recognition.startSelection)
        recognition.startSelection = [controller](AreaSelectionController::SessionOptions options,
                                                  AreaSelectionController::ResultCompletion completion) {
            controller()->startSelection(SelectionMode::screenshot, std::move(options),
                                         std::move(completion));
        };
    if (!recognition.cancelSelection)
        recognition.cancelSelection = [controller] { controller()->cancelSelection(); };
    if (!recognition.takeMouseUpSnapshots)
        recognition.takeMouseUpSnapshots = [this](SelectionImageRequest request) {
            // The pointer is never part of a text capture or a cut-out.
            return captureLiveMouseUpSnapshots(
                std::move(request.selection), false, request.exclusions.desktopIcons,
                request.exclusions.desktopWidgets, std::move(request.prefetchedContentTask));
        };
    if (!recognition.captureSelection)
        recognition.captureSelection = [this](SelectionImageRequest request) {
            return captureLiveSelectionImage(std::move(request));
        };
    recognition.completeWithSystemServices();

    m_deps.fileAccessManager->ensureExportLocationInitialized();
    m_saveDirectory = m_deps.fileAccessManager->resolvedExportDirectoryURL();

    if (m_deps.shortcutManager)
        m_deps.shortcutManager->setDelegate(this);

    // Every announced file: the after-capture actions, then its history entry.
    connect(
        m_deps.captureManager, &ScreenCaptureManager::captureCompleted, this,
        [this](const QUrl& url) { handleAnnouncedCapture(url); }, Qt::QueuedConnection);
    connect(m_deps.captureManager, &ScreenCaptureManager::hasPermissionChanged, this, [this](bool granted) {
        if (m_hasPermission != granted) {
            m_hasPermission = granted;
            Q_EMIT hasPermissionChanged(granted);
        }
    });
    QMetaObject::invokeMethod(
        this, [this] { updatePermissionState(); }, Qt::QueuedConnection);
}

ScreenCaptureViewModel::~ScreenCaptureViewModel() {
    if (m_deps.shortcutManager && m_deps.shortcutManager->delegate() == this)
        m_deps.shortcutManager->setDelegate(nullptr);
}

void ScreenCaptureViewModel::handleAnnouncedCapture(const QUrl& url) {
    m_deps.postCaptureHandler->handleScreenshotCapture(url, false);
}

void ScreenCaptureViewModel::requestPermission() {
    QMetaObject::invokeMethod(
        this, [this] { requestPermissionAndUpdate(); }, Qt::QueuedConnection);
}

QCoro::Task<void> ScreenCaptureViewModel::requestPermissionAndUpdate() {
    auto request = m_deps.captureManager->requestPermission();
    co_await request;
    auto update = updatePermissionState();
    co_await update;
}

QCoro::Task<void> ScreenCaptureViewModel::updatePermissionState() {
    auto check = m_deps.captureManager->checkPermission();
    co_await check;
    const bool granted = m_deps.captureManager->hasPermission();
    if (m_hasPermission != granted) {
        m_hasPermission = granted;
        Q_EMIT hasPermissionChanged(granted);
    }
}

void ScreenCaptureViewModel::setCapturing(bool value) {
    if (m_isCapturing == value)
        return;
    m_isCapturing = value;
    Q_EMIT isCapturingChanged(value);
}

void ScreenCaptureViewModel::setSaveDirectory(const QUrl& url) {
    if (m_saveDirectory == url)
        return;
    m_saveDirectory = url;
    Q_EMIT saveDirectoryChanged(url);
}

void ScreenCaptureViewModel::setLastCaptureResult(const CaptureResult& result) {
    m_lastCaptureResult = result;
    Q_EMIT lastCaptureResultChanged();
}

// A capture that failed, before its file existed or while it was written, tells the user why:
// a toast with the error's text, the failure sound and a log line. A cancelled one says nothing.
void ScreenCaptureViewModel::tellIfFailed(const CaptureResult& result) {
    const auto error = result.error();
    if (!error || error->kind() == CaptureError::Kind::cancelled)
        return;
    const QString description = error->localizedDescription();
    logErrorMessage(DiagnosticLogCategory::capture, QStringLiteral("Capture failed"),
                    LogContext{{QStringLiteral("reason"), description}});
    m_deps.showErrorToast(description);
    m_deps.playCaptureFailed();
}

void ScreenCaptureViewModel::failCapture(const CaptureError& error) {
    const CaptureResult result = CaptureResult::failure(error);
    setLastCaptureResult(result);
    tellIfFailed(result);
}

void ScreenCaptureViewModel::logUnbuiltFeature(const QString& feature) {
    UnbuiltPostCaptureCollaborators::logUnbuilt(feature);
}

// One pass of the event loop, so that work queued by the trigger runs before the capture.
QCoro::Task<void> ScreenCaptureViewModel::yieldToEventLoop() {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await pause;
}
