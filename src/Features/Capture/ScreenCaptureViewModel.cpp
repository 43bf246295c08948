#include "ScreenCaptureViewModel.h"

#include "RecordingCoordinating.h"

#include "Services/Capture/ActiveWindowResolver.h"
#include "Services/Capture/CaptureSettings.h"

#include "Features/QuickAccess/Services/QuickAccessSound.h"

#include "Platform/Foundation/ProcessMemory.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/ScreenshotImageFormat.h"
#include "Services/Capture/ScreenshotLastAreaStore.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/Notifications/SystemNotificationService.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Shared/Localization/Texts/Actions.h"
#include "Shared/Localization/Texts/Recording.h"
#include "Shared/Localization/Texts/ScreenCapture.h"
#include "Shared/Services/SoundManager.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtConcurrentRun>
#include <chrono>
#include <cmath>

namespace {

bool isNormalLevelWindow(const QWidget* w) {
    if (!w->isWindow() || !w->isVisible())
        return false;
    const Qt::WindowFlags flags = w->windowFlags();
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false; // tool panels, popups and tooltips float above the normal level
    return !(flags & Qt::WindowStaysOnTopHint) && !(flags & Qt::X11BypassWindowManagerHint);
}

bool canBecomeKey(const QWidget* w) {
    return w && !(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

} // namespace

// MARK: - Hidden window session

ScreenCaptureViewModel::HiddenWindowSession::HiddenWindowSession(const QList<QWidget*>& windows,
                                                                 QWidget* keyWindow, QWidget* mainWindow,
                                                                 bool shouldReactivateApp)
    : m_shouldReactivateApp(shouldReactivateApp) {
    int index = 0;
    for (QWidget* w : windows)
        m_entries.push_back({w, quintptr(w), index++});
    if (keyWindow)
        m_keyWindowNumber = quintptr(keyWindow);
    if (mainWindow)
        m_mainWindowNumber = quintptr(mainWindow);
}

QList<QWidget*> ScreenCaptureViewModel::HiddenWindowSession::hiddenWindows() const {
    QList<QWidget*> list;
    for (const Entry& e : m_entries)
        if (e.window)
            list.append(e.window);
    return list;
}

void ScreenCaptureViewModel::HiddenWindowSession::adopt(HiddenWindowSession& earlier) {
    const int base = m_entries.empty() ? 0 : m_entries.back().orderIndex + 1;
    for (const Entry& e : earlier.m_entries)
        m_entries.push_back({e.window, e.windowNumber, base + e.orderIndex});
    m_frames.insert(m_frames.end(), earlier.m_frames.begin(), earlier.m_frames.end());
    if (!m_keyWindowNumber)
        m_keyWindowNumber = earlier.m_keyWindowNumber;
    if (!m_mainWindowNumber)
        m_mainWindowNumber = earlier.m_mainWindowNumber;
    m_shouldReactivateApp = m_shouldReactivateApp || earlier.m_shouldReactivateApp;
    earlier.m_entries.clear();
}

bool ScreenCaptureViewModel::HiddenWindowSession::waitUntilUncovered(const QRect& area) {
    if (m_entries.empty() || m_uncovered)
        return true;
    m_uncovered = true;
    if (!m_uncover)
        return WindowSystem::waitUntilUnmapped(hiddenWindows(), m_frames);
    const bool drawn = m_uncover->wait(area);
    m_uncover.reset(); // its connection goes with the wait
    return drawn;
}

void ScreenCaptureViewModel::HiddenWindowSession::restore() {
    if (m_didRestore)
        return;
    m_didRestore = true;
    if (const auto successor = m_successor.lock(); successor && !successor->m_didRestore) {
        successor->adopt(*this);
        return;
    }
    std::vector<Entry> live;
    for (const Entry& e : m_entries)
        if (e.window)
            live.push_back(e);
    if (live.empty())
        return;
    std::stable_sort(live.begin(), live.end(),
                     [](const Entry& a, const Entry& b) { return a.orderIndex < b.orderIndex; });
    for (const Entry& e : live)
        if (!e.window->isVisible())
            e.window->show();

    QWidget* key = nullptr;
    const auto find = [&](std::optional<quintptr> number) -> QWidget* {
        if (!number)
            return nullptr;
        for (const Entry& e : live)
            if (e.windowNumber == *number && canBecomeKey(e.window))
                return e.window;
        return nullptr;
    };
    key = find(m_keyWindowNumber);
    if (!key)
        key = find(m_mainWindowNumber);
    if (!key)
        for (auto it = live.rbegin(); it != live.rend() && !key; ++it)
            if (canBecomeKey(it->window))
                key = it->window;
    if (key) {
        key->raise();
        // Only an application that was active takes the focus back; X11 has no activation
        // of its own beyond the window's.
        if (m_shouldReactivateApp)
            key->activateWindow();
    }
    // Hover states and cursors under the pointer were computed while the windows were gone.
    QTimer::singleShot(0, qApp, [] {
        const QPoint global = QCursor::pos();
        if (QWidget* under = QApplication::widgetAt(global)) {
            const QPointF local = under->mapFromGlobal(QPointF(global));
            QCoreApplication::postEvent(under, new QMouseEvent(QEvent::MouseMove, local, QPointF(global),
                                                               Qt::NoButton, Qt::NoButton, Qt::NoModifier));
        }
    });
    logDebug(DiagnosticLogCategory::ui, QStringLiteral("Hidden Zelk Rovozizoro windows restored"),
             LogContext{{QStringLiteral("count"), QString::number(live.size())}});
}

// MARK: - Construction

ScreenCaptureViewModel::ScreenCaptureViewModel(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)),
      m_fullscreenQueue([this] { return runFullscreenCapture(); },
                        [] { ProcessMemory::releaseUnusedPages(); }) {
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

// MARK: - Trigger dispatch

void ScreenCaptureViewModel::shortcutTriggered(ShortcutAction action) {
    const auto external = [](const std::function<void()>& open, const char* feature) {
        if (open)
            open();
        else
            logUnbuiltFeature(QString::fromLatin1(feature));
    };
    switch (action) {
    case ShortcutAction::fullscreen:
        captureFullscreen();
        break;
    case ShortcutAction::area:
        captureArea();
        break;
    case ShortcutAction::repeatArea:
        captureRepeatArea();
        break;
    case ShortcutAction::areaAnnotate:
        captureAreaAnnotate();
        break;
    case ShortcutAction::applicationCapture:
        captureApplication();
        break;
    case ShortcutAction::activeWindow:
        captureActiveWindow();
        break;
    case ShortcutAction::scrollingCapture:
        captureScrolling();
        break;
    case ShortcutAction::ocr:
        captureOCR();
        break;
    case ShortcutAction::smartElement:
        external(m_deps.startSmartElementCapture, "smartElementCapture");
        break;
    case ShortcutAction::objectCutout:
        captureObjectCutout();
        break;
    case ShortcutAction::recording:
        toggleRecordingFromShortcut(AreaSelectionInteractionMode::manualRegion);
        break;
    case ShortcutAction::applicationRecording:
        toggleRecordingFromShortcut(AreaSelectionInteractionMode::applicationWindow);
        break;
    case ShortcutAction::pauseResumeRecording:
        togglePauseFromShortcut();
        break;
    case ShortcutAction::togglePenRecording:
        togglePenRecordingFromShortcut();
        break;
    case ShortcutAction::restartRecording:
        restartRecordingFromShortcut();
        break;
    case ShortcutAction::deleteRecording:
        deleteRecordingFromShortcut();
        break;
    case ShortcutAction::annotate:
        external(m_deps.openEmptyAnnotation, "openEmptyAnnotation");
        break;
    case ShortcutAction::videoEditor:
        external(m_deps.openEmptyVideoEditor, "openEmptyVideoEditor");
        break;
    case ShortcutAction::cloudUploads:
        if (!m_deps.toggleCloudUploads)
            logUnbuiltFeature(QStringLiteral("toggleCloudUploads"));
        else if (m_deps.toggleCloudUploads() && m_deps.activateApplication)
            m_deps.activateApplication();
        break;
    case ShortcutAction::shortcutList:
        external(m_deps.toggleShortcutList, "toggleShortcutList");
        break;
    case ShortcutAction::history:
        external(m_deps.toggleHistory, "toggleHistory");
        break;
    }
}

// The record shortcuts: both stop a running session, whichever of them started it.
void ScreenCaptureViewModel::toggleRecordingFromShortcut(AreaSelectionInteractionMode mode) {
    const QString initialMode = mode == AreaSelectionInteractionMode::manualRegion
                                    ? QStringLiteral("manual")
                                    : QStringLiteral("application");
    RecordingCoordinating* recorder = m_deps.recordingCoordinator;
    if (recorder && recorder->isActive()) {
        logInfo(DiagnosticLogCategory::recording, QStringLiteral("Recording shortcut: stop"),
                LogContext{{QStringLiteral("recorderState"), recordingStateName(recorder->recorderState())},
                           {QStringLiteral("initialMode"), initialMode}});
        recorder->stopFromStatusItem();
        return;
    }
    logInfo(DiagnosticLogCategory::recording, QStringLiteral("Recording shortcut: start"),
            LogContext{{QStringLiteral("initialMode"), initialMode}});
    startRecordingFlow(mode);
}

void ScreenCaptureViewModel::togglePauseFromShortcut() {
    RecordingCoordinating* recorder = m_deps.recordingCoordinator;
    // Without a recorder nothing records.
    const RecordingState state = recorder ? recorder->recorderState() : RecordingState::idle;
    if (state != RecordingState::recording && state != RecordingState::paused) {
        logDebug(DiagnosticLogCategory::recording,
                 QStringLiteral("Pause shortcut ignored: no active recording"),
                 LogContext{{QStringLiteral("state"), recordingStateName(state)}});
        return;
    }
    logInfo(DiagnosticLogCategory::recording, QStringLiteral("Pause shortcut: toggle"),
            LogContext{{QStringLiteral("fromState"), recordingStateName(state)}});
    recorder->togglePause();
}

void ScreenCaptureViewModel::togglePenRecordingFromShortcut() {
    if (m_deps.recordingCoordinator && m_deps.recordingCoordinator->isActive())
        m_deps.recordingCoordinator->togglePenFromShortcut();
}
void ScreenCaptureViewModel::restartRecordingFromShortcut() {
    if (m_deps.recordingCoordinator && m_deps.recordingCoordinator->isActive())
        m_deps.recordingCoordinator->restartFromShortcut();
}
void ScreenCaptureViewModel::deleteRecordingFromShortcut() {
    if (m_deps.recordingCoordinator && m_deps.recordingCoordinator->isActive())
        m_deps.recordingCoordinator->deleteFromShortcut();
}

void ScreenCaptureViewModel::captureArea() {
    startInlineAreaAnnotateCapture();
}
void ScreenCaptureViewModel::captureAreaAnnotate() {
    startInlineAreaAnnotateCapture();
}
void ScreenCaptureViewModel::captureApplication() {
    startAreaCapture(AreaSelectionInteractionMode::applicationWindow);
}
void ScreenCaptureViewModel::captureSmartElement() {
    if (m_deps.startSmartElementCapture)
        m_deps.startSmartElementCapture();
    else
        logUnbuiltFeature(QStringLiteral("smartElementCapture"));
}
void ScreenCaptureViewModel::startRecordingFlow() {
    startRecordingFlow(AreaSelectionInteractionMode::manualRegion);
}
void ScreenCaptureViewModel::startApplicationRecordingFlow() {
    startRecordingFlow(AreaSelectionInteractionMode::applicationWindow);
}

// MARK: - Capture preparation

ImageFormat ScreenCaptureViewModel::resolvedFormat() const {
    return screenshotImageFormat(*m_deps.defaults);
}

bool ScreenCaptureViewModel::showsCursorInScreenshots() const {
    return CaptureSettings::showCursor.readExactly(*m_deps.defaults);
}

bool ScreenCaptureViewModel::freezesAreaCapture() const {
    return CaptureSettings::freezeArea.readExactly(*m_deps.defaults);
}

bool ScreenCaptureViewModel::includesOwnAppInScreenshots() const {
    return CaptureSettings::includeOwnApp.read(*m_deps.defaults);
}

bool ScreenCaptureViewModel::includesOwnAppInRecordings() const {
    return RecordingSettings::includeOwnApp.read(*m_deps.defaults);
}

bool ScreenCaptureViewModel::shouldHideOwnWindowsForRecordingToolbarFlow() const {
    return !includesOwnAppInScreenshots() && !includesOwnAppInRecordings();
}

bool ScreenCaptureViewModel::excludesDesktopIcons() const {
    return CaptureSettings::hideDesktopIcons.read(*m_deps.defaults);
}

bool ScreenCaptureViewModel::excludesDesktopWidgets() const {
    return CaptureSettings::hideDesktopWidgets.read(*m_deps.defaults);
}

std::shared_ptr<ScreenCaptureViewModel::HiddenWindowSession>
ScreenCaptureViewModel::hideVisibleNormalWindowsIfNeeded(bool shouldHide) {
    if (!shouldHide)
        return std::make_shared<HiddenWindowSession>(QList<QWidget*>{}, nullptr, nullptr, false);
    QList<QWidget*> kept;
    for (QWidget* w : m_deps.applicationWindows())
        if (w && isNormalLevelWindow(w))
            kept.append(w);
    QWidget* key = QApplication::activeWindow();
    auto session = std::make_shared<HiddenWindowSession>(kept, kept.contains(key) ? key : nullptr, nullptr,
                                                         key != nullptr);
    // Runs overlap (a capture still saving when the next one starts): the windows the earlier run
    // hid stay hidden until the later run is done with the screen too.
    if (const auto earlier = m_latestHiddenSession.lock(); earlier && !earlier->didRestore())
        earlier->setSuccessor(session);
    m_latestHiddenSession = session;
    if (!kept.isEmpty()) {
        if (auto watch = WindowSystem::UncoverWatch::begin(kept))
            session->setUncoverWatch(std::move(watch));
        else
            session->setFrames(WindowSystem::frameWindows(kept));
        for (QWidget* w : kept)
            w->hide();
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Zelk Rovozizoro windows hidden for capture"),
                 LogContext{{QStringLiteral("count"), QString::number(kept.size())}});
    }
    return session;
}

QCoro::Task<void> ScreenCaptureViewModel::settleAfterHiding(std::shared_ptr<HiddenWindowSession> session) {
    // X11 cannot leave a window out of a grab: the screen must show what lay beneath ours, drawn
    // again by the clients below or by a compositor.
    session->waitUntilUncovered();
    co_return;
}

double ScreenCaptureViewModel::captureScaleFactor(const QImage& image, const QRectF& rect) {
    if (rect.width() > 0)
        return image.width() / rect.width();
    if (rect.height() > 0)
        return image.height() / rect.height();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    return 2;
}

std::optional<QUrl> ScreenCaptureViewModel::askForExportDirectory() {
    const auto folder = m_deps.ensureExportDirectory(L10n::Recording::chooseSaveLocationMessage());
    if (!folder) {
        failCapture(CaptureError::saveFailed(L10n::ScreenCapture::saveLocationPermissionRequired()));
        return std::nullopt;
    }
    setSaveDirectory(*folder);
    return folder;
}

QCoro::Task<CaptureContext> ScreenCaptureViewModel::frontmostContext() const {
    ScreenCaptureBackend* backend = &m_deps.captureManager->backend();
    QFuture<CaptureContext> naming =
        QtConcurrent::run([backend] { return CaptureContext::fromFrontmostApp(*backend); });
    const CaptureContext context = co_await naming;
    co_return context;
}

quint32 ScreenCaptureViewModel::activeDisplayID() const {
    const std::vector<CaptureDisplay> displays = m_deps.captureManager->backend().displays();
    const QPoint pointer = m_deps.pointerLocation();
    for (const CaptureDisplay& d : displays)
        if (d.frame.contains(pointer))
            return d.displayID;
    for (const CaptureDisplay& d : displays)
        if (d.isPrimary)
            return d.displayID;
    return displays.empty() ? m_deps.captureManager->mainDisplayID() : displays.front().displayID;
}

// MARK: - Fullscreen

void ScreenCaptureViewModel::captureFullscreen() {
    QMetaObject::invokeMethod(
        this, [this] { m_fullscreenQueue.request(); }, Qt::QueuedConnection);
}

QCoro::Task<void> ScreenCaptureViewModel::runFullscreenCapture() {
    const quint32 displayID = activeDisplayID();
    const auto exportFolder = askForExportDirectory();
    if (!exportFolder) {
        logErrorMessage(DiagnosticLogCategory::capture,
                        QStringLiteral("Fullscreen capture aborted: no save location"));
        co_return;
    }
    auto naming = frontmostContext();
    const CaptureContext context = co_await naming;
    setCapturing(true);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Fullscreen capture flow started"),
            LogContext{{QStringLiteral("displayID"), QString::number(displayID)},
                       {QStringLiteral("format"), resolvedFormat().fileExtension()}});
    const bool icons = excludesDesktopIcons();
    const bool widgets = excludesDesktopWidgets();
    const bool includeOwn = includesOwnAppInScreenshots();
    std::shared_ptr<ShareableContentLoad> prefetch;
    if (showsCursorInScreenshots() || icons || widgets)
        prefetch = m_deps.captureManager->prefetchShareableContent(icons || widgets, false);
    auto yielding = yieldToEventLoop();
    co_await yielding;
    auto hidden = hideVisibleNormalWindowsIfNeeded(!includeOwn);
    const QUrl folder =
        m_deps.tempCaptureManager->resolveSaveDirectory(CaptureType::screenshot, *exportFolder);
    auto settling = settleAfterHiding(hidden);
    co_await settling;

