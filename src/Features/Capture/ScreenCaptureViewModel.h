#pragma once

#include "RecognitionCaptureServices.h"
#include "Services/Capture/AreaSelectionBackdrop.h"
#include "Services/Capture/CaptureOutputNaming.h"
#include "Services/Capture/CaptureTypes.h"
#include "Services/Diagnostics/DiagnosticLogEntry.h"
#include "Services/Shortcuts/ShortcutAction.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class KeyboardShortcutManager;
class PostCaptureActionHandler;
class QWidget;
class SandboxFileAccessManager;
class ScreenCaptureManager;
class ShareableContentLoad;
class TempCaptureManager;
class UserDefaults;

// The one object every capture trigger drives: the global shortcuts (as their delegate), the
// status menu and the URL routes. It asks for the export folder, hides our own windows, lets the
// capture engine take and write the image, and hands saved files to the after-capture pipeline.
// Main thread; lives until the process ends.
class ScreenCaptureViewModel : public QObject, public KeyboardShortcutDelegate {
    Q_OBJECT
    Q_PROPERTY(bool hasPermission READ hasPermission NOTIFY hasPermissionChanged)
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)
    Q_PROPERTY(QUrl saveDirectory READ saveDirectory NOTIFY saveDirectoryChanged)
public:
    struct Dependencies {
        ScreenCaptureManager* captureManager = nullptr;
        KeyboardShortcutManager* shortcutManager = nullptr; // optional: no hot keys without a display
        PostCaptureActionHandler* postCaptureHandler = nullptr;
        SandboxFileAccessManager* fileAccessManager = nullptr;
        TempCaptureManager* tempCaptureManager = nullptr;
        UserDefaults* defaults = nullptr;

        // Each left empty takes the application's own.
        std::function<std::optional<QUrl>(const QString& promptMessage)> ensureExportDirectory;
        std::function<void()> playScreenshotCapture;
        std::function<QCoro::Task<bool>(QString title, QString body)> postNotification;
        std::function<void(const QString& message)> showWarningToast; // bottom centre, 2.5 s
        std::function<QList<QWidget*>()> applicationWindows;          // top-level, in stacking order
        std::function<QPoint()> pointerLocation;                      // root coordinates

        // Windows of features built elsewhere; an empty one is refused as not built.
        std::function<void()> openEmptyAnnotation;
        std::function<void()> openEmptyVideoEditor;
        std::function<bool()> toggleCloudUploads; // true when the window is now shown
        std::function<void()> activateApplication;
        std::function<void()> toggleShortcutList;
        std::function<void()> toggleHistory;
        std::function<void()> startSmartElementCapture;

        // Text capture and cut-out.
        RecognitionCaptureServices recognition;
    };

    // Our own visible normal windows taken off the screen for one capture run, and put back once.
    class HiddenWindowSession {
    public:
        HiddenWindowSession(const QList<QWidget*>& windows, QWidget* keyWindow, QWidget* mainWindow,
                            bool shouldReactivateApp);
        bool didHideWindows() const { return !m_entries.empty(); }
        bool didRestore() const { return m_didRestore; }
        QList<QWidget*> hiddenWindows() const;
        // The window manager's frames of the hidden windows, taken before they were hidden: the
        // frames, title bars and all, unmap after their clients.
        const std::vector<quint32>& frames() const { return m_frames; }
        void setFrames(std::vector<quint32> frames) { m_frames = std::move(frames); }
        void restore();

    private:
        struct Entry {
            QPointer<QWidget> window;
            quintptr windowNumber;
            int orderIndex;
        };
        std::vector<Entry> m_entries;
        std::vector<quint32> m_frames;
        std::optional<quintptr> m_keyWindowNumber;
        std::optional<quintptr> m_mainWindowNumber;
        bool m_shouldReactivateApp = false;
        bool m_didRestore = false;
    };

    explicit ScreenCaptureViewModel(Dependencies deps, QObject* parent = nullptr);
    ~ScreenCaptureViewModel() override;

    bool hasPermission() const { return m_hasPermission; }
    bool isCapturing() const { return m_isCapturing; }
    QUrl saveDirectory() const { return m_saveDirectory; }
    const std::optional<CaptureResult>& lastCaptureResult() const { return m_lastCaptureResult; }
    bool isAreaSelectionActive() const { return m_isAreaSelectionActive; }

    // Permission.
    void requestPermission();
    QCoro::Task<void> updatePermissionState();

    // Every pressed global shortcut.
    void shortcutTriggered(ShortcutAction action) override;
    void toggleRecordingFromShortcut(AreaSelectionInteractionMode initialInteractionMode);
    void togglePauseFromShortcut();
    void togglePenRecordingFromShortcut();
    void restartRecordingFromShortcut();
    void deleteRecordingFromShortcut();

    // Captures without a selection overlay. The first two start their task and return.
    void captureFullscreen();
    void captureActiveWindow();
    void captureRepeatArea();
    // The task bodies, for callers that wait for the outcome.
    QCoro::Task<void> runFullscreenCapture();
    QCoro::Task<void> runActiveWindowCapture();
    QCoro::Task<void> runRepeatAreaCapture();

    // Modes whose selection overlay, editor or recorder this build does not have: each refuses
    // with a log line naming it.
    void captureArea();
    void captureAreaAnnotate();
    void startInlineAreaAnnotateCapture();
    void captureApplication();
    void startAreaCapture(AreaSelectionInteractionMode initialInteractionMode);
    void captureScrolling();
    void captureOCR();
    void captureObjectCutout();
    // Ends a text recognition that is still running as if both sources had found nothing.
    void cancelTextRecognition();
    void captureSmartElement();
    void startRecordingFlow();
    void startApplicationRecordingFlow();
    void startRecordingFlow(AreaSelectionInteractionMode initialInteractionMode);

    // Capture options, read from the settings each time a flow asks.
    ImageFormat resolvedFormat() const;
    bool showsCursorInScreenshots() const;
    bool freezesAreaCapture() const;
    bool includesOwnAppInScreenshots() const;
    bool includesOwnAppInRecordings() const;
    bool shouldHideOwnWindowsForRecordingToolbarFlow() const;
    bool excludesDesktopIcons() const;
    bool excludesDesktopWidgets() const;

    std::shared_ptr<HiddenWindowSession> hideVisibleNormalWindowsIfNeeded(bool shouldHide);
    static double captureScaleFactor(const QImage& image, const QRectF& rect);

    // The display under the pointer, else the primary one, else the first.
    quint32 activeDisplayID() const;

    // Waits after our windows were hidden: until the X server has unmapped them, then one frame.
    double windowHideSettleDelay = 1.0 / 60;

    static void logUnbuiltFeature(const QString& feature);

