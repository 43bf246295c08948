/*
 * Builds one recorder and one coordinator on the first call and hands that coordinator to the view
 * model on every call. The recorder gets the capture backend, audio and pointer monitor; the
 * coordinator gets the recorder plus alerts, device lists, toasts and result actions as lambdas,
 * many of which look up their shared service when they run. Control comes back through signals:
 * recorder changes go to the status bar, session activity to the shortcuts. A termination step
 * stops a running recording at quit and finishes once the recorder is idle.
 */
#include "RecordingWiring.h"

#include "VideoEditorWiring.h"

#include "App/AppTeardown.h"

#include "AppStatusBarController.h"
#include "Features/Capture/CaptureServices.h"
#include "Features/Capture/ScreenCaptureViewModel.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/Recording/Camera/RecordingCameraDeviceProvider.h"
#include "Features/Recording/Managers/RecordingCoordinator.h"
#include "Features/Recording/Overlays/KeystrokeMonitorService.h"
#include "LinuxPlatform.h"
#include "Platform/Audio/AudioCapture.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/PointerMotionMonitor.h"
#include "Platform/ScreenCapture/ScreenCaptureBackend.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Capture/AreaSelectionController.h"
#include "Services/Capture/CaptureDownloadService.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "Services/Capture/Recording/RecordingMetadataStore.h"
#include "Services/Capture/Recording/RecordingMicrophoneDevices.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Shared/Components/SheetMessageBox.h"
#include "Shared/Services/SoundManager.h"
#include <QSystemTrayIcon>

#include <QMessageBox>
#include <QPushButton>