    auto capture = m_deps.captureManager->captureAllDisplays(
        folder, std::nullopt, resolvedFormat(), showsCursorInScreenshots(),
        CaptureExclusions{.desktopIcons = icons, .desktopWidgets = widgets, .ownApplication = !includeOwn},
        !includeOwn, prefetch, QSet<quint32>{displayID}, context);
    const MultiDisplayScreenshotResult result = co_await capture;
    setCapturing(false);
    setLastCaptureResult(result.primaryCaptureResult());
    hidden->restore();
    // A display that failed is told, also when the others' files were written.
    if (!result.failures.isEmpty())
        tellIfFailed(CaptureResult::failure(result.failures.first()));
    if (result.savedURLs.empty())
        co_return;
    m_deps.playScreenshotCapture();
    auto pipeline = m_deps.postCaptureHandler->handleScreenshotCaptures(
        QList<QUrl>(result.savedURLs.begin(), result.savedURLs.end()));
    co_await pipeline;
}

// MARK: - Active window

void ScreenCaptureViewModel::captureActiveWindow() {
    QMetaObject::invokeMethod(
        this, [this] { runActiveWindowCapture(); }, Qt::QueuedConnection);
}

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
    auto content = co_await listed;
    QFuture<CaptureContext> naming =
        QtConcurrent::run([content = std::move(content), pid = target->ownerPID, title = target->title] {
            return CaptureContext::fromPID(content ? &*content : nullptr, pid, title);
        });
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

