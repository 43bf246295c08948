/*
 * Draws the tray icon from the recorder's status and the stored settings, and turns clicks on it
 * into a menu or a direct stop. A change of recorder state redraws at once, while a change of
 * settings is queued; both end in renderStatusItem, which fills the cached image, title and flags
 * that trayImage hands to the composer. The menu is built anew at each click and its entries are
 * tied to handlers by object name, most of them forwarding to the view model given to setup.
 * Opening the settings window raises the activation policy and starts an application-wide event
 * filter, and both stay until no ordinary window is left. While the recorder is not idle, that
 * window is also kept on the recording's exclusion list under its remembered id. setup comes
 * first, since without a view model the recorder reads as a default status and the capture entries
 * only log.
 */
#include "AppStatusBarController.h"
#include "Features/Preferences/PreferencesNavigationState.h"
#include "Features/Preferences/PreferencesPaneRegistry.h"
#include "Features/Preferences/PreferencesWindowController.h"

#include "MenuBarCustomizationStore.h"
#include "MenuBarIconRenderer.h"
#include "PreferencesPanes.h"
#include "StatusMenuBuilder.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Activation/ApplicationActivation.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Shared/Localization/Texts/RecordingToolbar.h"
#include "Shared/Models/ApplicationSettings.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

const QString kIdleTooltip = QStringLiteral("Zelk Rovozizoro");

// A window of ours hidden while it had the keyboard (an editor a capture hides again) leaves the
// application active until the window system says where the focus went, a moment later; that
// deactivation closes every popup, a menu opened meanwhile included. Such a menu waits for it.
void popupOnceFocusSettles(QMenu* menu) {
    // The pointer is read before any waiting, so a delayed menu still opens where the click was
    // made.
    const QPoint at = QCursor::pos();
    const QWindow* focus = QGuiApplication::focusWindow();
    // Only a focus window that is already hidden calls for waiting. With no focus window, or a
    // visible one, no such deactivation is pending and the menu opens now.
    if (!focus || focus->isVisible()) {
        menu->popup(at);
        return;
    }
    // The helper is a child of the menu and the context of both connections below. If the menu is
    // rebuilt during the wait, the helper dies with it and neither callback can reach a deleted
    // menu.
    auto* wait = new QObject(menu);
    const auto open = [wait, menu, at] {
        // Both the focus change and the timer can call this, and deleteLater leaves the helper
        // alive until the event loop runs again. The flag lets only the first call open the menu.
        if (wait->property("done").toBool())
            return;
        wait->setProperty("done", true);
        wait->deleteLater();
        menu->popup(at);
    };
    // Queued: the deactivation's own handling closes popups before it tells of the new focus.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, wait, open, Qt::QueuedConnection);
    // Should no word come, the menu opens all the same.
    QTimer::singleShot(1000, wait, open);
}

} // namespace