namespace RecordingWiring {

namespace {

// Long enough for the writer to finish a long movie on a busy machine.
constexpr int recordingStopTimeoutMs = 15000;

// Reports the answer through a callback instead of a return value, as an index into alert.buttons.
// The buttons are added in the order of the titles and the vector keeps that order, which is what
// gives the index its meaning.
void showAlert(const RecordingCoordinator::Alert& alert, const std::function<void(int)>& answered) {
    auto* box = new QMessageBox(QMessageBox::Warning, alert.title, alert.text);
    std::vector<QAbstractButton*> buttons;
    for (const QString& title : alert.buttons)
        buttons.push_back(
            box->addButton(title, buttons.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!buttons.empty())
        box->setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    WindowSystem::setWindowLevel(box, WindowSystem::WindowLevel::aboveOverlays,
                                 WindowSystem::WindowFocus::accepts);
    box->setWindowModality(Qt::ApplicationModal);
    // Both captures are copies, so the callback does not depend on this function's locals still
    // existing when the click comes.
    SheetMessageBox::open(box, nullptr, [buttons, answered](QAbstractButton* clicked) {
        const auto found = std::ranges::find(buttons, clicked);
        // With two buttons, a click on the second gives 1. A button that is not in the list gives
        // -1, so the receiver must accept a negative index.
        answered(found == buttons.end() ? -1 : int(found - buttons.begin()));
    });
}

// A device menu lists connected devices only; a stored device that is unplugged keeps its choice.
template <typename Device>
std::vector<QuorRecordPanelView::DeviceRow> connectedRows(const std::vector<Device>& devices) {
    // Keeps the order of the given list. Of three devices with the second unavailable, the first
    // and third remain; with none connected the result is empty.
    std::vector<QuorRecordPanelView::DeviceRow> rows;
    for (const Device& d : devices)
        if (!d.isUnavailable)
            rows.push_back({d.id, d.displayName()});
    return rows;
}

std::vector<QuorRecordPanelView::DeviceRow> microphoneRows(const QString& selected) {
    return connectedRows(
        RecordingMicrophoneDeviceProvider::availableDevices(AudioCapture::shared(), selected));
}

std::vector<QuorRecordPanelView::DeviceRow> cameraRows(const QString& selected) {
    return connectedRows(RecordingCameraDeviceProvider::availableDevices(CameraSystem::shared(), selected));
}

// The lambdas here capture nothing and reach their services through accessors when called, so the
// returned struct can be moved into the coordinator's dependencies without tying it to a caller's
// object.
RecordingResultController::Services resultServices() {
    RecordingResultController::Services s;
    s.runPostCaptureActions = [](QUrl url) {
        return CaptureServices::postCaptureActionHandler().handleVideoCapture(std::move(url), true);
    };
    s.oweRow = [](const QUrl& file) {
        CaptureServices::postCaptureActionHandler().oweRows(CaptureType::recording, {file});
    };
    s.forgetRow = [](const QUrl& file) { CaptureServices::postCaptureActionHandler().forgetOwedRow(file); };
    s.downloadDestination = [](QString base, QString extension, QStringList types) {
        return CaptureDownloadService::shared().destinationURL(std::move(base), std::move(extension),
                                                               std::move(types), UserDefaults::standard());
    };
    s.copyToClipboard = [](const QUrl& url) { ClipboardHelper::shared().copyMediaFile(url); };
    s.openEditor = [](const QUrl& url) { VideoEditorWiring::manager().openEditor(url); };
    s.deleteMetadata = [](const QUrl& url) { (void)RecordingMetadataStore::deleteMetadata(url); };
    s.showErrorToast = [](const QString& message) {
        AppToastManager::shared().show(message, AppToastStyle::error, AppToastPosition::bottomCenter,
                                       AppToastManager::errorSeconds, AppToastVariant::regular,
                                       AppToastIconMode::symbol);
    };
    s.windowEnvironment = [] {
        RecordingResultWindow::Environment e;
        e.scheme = ThemeManager::shared().systemAppearance();
        e.composited = WindowSystem::hasCompositingManager();
        return e;
    };
    return s;
}

} // namespace

// Needs a live application object, since qApp becomes the parent of the recorder and the
// coordinator. The first call fixes the platform: on a later call only the view model argument has
// an effect.
RecordingCoordinator& install(ScreenCaptureViewModel& viewModel, LinuxPlatform& platform) {
    // The lambda runs once, as the initialiser of a function static, so the quit step and the
    // signal connections are made once too. Capturing by reference works because it finishes
    // inside install(); the callbacks it stores capture pointers by value.
    static RecordingCoordinator* coordinator = [&] {
        ScreenRecordingManager::Dependencies rd;
        rd.backend = &ScreenCaptureBackend::shared();
        rd.audio = &AudioCapture::shared();
        rd.tempCaptures = &CaptureServices::tempCaptureManager();
        // A temporary recording moved to its saved copy or deleted takes its metadata along, and
        // so does a saved one deleted from its card.
        static RecordingMetadataStoreAccess metadataAccess;
        // Both managers receive the address of the same object, which is static so that the
        // pointers stay valid after this initialiser returns.
        CaptureServices::tempCaptureManager().setRecordingMetadata(&metadataAccess);
        QuickAccessManager::shared().setRecordingMetadata(&metadataAccess);
        rd.defaults = &UserDefaults::standard();
        PointerMotionMonitor* pointer = platform.recordingPointerMonitor();
        rd.installPointerMonitor =
            [pointer](std::function<void()> onMotion) -> RecordingMouseTracker::MonitorToken {
            if (!pointer->start(std::move(onMotion)))
                return nullptr;
            // Null above means the monitor did not start, so success needs a pointer that is not
            // null. The zero inside is not read here: removal stops the one monitor whatever token
            // it is given.
            return std::make_shared<int>(0);
        };
        rd.removePointerMonitor = [pointer](const RecordingMouseTracker::MonitorToken&) { pointer->stop(); };
        auto* recorder = new ScreenRecordingManager(std::move(rd), qApp);

        RecordingCoordinator::Dependencies d;
        d.recorder = recorder;
        d.defaults = &UserDefaults::standard();
        d.tempCaptures = &CaptureServices::tempCaptureManager();
        d.areaSelection = &AreaSelectionController::shared();
        d.captureManager = &ScreenCaptureManager::shared();
        d.backend = &ScreenCaptureBackend::shared();
        d.ensureExportDirectory = [](const QString& prompt) {
            return SandboxFileAccessManager::shared().ensureExportDirectoryForOperation(prompt);
        };
        d.playSound = [](const QString& name) { SoundManager::shared().play(name); };
        d.showToast = [](const QString& message, AppToastStyle style, double seconds) {
            AppToastManager::shared().show(message, style, AppToastPosition::bottomCenter, seconds,
                                           AppToastVariant::regular, AppToastIconMode::symbol);
        };
        d.showAlert = showAlert;
        d.systemKeys = platform.recordingKeyMonitor();
        d.desktopInput = platform.desktopInput();
        // Looks at the focused window anew on each call. One matching class is enough, and an
        // empty list gives false.
        d.isPasswordPromptFocused = [] {
            const QStringList classes = WindowSystem::focusedWindowClasses();
            return std::any_of(classes.begin(), classes.end(),
                               KeystrokeMonitorService::isPasswordPromptClass);
        };
        d.hasCompositingManager = [] { return WindowSystem::hasCompositingManager(); };
        d.microphones = microphoneRows;
        d.cameras = cameraRows;
        d.colorScheme = [] { return ThemeManager::shared().systemAppearance(); };
        d.setStatusItemIsStopControl = [](bool on) {
            AppStatusBarController::shared().setRecordingBarHiddenForRoom(on);
        };
        // No tray host (a bare window manager), or the icon turned off: nothing there to click.
        d.hasTrayIcon = [] {
            return QSystemTrayIcon::isSystemTrayAvailable() &&
                   AppStatusBarController::shared().isMenuBarIconVisible();
        };
        // Gives an empty text when no recording shortcut is set.
        d.stopShortcutText = [] {
            const auto keys = KeyboardShortcutManager::shared().shortcut(GlobalShortcutKind::recording);
            return keys ? keys->displayString(ModifierDomain::systemWide) : QString();
        };
        d.resultServices = resultServices();
        auto* c = new RecordingCoordinator(std::move(d), qApp);
        AppTeardown::deleteAtExit(c);

        // A quit stops a recording and lets its movie be written out first.
        AppTermination::shared().addStep(
            QStringLiteral("recording"),
            [c, recorder](const AppTermination::Done& done) {
                // The start flag is checked beside the state, so a recording that is still
                // starting while the recorder reads idle also takes the stopping path below.
                if (recorder->state() == RecordingState::idle && !c->isStartingRecording()) {
                    done();
                    return;
                }
                // The slot has to disconnect itself, but its handle exists only once connect() has
                // returned. Through the shared pointer the slot sees the value assigned
                // afterwards, and the handle lives as long as the slot needs it.
                auto connection = std::make_shared<QMetaObject::Connection>();
                *connection = QObject::connect(recorder, &ScreenRecordingManager::stateChanged, qApp,
                                               [connection, done](RecordingState state) {
                                                   if (state != RecordingState::idle)
                                                       return;
                                                   QObject::disconnect(*connection);
                                                   done();
                                               });
                logInfo(DiagnosticLogCategory::recording, QStringLiteral("Recording stopped for quit"),
                        LogContext{{QStringLiteral("recorderState"), recordingStateName(recorder->state())}});
                // The slot is connected before this call, so a change to idle made during the stop
                // is not missed.
                c->stopFromStatusItem();
                // Stopping a start that never left idle may bring no state change, and the slot
                // would wait for a signal that does not come. The state is therefore looked at
                // again after the stop.
                if (recorder->state() == RecordingState::idle && !c->isStartingRecording()) {
                    QObject::disconnect(*connection);
                    done();
                }
            },
            recordingStopTimeoutMs);
        QObject::connect(c, &RecordingCoordinator::activeChanged, qApp, [](bool active) {
            KeyboardShortcutManager::shared().recordingSessionActivityChanged(active);
        });
        // The status bar is only told that something changed; neither the new state nor the
        // seconds are passed to it here.
        QObject::connect(recorder, &ScreenRecordingManager::stateChanged, qApp,
                         [] { AppStatusBarController::shared().recorderStateDidChange(); });
        QObject::connect(recorder, &ScreenRecordingManager::elapsedSecondsChanged, qApp,
                         [] { AppStatusBarController::shared().recorderElapsedDidChange(); });
        return c;
    }();
    viewModel.setRecordingCoordinator(coordinator);
    return *coordinator;
}

} // namespace RecordingWiring