// MARK: - Repeat area

// Names the area shortcut the user can actually press: the configured one, as the keys of this
// system, or none when it is unbound or switched off.
QString ScreenCaptureViewModel::repeatAreaHint() const {
    KeyboardShortcutManager* shortcuts = m_deps.shortcutManager;
    const std::optional<ShortcutConfig> area =
        shortcuts ? shortcuts->shortcut(GlobalShortcutKind::area) : std::nullopt;
    if (!area || !shortcuts->isShortcutEnabled(GlobalShortcutKind::area))
        return L10n::ScreenCapture::repeatAreaNoPreviousSelectionWithoutShortcut();
    return L10n::ScreenCapture::repeatAreaNoPreviousSelection(
        area->displayParts(ModifierDomain::systemWide).join(QLatin1Char('+')));
}

void ScreenCaptureViewModel::captureRepeatArea() {
    runRepeatAreaCapture();
}

QCoro::Task<void> ScreenCaptureViewModel::runRepeatAreaCapture() {
    if (m_isAreaSelectionActive) {
        logDebug(DiagnosticLogCategory::capture, QStringLiteral("captureRepeatArea blocked: already active"));
        co_return;
    }
    const std::optional<QRectF> area =
        ScreenshotLastAreaStore::load(*m_deps.defaults, m_deps.captureManager->screens());
    if (!area) {
        logInfo(DiagnosticLogCategory::capture,
                QStringLiteral("Repeat area capture skipped: no stored area"));
        const QString hint = repeatAreaHint();
        auto posting = m_deps.postNotification(L10n::Actions::captureRepeatArea(), hint);
        const bool delivered = co_await posting;
        if (!delivered)
            m_deps.showWarningToast(hint);
        co_return;
    }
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
    hidden->restore();
}

// MARK: - Smart element

QCoro::Task<void> ScreenCaptureViewModel::captureSmartElement(QRectF rect) {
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
    const auto image = co_await capture;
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
    setCapturing(false);
    hidden->restore();
    if (m_deps.setProcessing)
        m_deps.setProcessing(false);
}

// One pass of the event loop, so that work queued by the trigger runs before the capture.
QCoro::Task<void> ScreenCaptureViewModel::yieldToEventLoop() {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await pause;
}
