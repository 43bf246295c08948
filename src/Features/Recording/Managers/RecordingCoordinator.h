#pragma once

#include "Features/Capture/RecordingCoordinating.h"
#include "Features/Recording/Components/QuorRecordPanelView.h"
#include "Features/Recording/Components/RecordingCountdownWindow.h"
#include "Features/Recording/Components/RecordingRegionOverlayDelegate.h"
#include "Features/Recording/Components/RecordingRegionOverlayWindow.h"
#include "Features/Recording/Components/RecordingToolbarWindow.h"
#include "Features/Recording/Models/RecordingOutputMode.h"
#include "RecordingCoordinatorOverlays.h"
#include "RecordingResultController.h"
#include "Services/Capture/AreaSelectionBackdrop.h"
#include "Services/Capture/Recording/ScreenRecordingManager.h"
#include "Services/Diagnostics/AppToastManager.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AreaSelectionController;
class DesktopInputObserver;
class KeyEventMonitor;
class ScreenCaptureBackend;
class ScreenCaptureManager;
class TempCaptureManager;
class UserDefaults;
struct AreaSelectionResult;
struct KeyEvent;

// Runs one screen recording from the selected area to the finished movie: the region overlays and
// the record panel, the countdown while the recorder prepares, the recording bar, and every way
// out (stop, cancel, restart, delete, the length limit, an interruption). Owns every window of a
// session and closes them all in one clean-up. Main thread.
class RecordingCoordinator : public QObject,
                             public RecordingCoordinating,
                             public RecordingRegionOverlayDelegate {
    Q_OBJECT
public:
    struct Alert {
        QString title;
        QString text;
        QStringList buttons; // the first is the default
    };
    struct Dependencies {
        ScreenRecordingManager* recorder = nullptr;
        UserDefaults* defaults = nullptr;
        TempCaptureManager* tempCaptures = nullptr;
        AreaSelectionController* areaSelection =
            nullptr; // re-selection; absent: a mode switch ends the session
        ScreenCaptureManager* captureManager = nullptr; // the window list for re-selection
        ScreenCaptureBackend* backend = nullptr;        // the naming context
        std::function<std::optional<QUrl>(const QString& promptMessage)> ensureExportDirectory;
        std::function<void(const QString& name)> playSound;
        std::function<void(const QString& message, AppToastStyle style, double seconds)> showToast;
        // A warning; `answered` gets the index of the button chosen, -1 when dismissed.
        std::function<void(const Alert& alert, std::function<void(int)> answered)> showAlert;
        KeyEventMonitor* systemKeys = nullptr; // keys typed in other applications before recording
        std::function<bool()> hasCompositingManager;
        // Whether a stopped movie can be played; the default asks the movie module.
        std::function<QCoro::Task<bool>(QUrl)> isPlayableRecording;
        RecordingCountdownWindow::Sleep countdownSleep;
        QuorRecordPanelView::DeviceList microphones;
        QuorRecordPanelView::DeviceList cameras;
        // The webcam bubble's cameras; absent: the system's.
        class CameraSystem* cameraSystem = nullptr;
        std::function<ColorScheme()> colorScheme;
        // Where the tray icon takes the bar's place; told when the bar goes away or comes back.
        std::function<void(bool)> setStatusItemIsStopControl;
        // Whether a tray shows our icon; absent: it does. Without one the bar stays on screen.
        std::function<bool()> hasTrayIcon;
        // The keys of the shortcut that stops a recording, as the user reads them; empty: none.
        std::function<QString()> stopShortcutText;
        // The desktop's pointer and keys, for the click highlights and keystroke badges.
        DesktopInputObserver* desktopInput = nullptr;
        // Whether a password prompt has the focus: its keys never show.
        std::function<bool()> isPasswordPromptFocused;
        // The result panel's collaborators; absent: no panel, the movie stays where it was saved.
        std::optional<RecordingResultController::Services> resultServices;
    };

    explicit RecordingCoordinator(Dependencies deps, QObject* parent = nullptr);
    ~RecordingCoordinator() override;

    // RecordingCoordinating
    bool isActive() const override { return m_isActive; }
    RecordingResultController* resultController() const { return m_result.get(); }
    std::optional<QRectF> loadLastAreaRect() const override;
    void showToolbar(QRectF rect, RecordingCaptureMode captureMode,
                     std::optional<WindowCaptureTarget> windowTarget,
                     std::function<void()> onSessionEnded) override;
    void stopFromStatusItem() override;
    void togglePenFromShortcut() override;
    void restartFromShortcut() override;
    void deleteFromShortcut() override;
    RecordingState recorderState() const override;
    int elapsedSeconds() const override;
    void togglePause() override;
    void addRuntimeExcludedWindow(quint32 windowID) override;
    void removeRuntimeExcludedWindow(quint32 windowID) override;

    void cancel();

    // RecordingRegionOverlayDelegate
    void overlayDidMoveRegion(RecordingRegionOverlayWindow* overlay, const QRectF& rect) override;
    void overlayDidFinishMoving(RecordingRegionOverlayWindow* overlay) override;
    void overlayDidReselect(RecordingRegionOverlayWindow* overlay, const QRectF& rect) override;
    void overlayDidResizeRegion(RecordingRegionOverlayWindow* overlay, const QRectF& rect) override;
    void overlayDidFinishResizing(RecordingRegionOverlayWindow* overlay) override;
    void overlayDidRequestCancel(RecordingRegionOverlayWindow* overlay) override;

    // What a session shows, for the tests and the status item.
    RecordingToolbarWindow* toolbarWindow() const { return m_toolbar.data(); }
    const std::vector<QPointer<RecordingRegionOverlayWindow>>& regionOverlayWindows() const {
        return m_overlays;
    }
    RecordingCountdownWindow* countdownWindow() const { return m_countdown.data(); }
    std::optional<QRectF> selectedRect() const { return m_selectedRect; }
    std::optional<WindowCaptureTarget> selectedWindowTarget() const { return m_windowTarget; }
    bool isStartingRecording() const { return m_isStartingRecording; }
    const RecordingCoordinatorOverlays& recordedOverlays() const { return *m_recordedOverlays; }
    ScreenRecordingManager& recorder() const { return *m_deps.recorder; }

    // The options of a start, read when recording is asked for.
    struct StartOptions {
        RecordingOutputMode outputMode = RecordingOutputMode::video;
        VideoFormat videoFormat = VideoFormat::mp4;
        VideoQuality quality = VideoQuality::high;
        int fps = 30;
        bool captureSystemAudio = true;
        bool captureMicrophone = false;
        QString microphoneDeviceID;
        bool captureCamera = false;
        QString cameraDeviceID;
        bool showCursor = true;
        bool highlightClicks = false;
        bool highlightCursor = false;
        bool showKeystrokes = false;
    };
    static StartOptions startOptions(const class RecordingToolbarState& state, const UserDefaults& defaults);
    static std::optional<QString> interruptionMessage(RecordingInterruption interruption);

Q_SIGNALS:
    void activeChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The mode's name in the log.
    static QString modeText(RecordingCaptureMode mode);
    void setActive(bool active);
    void presentToolbar(const QRectF& rect, RecordingCaptureMode mode,
                        std::optional<WindowCaptureTarget> target);
    void showRegionOverlay(const QRectF& rect, bool interactionEnabled);
    std::pair<bool, std::vector<quint32>> recordingCaptureExclusionConfiguration() const;
    void updateOverlayHighlightsOnly(const QRectF& rect);
    void finalizeDragOrResize();
    void updateSelectedRect(const QRectF& rect);
    void toggleApplicationCaptureMode();
    void restartSelection(RecordingCaptureMode mode);
    void handleSelectionResult(const std::optional<AreaSelectionResult>& result,
                               const QString& cancellationLog);
    void closePreRecordUI();
    void restorePreRecordUI();
    void setupEscapeMonitors();
    void removeEscapeMonitors();
    bool handlePreRecordKeyEvent(const KeyEvent& event);
    bool isPreRecordKeyEvent(const KeyEvent& event) const;
    bool isApplicationToggleEvent(const KeyEvent& event) const;
    void dimPreferenceDidChange();
    void startRecording(const QString& source);
    bool beginRecordingStartAttempt(const QString& source);
    void finishRecordingStartAttempt();
    QCoro::Task<void> runStart(QRectF rect, StartOptions options, QUrl saveDirectory);
    std::expected<void, RecordingError> prepareRecorder(const QRectF& rect, const StartOptions& options,
                                                        const QUrl& saveDirectory,
                                                        const CaptureContext& context);
    void didStartRecording(const QRectF& rect, const StartOptions& options);
    QCoro::Task<void> handleStartFailure(RecordingError error);
    // The error's alert; `answered` gets whether the recording starts again (without the
    // microphone).
    void showErrorAlert(const RecordingError& error, const std::function<void(bool)>& answered);
    void startRecordingWithoutMicrophone();
    void saveLastAreaRect(const QRectF& rect);

    void stopRecording();
    void closeResult();
    void dropResultLater();
    QCoro::Task<void> runStop(RecordingOutputMode outputMode,
                              std::optional<RecordingInterruption> interruption);
    void restartRecording();
    void deleteRecording();
    void handleInterruption(RecordingInterruption interruption);
    void stopObservingRecording();
    void cleanup();
    void toast(const QString& message, AppToastStyle style, double seconds);
    QString stopShortcutText() const;
    void play(const QString& name);

    Dependencies m_deps;
    bool m_isActive = false;
    QPointer<RecordingToolbarWindow> m_toolbar;
    std::vector<QPointer<RecordingRegionOverlayWindow>> m_overlays;
    QPointer<RecordingCountdownWindow> m_countdown;
    std::optional<QRectF> m_selectedRect;
    std::unique_ptr<RecordingResultController> m_result;
    std::unique_ptr<RecordingCoordinatorOverlays> m_recordedOverlays;
    std::optional<WindowCaptureTarget> m_windowTarget;
    bool m_isStartingRecording = false;
    bool m_isStartCancelled = false;
    RecordingOutputMode m_outputMode = RecordingOutputMode::video;
    QMetaObject::Connection m_limitConnection;
    std::optional<RecordingInterruption> m_pendingInterruption;
    bool m_localKeyMonitor = false;
    bool m_systemKeyMonitor = false;
    QElapsedTimer m_lastLocalKey; // when the local monitor last saw a key of ours
    std::function<void()> m_onSessionEnded;
    bool m_didToastHiddenBar = false;
    quint64 m_sessionCounter = 0;
    quint64 m_startAttempt = 0;
};