Q_SIGNALS:
    void hasPermissionChanged(bool hasPermission);
    void isCapturingChanged(bool isCapturing);
    void saveDirectoryChanged(const QUrl& saveDirectory);
    void lastCaptureResultChanged();

private:
    QCoro::Task<void> requestPermissionAndUpdate();
    void setCapturing(bool value);
    void setSaveDirectory(const QUrl& url);
    void setLastCaptureResult(const CaptureResult& result);
    std::optional<QUrl> askForExportDirectory();
    // The frontmost application's name for the file, read off the main thread.
    QCoro::Task<CaptureContext> frontmostContext() const;
    QCoro::Task<void> settleAfterHiding(std::shared_ptr<HiddenWindowSession> session);
    void handleAnnouncedCapture(const QUrl& url);

    // Text capture and cut-out (ScreenCaptureViewModelTextCapture.cpp,
    // ScreenCaptureViewModelObjectCutout.cpp).
    // A selection over the live screen, with our windows out of the way until the flow ends.
    struct LiveSelection {
        bool excludeIcons = false;
        bool excludeWidgets = false;
        bool excludeOwnApplication = false;
        std::shared_ptr<ShareableContentLoad> prefetch;
        std::vector<ImmediateMenuBarPopoverCapture> popoverCaptures;
        std::shared_ptr<HiddenWindowSession> hidden;
        CaptureExclusions exclusions() const { return {excludeIcons, excludeWidgets, excludeOwnApplication}; }
    };
    LiveSelection prepareLiveSelection();
    // Opens the overlay once the hidden windows have settled; `flow` names the flow in the lines
    // logged when the view model is gone before a callback.
    void startLiveSelection(const LiveSelection& selection, DiagnosticLogCategory category,
                            const QString& flow,
                            std::function<void(std::optional<AreaSelectionResult>)> completion);
    struct RecognitionRun;
    struct CutoutRun;
    void completeOCRSelection(std::shared_ptr<RecognitionRun> run, std::optional<AreaSelectionResult> result);
    QCoro::Task<void> runOCRRecognition(std::shared_ptr<RecognitionRun> run, AreaSelectionResult result);
    QCoro::Task<QRCodeDetectionResult> detectQRCodes(QImage image);
    QCoro::Task<std::optional<QString>> recognizeOCRText(QImage image);
    void completeCutoutSelection(std::shared_ptr<CutoutRun> run, std::optional<AreaSelectionResult> result);
    QCoro::Task<void> runObjectCutout(std::shared_ptr<CutoutRun> run, AreaSelectionResult result);
    bool isBackgroundCutoutAutoCropEnabled() const;
    struct CutoutOutput {
        QImage image;
        bool autoCropApplied = false;
    };
    static CutoutOutput resolveObjectCutoutOutputImage(const ForegroundCutoutResult& result,
                                                       bool autoCropEnabled);
    struct CutoutFormat {
        ImageFormat format;
        bool didOverrideFromJPEG = false;
    };
    CutoutFormat resolvedCutoutOutputFormat() const;
    void showCutoutFailureToast(const std::variant<CaptureFailure, ForegroundCutoutError>& error);

    Dependencies m_deps;
    bool m_hasPermission = false;
    bool m_isCapturing = false;
    QUrl m_saveDirectory;
    std::optional<CaptureResult> m_lastCaptureResult;
    bool m_isAreaSelectionActive = false;
    std::optional<QUuid> m_activeAreaSelectionSessionID;
    std::weak_ptr<RecognitionRun> m_activeRecognition;
};