// m_composer is built from m_deps, not from the moved-from parameter. This relies on m_deps being
// declared before m_composer in the class, as members are initialised in declaration order.
AppStatusBarController::AppStatusBarController(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_composer(m_deps.store, m_deps.renderer) {
    // An empty callback gets its default here, so showMenu and quitAction can call theirs without
    // a check.
    if (!m_deps.presentMenu)
        m_deps.presentMenu = popupOnceFocusSettles;
    if (!m_deps.terminate)
        m_deps.terminate = [] { AppTermination::shared().request(QStringLiteral("menu")); };
}

// Defined here, where QMenu is a complete type: the header only forward-declares it, and the
// unique_ptr needs the full type to delete the menu.
AppStatusBarController::~AppStatusBarController() = default;

AppStatusBarController& AppStatusBarController::shared() {
    // Held by pointer, so no static destructor runs for it after the application object is gone.
    // The two empty callbacks below are filled in by the constructor.
    static AppStatusBarController* controller = new AppStatusBarController(Dependencies{
        &UserDefaults::standard(),
        &MenuBarCustomizationStore::shared(),
        &MenuBarIconRenderer::shared(),
        &ApplicationActivation::shared(),
        [](std::optional<PreferencesTab> tab) -> QWidget* {
            // The panes are registered with the first request, so an idle instance builds none.
            static const bool registered =
                (registerPreferencesPanes(PreferencesPaneRegistry::shared()), true);
            Q_UNUSED(registered);
            return PreferencesWindowController::shared().show(tab);
        },
        {},
        {},
        // The window controller selects the pane: it knows which panes this build has.
        nullptr,
    });
    return *controller;
}

// ---- Setup and visibility ----

void AppStatusBarController::setup(DeepLinkTargets* viewModel, UpdaterManager* updater) {
    // The view model is stored before the first draw, because renderStatusItem reads the
    // recorder's status through it.
    m_viewModel = viewModel;
    m_updater = updater;
    syncStatusItemVisibility();
    // The menu (and the theme icons it loads) is built when it first opens: showMenu builds it anew.
    observeRecordingState();
    if (m_viewModel)
        m_viewModel->prepareAreaSelectionWindows();
    logInfo(DiagnosticLogCategory::ui, QStringLiteral("Status bar item initialized"));
}

// Can be called at any time and repeatedly: it compares the setting with the present item, then
// removes, redraws or creates it.
void AppStatusBarController::syncStatusItemVisibility() {
    if (!ApplicationSettings::showMenuBarIcon.read(*m_deps.defaults)) {
        removeStatusItem();
        return;
    }
    if (m_statusItem) {
        renderStatusItem();
        return;
    }
    m_statusItem = std::make_unique<QSystemTrayIcon>();
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only a plain click and a context request are handled. Other activation reasons,
                // such as a double or middle click, do nothing here.
                if (reason == QSystemTrayIcon::Trigger)
                    statusBarButtonClicked(Qt::LeftButton);
                else if (reason == QSystemTrayIcon::Context)
                    statusBarButtonClicked(Qt::RightButton);
            });
    // The icon is set before show, since Qt warns about a tray icon that is shown without an
    // image.
    renderStatusItem();
    m_statusItem->show();
}

// The setting is written first because syncStatusItemVisibility reads it back to decide.
void AppStatusBarController::setMenuBarIconVisible(bool visible) {
    ApplicationSettings::showMenuBarIcon.write(*m_deps.defaults, visible);
    syncStatusItemVisibility();
}

void AppStatusBarController::removeStatusItem() {
    if (!m_statusItem)
        return;
    // The spinner goes together with the item. Clearing the processing flag as well lets a later
    // setProcessing(true) start a new spinner instead of returning early as unchanged.
    delete m_spinnerTimer;
    m_spinnerTimer = nullptr;
    m_isProcessing = false;
    m_statusItem->hide();
    m_statusItem.reset();
    m_buttonImage.reset();
}

bool AppStatusBarController::showsRecordingTimeOnMenuBar() const {
    return RecordingSettings::showTimeOnMenuBar.read(*m_deps.defaults);
}

bool AppStatusBarController::isHoverBarVisible() const {
    return RecordingSettings::hoverBarVisible.read(*m_deps.defaults);
}

// The status is fetched anew at each call and not cached, so two calls within one method may see
// different moments.
RecordingStatus AppStatusBarController::recorder() const {
    return m_viewModel ? m_viewModel->recordingStatus() : RecordingStatus{};
}

// The icon takes over as stop control when an active recording has no bar on screen, either by
// setting or for lack of room. With the bar enabled in the settings but hidden for room, a left
// click therefore stops the recording.
bool AppStatusBarController::isMenuBarActingAsStopControl() const {
    return recorder().isActive() && (!isHoverBarVisible() || m_recordingBarHiddenForRoom);
}

void AppStatusBarController::setRecordingBarHiddenForRoom(bool hidden) {
    if (m_recordingBarHiddenForRoom == hidden)
        return;
    m_recordingBarHiddenForRoom = hidden;
    renderStatusItem();
}

