#include "ScreenCaptureViewModel.h"

#include "Services/Capture/ActiveWindowResolver.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/ScreenshotImageFormat.h"
#include "Services/Capture/ScreenshotLastAreaStore.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/Notifications/SystemNotificationService.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Services/SoundManager.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent>
#include <chrono>
#include <cmath>

namespace {

QString rectSizeText(const QRectF& r) {
    return QStringLiteral("%1x%2").arg(qint64(r.width())).arg(qint64(r.height()));
}

// One pass of the event loop, so that work queued by the trigger runs before the capture.
QCoro::Task<void> yieldToEventLoop() {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await pause;
}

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

QString recorderStateName() {
    return QStringLiteral("idle");
} // no recorder in this build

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

void ScreenCaptureViewModel::HiddenWindowSession::restore() {
    if (m_didRestore)
        return;
    m_didRestore = true;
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
    : QObject(parent), m_deps(std::move(deps)) {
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
    if (!m_deps.applicationWindows)
        m_deps.applicationWindows = [] { return QApplication::topLevelWidgets(); };
    if (!m_deps.pointerLocation)
        m_deps.pointerLocation = [] { return QCursor::pos(); };

    m_deps.recognition.completeWithSystemServices(*m_deps.captureManager);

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

// No recording session can exist in this build: the recorder is idle and the coordinator inactive.
void ScreenCaptureViewModel::toggleRecordingFromShortcut(AreaSelectionInteractionMode mode) {
    const QString initialMode = mode == AreaSelectionInteractionMode::manualRegion
                                    ? QStringLiteral("manual")
                                    : QStringLiteral("application");
    logInfo(DiagnosticLogCategory::recording, QStringLiteral("Recording shortcut: start"),
            LogContext{{QStringLiteral("initialMode"), initialMode}});
    startRecordingFlow(mode);
}

void ScreenCaptureViewModel::togglePauseFromShortcut() {
    logDebug(DiagnosticLogCategory::recording, QStringLiteral("Pause shortcut ignored: no active recording"),
             LogContext{{QStringLiteral("state"), recorderStateName()}});
}

void ScreenCaptureViewModel::togglePenRecordingFromShortcut() {}
void ScreenCaptureViewModel::restartRecordingFromShortcut() {}
void ScreenCaptureViewModel::deleteRecordingFromShortcut() {}

void ScreenCaptureViewModel::captureArea() {
    startInlineAreaAnnotateCapture();
}
void ScreenCaptureViewModel::captureAreaAnnotate() {
    startInlineAreaAnnotateCapture();
}
void ScreenCaptureViewModel::startInlineAreaAnnotateCapture() {
    logUnbuiltFeature(QStringLiteral("inlineAreaAnnotateCapture"));
}
void ScreenCaptureViewModel::captureApplication() {
    startAreaCapture(AreaSelectionInteractionMode::applicationWindow);
}
void ScreenCaptureViewModel::startAreaCapture(AreaSelectionInteractionMode mode) {
    logUnbuiltFeature(mode == AreaSelectionInteractionMode::applicationWindow
                          ? QStringLiteral("applicationCapture")
                          : QStringLiteral("areaCapture"));
}
void ScreenCaptureViewModel::captureScrolling() {
    logUnbuiltFeature(QStringLiteral("scrollingCapture"));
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
void ScreenCaptureViewModel::startRecordingFlow(AreaSelectionInteractionMode mode) {
    logUnbuiltFeature(mode == AreaSelectionInteractionMode::applicationWindow
                          ? QStringLiteral("applicationRecording")
                          : QStringLiteral("recording"));
}

// MARK: - Capture preparation

ImageFormat ScreenCaptureViewModel::resolvedFormat() const {
    return screenshotImageFormat(*m_deps.defaults);
}

bool ScreenCaptureViewModel::showsCursorInScreenshots() const {
    const QVariant v = m_deps.defaults->object(QStringLiteral("screenshot.showCursor"));
    return v.typeId() == QMetaType::Bool && v.toBool();
}

bool ScreenCaptureViewModel::freezesAreaCapture() const {
    const QVariant v = m_deps.defaults->object(QStringLiteral("screenshot.freezeArea"));
    return v.typeId() == QMetaType::Bool && v.toBool();
}

bool ScreenCaptureViewModel::includesOwnAppInScreenshots() const {
    return m_deps.defaults->boolValue(QStringLiteral("screenshot.includeOwnApp"));
}

bool ScreenCaptureViewModel::includesOwnAppInRecordings() const {
    return m_deps.defaults->boolValue(QStringLiteral("recording.includeOwnApp"));
}

bool ScreenCaptureViewModel::shouldHideOwnWindowsForRecordingToolbarFlow() const {
    return !includesOwnAppInScreenshots() && !includesOwnAppInRecordings();
}

bool ScreenCaptureViewModel::excludesDesktopIcons() const {
    return m_deps.defaults->boolValue(QStringLiteral("hideDesktopIcons"));
}

bool ScreenCaptureViewModel::excludesDesktopWidgets() const {
    return m_deps.defaults->boolValue(QStringLiteral("hideDesktopWidgets"));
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
    if (!kept.isEmpty()) {
        session->setFrames(WindowSystem::frameWindows(kept));
        for (QWidget* w : kept)
            w->hide();
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Zelk Rovozizoro windows hidden for capture"),
                 LogContext{{QStringLiteral("count"), QString::number(kept.size())}});
    }
    return session;
}

QCoro::Task<void> ScreenCaptureViewModel::settleAfterHiding(std::shared_ptr<HiddenWindowSession> session) {
    if (!session->didHideWindows())
        co_return;
    // X11 cannot leave a window out of a grab: wait until the server has unmapped ours and the
    // window manager their frames, then one frame, so that a compositor has repainted what lay
    // beneath them.
    WindowSystem::waitUntilUnmapped(session->hiddenWindows(), session->frames());
    auto pause =
        QCoro::sleepFor(std::chrono::microseconds(qint64(std::llround(windowHideSettleDelay * 1e6))));
    co_await pause;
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
        setLastCaptureResult(CaptureResult::failure(
            CaptureError::saveFailed(L10n::ScreenCapture::saveLocationPermissionRequired())));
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
        this, [this] { runFullscreenCapture(); }, Qt::QueuedConnection);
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
    auto prefetch = m_deps.captureManager->prefetchShareableContent(false, false);
    auto resolve = ActiveWindowResolver::resolveActiveWindowTarget(*m_deps.captureManager, prefetch);
    const std::optional<WindowCaptureTarget> target = co_await resolve;
    if (!target) {
        setCapturing(false);
        setLastCaptureResult(CaptureResult::failure(
            CaptureError::captureFailed(L10n::ScreenCapture::failedToCropCapturedImage())));
        logErrorMessage(DiagnosticLogCategory::capture,
                        QStringLiteral("Active window capture failed: no resolvable window"));
        co_return;
    }
    const QUrl folder =
        m_deps.tempCaptureManager->resolveSaveDirectory(CaptureType::screenshot, *exportFolder);
    // The application's name from one window list, read off the main thread.
    ScreenCaptureBackend* backend = &m_deps.captureManager->backend();
    QFuture<CaptureContext> naming =
        QtConcurrent::run([backend, pid = target->ownerPID, title = target->title] {
            const auto content = backend->shareableContent(false);
            return CaptureContext::fromPID(content ? &*content : nullptr, pid, title);
        });
    const CaptureContext context = co_await naming;
    auto capture = m_deps.captureManager->captureWindow(
        *target, folder, std::nullopt, resolvedFormat(), showsCursorInScreenshots(),
        CaptureExclusions{.desktopIcons = excludesDesktopIcons(), .desktopWidgets = excludesDesktopWidgets()},
        prefetch, std::nullopt, context);
    const CaptureResult result = co_await capture;
    setCapturing(false);
    setLastCaptureResult(result);
    if (result.isSuccess())
        m_deps.playScreenshotCapture();
}

// MARK: - Repeat area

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
        auto posting = m_deps.postNotification(L10n::Actions::captureRepeatArea(),
                                               L10n::ScreenCapture::repeatAreaNoPreviousSelection());
        const bool delivered = co_await posting;
        if (!delivered)
            m_deps.showWarningToast(L10n::ScreenCapture::repeatAreaNoPreviousSelection());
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
            LogContext{{QStringLiteral("rect"), rectSizeText(*area)}});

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
    hidden->restore();
}