// For a duration of "01:05" this gives "01:05" while recording and "|| 01:05" while paused. Any
// other state, or the time setting being off, gives an empty title.
QString AppStatusBarController::menuBarTitleString(RecordingState state, const QString& duration,
                                                   bool showTime) {
    if (!showTime)
        return {};
    if (state == RecordingState::recording)
        return duration;
    if (state == RecordingState::paused)
        return QStringLiteral("|| ") + duration;
    return {};
}

QString AppStatusBarController::statusItemTooltip(const RecordingStatus& status) const {
    const QString duration = status.formattedDuration();
    // The same condition as isMenuBarActingAsStopControl, applied to the status passed in so that
    // the text and its duration come from one reading. A change to one must be made to the other,
    // or the tooltip will promise something the click does not do.
    if (status.isActive() && (!isHoverBarVisible() || m_recordingBarHiddenForRoom))
        return L10n::RecordingToolbar::clickToStop(duration);
    if (status.state == RecordingState::recording)
        return L10n::RecordingToolbar::recordingInProgress() + QStringLiteral(" (") + duration +
               QStringLiteral(")");
    if (status.state == RecordingState::paused)
        return L10n::RecordingToolbar::recordingPaused() + QStringLiteral(" (") + duration +
               QStringLiteral(")");
    return kIdleTooltip;
}

// Recomputes everything the icon shows from the current status and settings, so callers need not
// say what changed. Without a status item nothing is updated, and the cached values stay as they
// were.
void AppStatusBarController::renderStatusItem() {
    if (!m_statusItem)
        return;
    const RecordingStatus status = recorder();
    m_showingStopImage = false;
    if (isMenuBarActingAsStopControl()) {
        // The stop image may be unavailable; the idle image then stands in and isShowingStopImage
        // stays false. A left click still stops the recording, as it tests the recorder and not
        // the picture.
        if (const auto stop = m_composer.stopImage()) {
            m_buttonImage = stop;
            m_showingStopImage = true;
        } else {
            m_buttonImage = m_composer.idleImage();
        }
    } else {
        m_buttonImage = m_composer.idleImage();
    }
    // Only the idle image can ask to keep its own colours; the stop image never does.
    m_buttonKeepsColours = !m_showingStopImage && m_composer.idleImageKeepsColours();
    m_title = menuBarTitleString(status.state, status.formattedDuration(), showsRecordingTimeOnMenuBar());
    m_statusItem->setToolTip(statusItemTooltip(status));
    updateTrayIcon();
}

// Merges a burst of changes into one redraw: if five settings change before the event loop runs
// again, the first queues the render and the other four return here.
void AppStatusBarController::scheduleRenderStatusItem() {
    if (m_isStatusItemRenderScheduled)
        return;
    m_isStatusItemRenderScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before drawing, so a change that arrives during the render queues another
            // one and is not lost.
            m_isStatusItemRenderScheduled = false;
            renderStatusItem();
        },
        Qt::QueuedConnection);
}

TrayImage AppStatusBarController::trayImage() const {
    // The existence of the timer is what marks the spinner as running. Without it no phase is
    // passed, even though m_spinnerPhase keeps its last value.
    return {m_buttonImage, m_title, m_spinnerTimer ? std::optional(m_spinnerPhase) : std::nullopt,
            m_buttonKeepsColours};
}

QImage AppStatusBarController::renderedIcon(int side) const {
    return TrayImageComposer::render(trayImage(), side);
}

void AppStatusBarController::updateTrayIcon() {
    if (m_statusItem)
        m_statusItem->setIcon(TrayImageComposer::icon(trayImage()));
}

// ---- Observation and clicks ----

void AppStatusBarController::observeRecordingState() {
    // Guards against a second setup, which would connect the settings signal twice.
    if (m_observing)
        return;
    m_observing = true;
    connect(m_deps.defaults, &UserDefaults::valueChanged, this, [this] { scheduleRenderStatusItem(); });
    recorderStateDidChange();
    recorderElapsedDidChange();
}

// The exclusion of the settings window depends on whether the recorder is idle, so it is revisited
// on a state change but not on each tick of the elapsed time.
void AppStatusBarController::recorderStateDidChange() {
    renderStatusItem();
    syncTrackedPreferencesWindowExclusion();
}

void AppStatusBarController::recorderElapsedDidChange() {
    renderStatusItem();
}

void AppStatusBarController::statusBarButtonClicked(Qt::MouseButton button) {
    if (button == Qt::RightButton) {
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Status bar menu opened"),
                 LogContext{{QStringLiteral("event"), QStringLiteral("rightMouseUp")}});
        showMenu();
    } else if (button == Qt::LeftButton) {
        // Only the left click turns into a direct stop. The right click still opens the menu
        // during such a recording, which keeps pause and the other entries within reach.
        if (isMenuBarActingAsStopControl()) {
            logDebug(DiagnosticLogCategory::ui, QStringLiteral("Status bar direct stop (hover bar hidden)"));
            stopRecording();
            return;
        }
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Status bar menu opened"),
                 LogContext{{QStringLiteral("event"), QStringLiteral("leftMouseUp")}});
        showMenu();
    }
}

void AppStatusBarController::showMenu() {
    if (!m_statusItem)
        return;
    // Built anew for each opening, so the entries match the present recorder state and
    // customization.
    buildMenu();
    m_deps.presentMenu(m_menu.get());
}

void AppStatusBarController::stopRecording() {
    if (m_viewModel)
        m_viewModel->stopRecordingFromStatusItem();
}

void AppStatusBarController::setProcessing(bool processing) {
    // Repeated calls with the same value are ignored, so starts and stops are not counted: one
    // false ends the processing after any number of trues.
    if (processing == m_isProcessing)
        return;
    m_isProcessing = processing;
    if (!m_statusItem)
        return;
    if (processing) {
        // A blank placeholder of the current image's size sits under the spinner.
        if (m_buttonImage) {
            // Pixel size and device pixel ratio are both copied so that the icon keeps its logical
            // size. A 44 pixel image at ratio 2 gives a blank of 44 pixels at ratio 2, still 22
            // logical units wide.
            QImage blank(m_buttonImage->size(), QImage::Format_ARGB32_Premultiplied);
            blank.fill(Qt::transparent);
            blank.setDevicePixelRatio(m_buttonImage->devicePixelRatio());
            m_buttonImage = blank;
        }
        if (!m_spinnerTimer) {
            m_spinnerTimer = new QTimer(this);
            m_spinnerTimer->setInterval(100);
            connect(m_spinnerTimer, &QTimer::timeout, this, [this] {
                // The phase advances ten times a second and wraps to 0 after the last spoke. It is
                // not reset on stop, so the next spinner goes on from where this one ended.
                m_spinnerPhase = (m_spinnerPhase + 1) % TrayImageComposer::spinnerSpokes;
                updateTrayIcon();
            });
            m_spinnerTimer->start();
        }
        updateTrayIcon();
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Status bar processing indicator started"));
    } else {
        // The timer must be gone before updateTrayIcon below, or trayImage would still report a
        // phase and the spinner would be drawn once more.
        delete m_spinnerTimer;
        m_spinnerTimer = nullptr;
        m_buttonImage = m_composer.idleImage();
        m_showingStopImage = false;
        updateTrayIcon();
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Status bar processing indicator stopped"));
    }
}

// ---- Settings window ----

void AppStatusBarController::openPreferencesWindow(std::optional<PreferencesTab> tab) {
    // The tab is also passed on to the window callback, which selects the pane itself when no
    // navigation state was supplied, as in the shared instance.
    if (tab && m_deps.navigation)
        m_deps.navigation->select(*tab);
    logInfo(DiagnosticLogCategory::preferences, QStringLiteral("Preferences window requested"),
            LogContext{{QStringLiteral("tab"), tab ? toRaw(*tab) : QStringLiteral("current")}});
    presentPreferencesWindow(tab);
}

void AppStatusBarController::presentPreferencesWindow(std::optional<PreferencesTab> tab) {
    // The flag makes the raise and the filter happen once per period of open windows, however
    // often the settings are requested meanwhile. The policy is raised before the window is shown.
    if (!m_didElevateForSettings) {
        if (m_deps.activation)
            m_deps.activation->setActivationPolicy(ActivationPolicy::regular);
        m_didElevateForSettings = true;
        logDebug(DiagnosticLogCategory::ui,
                 QStringLiteral("Activation policy elevated for preferences window"));
        // Installed on the application, it sees the events of every object in the main thread, so
        // it is kept only while the policy is raised.
        qApp->installEventFilter(this);
    }
    QWidget* window = m_deps.showPreferencesWindow ? m_deps.showPreferencesWindow(tab) : nullptr;
    if (window) {
        m_trackedPreferencesWindow = window;
        // Settings opened in the middle of a recording are excluded at once, without waiting for
        // the next state change.
        syncTrackedPreferencesWindowExclusion();
    }
}

// A window closes when it is hidden by the program (a spontaneous hide is a minimise).
bool AppStatusBarController::eventFilter(QObject* watched, QEvent* event) {
    // The widget test makes the cast below valid, since the filter also sees plain objects. Events
    // are only observed here, not swallowed.
    if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Child widgets hide too, for instance when a pane is switched; only top-level windows
        // count as closing.
        if (w->isWindow())
            windowDidClose(w);
    }
    return QObject::eventFilter(watched, event);
}

void AppStatusBarController::windowDidClose(QWidget* window) {
    // Called for each window that closes, not just the settings. The exclusion is lifted only when
    // the tracked one goes.
    if (window && window == m_trackedPreferencesWindow) {
        logDebug(DiagnosticLogCategory::preferences, QStringLiteral("Tracked preferences window closed"));
        m_trackedPreferencesWindow.clear();
        removeTrackedPreferencesWindowExclusion();
    }
    // One ordinary window still present is enough to keep the raised policy and the filter. The
    // policy then falls back when the last of them closes, which may be long after the settings
    // did.
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (ApplicationActivation::isOrdinaryWindow(w, window))
            return;
    if (m_didElevateForSettings) {
        if (m_deps.activation)
            m_deps.activation->revertActivationPolicyToAccessoryIfNeeded(window);
        m_didElevateForSettings = false;
        qApp->removeEventFilter(this);
    }
}

// Brings the exclusion in line with two facts: the settings window is visible and the recorder is
// not idle. If either fails, the exclusion is removed.
void AppStatusBarController::syncTrackedPreferencesWindowExclusion() {
    QWidget* window = m_trackedPreferencesWindow;
    if (!window || !window->isVisible()) {
        removeTrackedPreferencesWindowExclusion();
        return;
    }
    // Asked for only once the window is known to be visible, because winId creates a native window
    // where there is none yet. The value is narrowed to 32 bits, the width m_excludedWindowID
    // stores.
    const auto windowID = static_cast<quint32>(window->winId());
    if (recorder().state == RecordingState::idle) {
        removeTrackedPreferencesWindowExclusion();
        return;
    }
    // Already excluded under this id, so repeated state changes do not add it again.
    if (m_excludedWindowID == windowID)
        return;
    const std::optional<quint32> previous = m_excludedWindowID;
    m_excludedWindowID = windowID;
    logDebug(DiagnosticLogCategory::recording,
             QStringLiteral("Preferences window added to runtime recording exclusion"),
             LogContext{{QStringLiteral("windowID"), QString::number(windowID)}});
    if (!m_viewModel)
        return;
    // A window that was recreated has a new id. If 41 was excluded and the window is now 57, 41 is
    // removed before 57 is added, so no stale id stays on the list.
    if (previous && *previous != windowID)
        m_viewModel->removeRuntimeExcludedWindow(*previous);
    m_viewModel->addRuntimeExcludedWindow(windowID);
}

void AppStatusBarController::removeTrackedPreferencesWindowExclusion() {
    if (!m_excludedWindowID)
        return;
    // Works from the remembered id, as the window itself may already be hidden or destroyed. The
    // exchange empties the member at the same time, so a second call returns early and the view
    // model is told once.
    const quint32 windowID = *std::exchange(m_excludedWindowID, std::nullopt);
    logDebug(DiagnosticLogCategory::recording,
             QStringLiteral("Preferences window removed from runtime recording exclusion"),
             LogContext{{QStringLiteral("windowID"), QString::number(windowID)}});
    if (m_viewModel)
        m_viewModel->removeRuntimeExcludedWindow(windowID);
}

QMenu* AppStatusBarController::menu() {
    if (!m_menu)
        buildMenu();
    return m_menu.get();
}

void AppStatusBarController::buildMenu() {
    // Assigning the new menu deletes the previous one with its actions and their connections. A
    // pointer got earlier from menu() is invalid after this.
    m_menu = StatusMenuBuilder::build(m_viewModel, *m_deps.store);
    using Self = AppStatusBarController;
    // The keys must equal the object names StatusMenuBuilder gives its actions. The table is
    // static because it holds member pointers and no instance.
    static const QHash<QString, void (Self::*)()> handlers{
        {QStringLiteral("stopRecordingAction"), &Self::stopRecordingAction},
        {QStringLiteral("togglePauseRecordingAction"), &Self::togglePauseRecordingAction},
        {QStringLiteral("captureAreaAction"), &Self::captureAreaAction},
        {QStringLiteral("captureAreaAnnotateAction"), &Self::captureAreaAnnotateAction},
        {QStringLiteral("captureApplicationAction"), &Self::captureApplicationAction},
        {QStringLiteral("captureFullscreenAction"), &Self::captureFullscreenAction},
        {QStringLiteral("captureActiveWindowAction"), &Self::captureActiveWindowAction},
        {QStringLiteral("captureScrollingAction"), &Self::captureScrollingAction},
        {QStringLiteral("captureOCRAction"), &Self::captureOCRAction},
        {QStringLiteral("captureSmartElementAction"), &Self::captureSmartElementAction},
        {QStringLiteral("captureObjectCutoutAction"), &Self::captureObjectCutoutAction},
        {QStringLiteral("recordScreenAction"), &Self::recordScreenAction},
        {QStringLiteral("recordApplicationAction"), &Self::recordApplicationAction},
        {QStringLiteral("openAnnotateAction"), &Self::openAnnotateAction},
        {QStringLiteral("openCombineImagesAction"), &Self::openCombineImagesAction},
        {QStringLiteral("editVideoAction"), &Self::editVideoAction},
        {QStringLiteral("openCloudUploadsAction"), &Self::openCloudUploadsAction},
        {QStringLiteral("openHistoryAction"), &Self::openHistoryAction},
        {QStringLiteral("showShortcutListAction"), &Self::showShortcutListAction},
        {QStringLiteral("grantPermissionAction"), &Self::grantPermissionAction},
        {QStringLiteral("showPendingFeatureIntroAction"), &Self::showPendingFeatureIntroAction},
        {QStringLiteral("openPreferencesAction"), &Self::openPreferencesAction},
        {QStringLiteral("quitAction"), &Self::quitAction},
    };
    // For an unknown name value() returns a null member pointer, so separators and entries without
    // a handler stay unconnected. Only the menu's direct actions are visited, not those inside
    // submenus.
    for (QAction* item : m_menu->actions())
        if (const auto handler = handlers.value(item->objectName()))
            connect(item, &QAction::triggered, this, handler);
}

void AppStatusBarController::logMenuAction(const QString& action, LogContext context) {
    // Inserted last, so it replaces an "action" entry the caller may have put in the context.
    context.insert(QStringLiteral("action"), action);
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Menu action invoked"), context);
}

// ---- Action handlers ----

void AppStatusBarController::stopRecordingAction() {
    // The state is logged before the stop, which may change it.
    logMenuAction(QStringLiteral("stopRecording"),
                  {{QStringLiteral("state"), recordingStateName(recorder().state)}});
    stopRecording();
}

void AppStatusBarController::togglePauseRecordingAction() {
    logMenuAction(QStringLiteral("togglePauseRecording"),
                  {{QStringLiteral("state"), recordingStateName(recorder().state)}});
    if (m_viewModel)
        m_viewModel->togglePauseRecording();
}

// Makes a handler that logs first and then forwards, so a choice is recorded even when no view
// model is set. The log name and the called method are separate arguments as they can differ:
// recordScreenAction logs "recordScreen" but calls startRecordingFlow.
#define ZR_VIEW_MODEL_ACTION(handler, name, call)                                                            \
    void AppStatusBarController::handler() {                                                                 \
        logMenuAction(QStringLiteral(name));                                                                 \
        if (m_viewModel)                                                                                     \
            m_viewModel->call();                                                                             \
    }

ZR_VIEW_MODEL_ACTION(captureAreaAction, "captureArea", captureArea)
ZR_VIEW_MODEL_ACTION(captureAreaAnnotateAction, "captureAreaAnnotate", captureAreaAnnotate)
ZR_VIEW_MODEL_ACTION(captureApplicationAction, "captureApplication", captureApplication)
ZR_VIEW_MODEL_ACTION(captureFullscreenAction, "captureFullscreen", captureFullscreen)
ZR_VIEW_MODEL_ACTION(captureActiveWindowAction, "captureActiveWindow", captureActiveWindow)
ZR_VIEW_MODEL_ACTION(captureScrollingAction, "captureScrolling", captureScrolling)
ZR_VIEW_MODEL_ACTION(captureOCRAction, "captureOCR", captureOCR)
ZR_VIEW_MODEL_ACTION(captureSmartElementAction, "captureSmartElement", captureSmartElement)
ZR_VIEW_MODEL_ACTION(captureObjectCutoutAction, "captureObjectCutout", captureObjectCutout)
ZR_VIEW_MODEL_ACTION(recordScreenAction, "recordScreen", startRecordingFlow)
ZR_VIEW_MODEL_ACTION(recordApplicationAction, "recordApplication", startApplicationRecordingFlow)
ZR_VIEW_MODEL_ACTION(openAnnotateAction, "openAnnotate", openEmptyAnnotation)
ZR_VIEW_MODEL_ACTION(openCombineImagesAction, "openCombineImages", presentCombinePicker)
ZR_VIEW_MODEL_ACTION(editVideoAction, "editVideo", openEmptyVideoEditor)
ZR_VIEW_MODEL_ACTION(openHistoryAction, "openHistory", toggleHistory)
ZR_VIEW_MODEL_ACTION(showShortcutListAction, "showShortcutList", toggleShortcutList)
ZR_VIEW_MODEL_ACTION(grantPermissionAction, "grantPermission", requestScreenCapturePermission)
ZR_VIEW_MODEL_ACTION(showPendingFeatureIntroAction, "showPendingFeatureIntro", showPendingFeatureIntro)
#undef ZR_VIEW_MODEL_ACTION

void AppStatusBarController::openCloudUploadsAction() {
    // Without a view model this is false, and the choice is still logged before the method
    // returns.
    const bool configured = m_viewModel && m_viewModel->isCloudConfigured();
    logMenuAction(QStringLiteral("openCloudUploads"),
                  {{QStringLiteral("cloudConfigured"), LogText::flag(configured)}});
    if (!m_viewModel)
        return;
    const bool shown = m_viewModel->toggleCloudUploads();
    logDebug(DiagnosticLogCategory::cloud, QStringLiteral("Cloud uploads window toggled"),
             LogContext{{QStringLiteral("shown"), LogText::flag(shown)}});
    // The toggle tells whether the window is now shown. The application is brought forward only
    // then; closing the window leaves the focus alone.
    if (shown)
        m_viewModel->activateApplication();
}

void AppStatusBarController::openPreferencesAction() {
    logMenuAction(QStringLiteral("openPreferences"));
    logInfo(DiagnosticLogCategory::preferences, QStringLiteral("Preferences window requested"),
            LogContext{{QStringLiteral("tab"), QStringLiteral("current")}});
    // No tab is given, so the window opens at the pane last shown and the navigation state is left
    // untouched.
    presentPreferencesWindow(std::nullopt);
}

void AppStatusBarController::quitAction() {
    logMenuAction(QStringLiteral("quit"));
    // By default this only puts a request to AppTermination, so the process may well go on after
    // the call returns.
    m_deps.terminate();
}
