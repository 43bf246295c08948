#pragma once

#include "Platform/WindowSystem/WindowHiding.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "RecognitionCaptureServices.h"
#include "Services/Capture/AreaSelectionBackdrop.h"
#include "Services/Capture/CaptureExclusions.h"
#include "Services/Capture/CaptureOutputNaming.h"
#include "Services/Capture/CaptureTypes.h"
#include "Services/Capture/FrozenDisplaySnapshot.h"
#include "Services/Capture/SmartElement/SmartElementCapturePerformer.h"
#include "Services/Diagnostics/DiagnosticLogEntry.h"
#include "Services/Shortcuts/ShortcutAction.h"
#include "UnattendedCaptureQueue.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class AreaSelectionController;
class FrozenAreaCaptureSession;
class InlineAreaAnnotateCoordinating;
class KeyboardShortcutManager;
class RecordingCoordinating;
class ScrollingCaptureCoordinating;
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
class ScreenCaptureViewModel : public QObject,
                               public KeyboardShortcutDelegate,
                               public SmartElementRectCapturing {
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

        // The pooled selection overlay; empty takes the shared one (made on first use).
        AreaSelectionController* areaSelectionController = nullptr;
        // Coordinators of features built elsewhere; empty ones are refused as not built.
        InlineAreaAnnotateCoordinating* inlineAreaAnnotateCoordinator = nullptr;
        ScrollingCaptureCoordinating* scrollingCaptureCoordinator = nullptr;
        RecordingCoordinating* recordingCoordinator = nullptr;
        std::function<void(bool)> setProcessing;                    // the status item's indicator
        std::function<void(const QString& message)> showErrorToast; // bottom centre, 2.5 s
        std::function<void()> playCaptureFailed;

        // Text capture and cut-out.
        RecognitionCaptureServices recognition;
    };

    // Our own visible normal windows taken off the screen for one capture run, and put back once.
    // Runs overlap (a capture still saving when the next one starts): a later run's hold takes the
    // windows an earlier one still holds too, so the owner's nesting keeps them off the screen until
    // the last run is done with it, and that run shows them back.
    class HiddenWindowSession {
    public:
        // `tookOff`: how many of the hold's windows this run took off the screen itself (those
        // after them an earlier run holds); `keyWindow` gets the focus back where the application
        // was active.
        HiddenWindowSession(WindowHiding::Hold hold, qsizetype tookOff, QWidget* keyWindow,
                            bool shouldReactivateApp);
        // Whether this run took windows off the screen itself (not only held an earlier run's).
        bool didHideWindows() const { return m_tookOff > 0; }
        bool didRestore() const { return m_didRestore; }
        QList<QWidget*> hiddenWindows() const { return m_hold.windows(); }
        QWidget* keyWindow() const { return m_keyWindow; }
        bool shouldReactivateApp() const { return m_shouldReactivateApp; }
        // Returns once the screen no longer shows the hidden windows where a capture reads it
        // (`area` in device pixels; empty: everywhere). Only the first call waits.
        bool waitUntilUncovered(const QRect& area = {});
        void restore();

    private:
        WindowHiding::Hold m_hold;
        qsizetype m_tookOff = 0;
        QPointer<QWidget> m_keyWindow;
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

    // The in-place overlay lives above this library: the application hands it in at start.
    void setInlineAreaAnnotateCoordinator(InlineAreaAnnotateCoordinating* coordinator) {
        m_deps.inlineAreaAnnotateCoordinator = coordinator;
    }
    // So does the scrolling-capture session.
    void setScrollingCaptureCoordinator(ScrollingCaptureCoordinating* coordinator) {
        m_deps.scrollingCaptureCoordinator = coordinator;
    }
    // The recording session lives above this library too.
    void setRecordingCoordinator(RecordingCoordinating* coordinator) {
        m_deps.recordingCoordinator = coordinator;
    }
    RecordingCoordinating* recordingCoordinator() const { return m_deps.recordingCoordinator; }
    // The status item's processing indicator, shown while an element capture runs.
    void setProcessingIndicator(std::function<void(bool)> indicator) {
        m_deps.setProcessing = std::move(indicator);
    }
    // The cheat sheet lives above this layer: the application hands its toggle down.
    void setShortcutListToggle(std::function<void()> toggle) {
        m_deps.toggleShortcutList = std::move(toggle);
    }
    // So does the history panel.
    void setHistoryToggle(std::function<void()> toggle) { m_deps.toggleHistory = std::move(toggle); }
    // And the annotation and video editors, for their shortcuts.
    void setEmptyAnnotationOpener(std::function<void()> open) {
        m_deps.openEmptyAnnotation = std::move(open);
    }
    void setEmptyVideoEditorOpener(std::function<void()> open) {
        m_deps.openEmptyVideoEditor = std::move(open);
    }
    // And the upload-history window; the toggle answers whether it is now shown.
    void setCloudUploadsToggle(std::function<bool()> toggle) {
        m_deps.toggleCloudUploads = std::move(toggle);
    }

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

    // Selection-based captures. Without their coordinator the in-place annotation, scrolling and
    // recording roads refuse with a log line naming them, as do text capture and cut-out.
    void captureArea();
    void captureAreaAnnotate();
    void startInlineAreaAnnotateCapture();
    QCoro::Task<CaptureExpected<std::pair<std::shared_ptr<FrozenAreaCaptureSession>, QString>>>
    prepareInlineAreaAnnotateFrozenSession(bool showCursor, bool excludeDesktopIcons,
                                           bool excludeDesktopWidgets, bool excludeOwnApplication,
                                           std::shared_ptr<ShareableContentLoad> prefetchedContentTask);
    void captureApplication();
    void startAreaCapture(AreaSelectionInteractionMode initialInteractionMode);
    void captureScrolling();
    void captureScrolling(QRectF selectedScreenRect);
    void captureOCR();
    void captureObjectCutout();
    // Ends a text recognition that is still running as if both sources had found nothing.
    void cancelTextRecognition();
    void captureSmartElement();
    // The element the smart-element mode committed, captured from the live screen.
    QCoro::Task<void> captureSmartElement(QRectF rect) override;
    void startRecordingFlow();
    void startApplicationRecordingFlow();
    void startRecordingFlow(AreaSelectionInteractionMode initialInteractionMode);
    void startRecordingFlow(QRectF selectedScreenRect);

    // The mouse-up stills of a live selection: one per display, or none at all.
    using SnapshotProvider = std::function<std::optional<FrozenDisplaySnapshot>(
        quint32 displayID, bool showCursor, bool excludeDesktopIcons, bool excludeDesktopWidgets)>;
    static std::vector<FrozenDisplaySnapshot>
    gatherLiveMouseUpSnapshots(const QList<quint32>& displayIDs, bool showCursor, bool excludeDesktopIcons,
                               bool excludeDesktopWidgets, const SnapshotProvider& snapshotProvider);

    // Capture options, read from the settings each time a flow asks.
    ImageFormat resolvedFormat() const;
    bool showsCursorInScreenshots() const;
    bool freezesAreaCapture() const;
    bool includesOwnAppInScreenshots() const;
    bool includesOwnAppInRecordings() const;
    bool shouldHideOwnWindowsForRecordingToolbarFlow() const;
    bool excludesDesktopIcons() const;
    bool excludesDesktopWidgets() const;

    // `still`: for one picture, not a capture that lasts (a recording, a scrolling capture).
    std::shared_ptr<HiddenWindowSession> hideVisibleNormalWindowsIfNeeded(bool shouldHide, bool still = true);
    static double captureScaleFactor(const QImage& image, const QRectF& rect);

    // The display under the pointer, else the primary one, else the first.
    quint32 activeDisplayID() const;

    // Waits after our windows were hidden: until the X server has unmapped them, then one frame.
    double windowHideSettleDelay = 1.0 / 60;
    double frozenSnapshotWindowHideSettleDelay = 1.0 / 60;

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
    // Every failure but a cancellation is told: a toast with its text, the failure sound, a log line.
    void tellIfFailed(const CaptureResult& result);
    // Publishes a failure that happened before any file existed, and tells it.
    void failCapture(const CaptureError& error);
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
    void completeOCRSelection(const std::shared_ptr<RecognitionRun>& run,
                              std::optional<AreaSelectionResult> result);
    QCoro::Task<void> runOCRRecognition(std::shared_ptr<RecognitionRun> run, AreaSelectionResult result);
    SelectionImageRequest selectionImageRequest(const LiveSelection& live,
                                                const AreaSelectionResult& result) const;
    QCoro::Task<QRCodeDetectionResult> detectQRCodes(QImage image);
    // The text, none when the image holds none, or the error a person must hear instead.
    QCoro::Task<std::expected<std::optional<QString>, QString>> recognizeOCRText(QImage image);
    void completeCutoutSelection(const std::shared_ptr<CutoutRun>& run,
                                 std::optional<AreaSelectionResult> result);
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
    UnattendedCaptureQueue m_unattendedQueue;
    bool m_hasPermission = false;
    bool m_isCapturing = false;
    QUrl m_saveDirectory;
    std::optional<CaptureResult> m_lastCaptureResult;
    bool m_isAreaSelectionActive = false;
    std::optional<QUuid> m_activeAreaSelectionSessionID;
    std::weak_ptr<RecognitionRun> m_activeRecognition;
    // Per display: the token of the on-demand freeze in flight. A token, since a task of an
    // ended session must not remove the entry of the next session's task for the same display.
    QHash<quint32, quint64> m_lazyAreaSnapshotTasks;
    quint64 m_nextLazyTaskToken = 0;
    QSet<quint32> m_lazyAreaSnapshotFailedDisplayIDs;
    std::weak_ptr<HiddenWindowSession> m_latestHiddenSession;

    // What one selection-based run carries from its start to its end.
    struct AreaLaunch {
        QUrl saveDirectory;
        std::shared_ptr<ShareableContentLoad> prefetchedContentTask;
        bool showCursor = false;
        bool excludeDesktopIcons = false;
        bool excludeDesktopWidgets = false;
        bool excludeOwnApplication = true;
        AreaSelectionInteractionMode initialInteractionMode = AreaSelectionInteractionMode::manualRegion;
        std::shared_ptr<HiddenWindowSession> hiddenWindowSession;
        CaptureContext context;
        quint32 activeDisplayID = 0;
        std::vector<ImmediateMenuBarPopoverCapture> immediateMenuBarPopoverCaptures;
        // The frontmost application's name, read off the main thread from the start on.
        QFuture<CaptureContext> pendingContext;
        CaptureExclusions exclusions() const;
    };

    AreaSelectionController& areaSelection();
    QString repeatAreaHint() const;
    QFuture<CaptureContext> startFrontmostContext() const;
    QCoro::Task<CaptureContext> contextOfWindow(const WindowCaptureTarget& target) const;
    static QCoro::Task<void> yieldToEventLoop();
    QCoro::Task<void> runInlineAreaAnnotate(AreaLaunch launch);
    void finishInlineAreaAnnotate(const CaptureResult& result,
                                  const std::shared_ptr<HiddenWindowSession>& hidden);
    QCoro::Task<void> runFrozenAreaStart(AreaLaunch launch);
    void startFrozenAreaSelection(const std::shared_ptr<FrozenAreaCaptureSession>& frozenSession,
                                  const AreaLaunch& launch);
    void completeFrozenAreaSelection(std::optional<AreaSelectionResult> result,
                                     std::shared_ptr<FrozenAreaCaptureSession> frozenSession,
                                     AreaLaunch launch);
    QCoro::Task<void> captureFrozenAreaSelection(AreaSelectionResult result,
                                                 std::shared_ptr<FrozenAreaCaptureSession> frozenSession,
                                                 AreaLaunch launch);
    void finishAreaCapture(const CaptureResult& result,
                           const std::shared_ptr<FrozenAreaCaptureSession>& session,
                           const AreaLaunch& launch);
    QCoro::Task<std::expected<void, CaptureFailure>>
    ensureFrozenSnapshots(QSet<quint32> displayIDs, std::shared_ptr<FrozenAreaCaptureSession> frozenSession,
                          AreaLaunch launch);
    void prepareLazyFrozenDisplay(quint32 displayID, QUuid sessionID,
                                  const std::shared_ptr<FrozenAreaCaptureSession>& frozenSession,
                                  const AreaLaunch& launch);
    QCoro::Task<void> runLazyFrozenDisplay(quint32 displayID, quint64 token, QUuid sessionID,
                                           std::shared_ptr<FrozenAreaCaptureSession> frozenSession,
                                           AreaLaunch launch, qint64 startedAtMs);
    void applyLazyFrozenSnapshot(const FrozenDisplaySnapshot& snapshot, const QString& mode,
                                 quint32 displayID, qint64 startedAtMs, QUuid sessionID,
                                 const std::shared_ptr<FrozenAreaCaptureSession>& frozenSession);
    void cancelLazyAreaSnapshotTasks(bool clearFailures);
    void finishLazyTask(quint32 displayID, quint64 token);
    void refreshFrozenDisplaysAfterTransition(QUuid sessionID,
                                              const std::shared_ptr<FrozenAreaCaptureSession>& frozenSession,
                                              const AreaLaunch& launch);
    QCoro::Task<void> runTransitionRefreeze(quint32 displayID, QUuid sessionID,
                                            std::shared_ptr<FrozenAreaCaptureSession> frozenSession,
                                            AreaLaunch launch);
    // The whole current image of one display, taken off the main thread with its overlay away.
    QCoro::Task<std::optional<FrozenDisplaySnapshot>> directDisplayGrab(quint32 displayID);
    void startLiveAreaSelection(const AreaLaunch& launch);
    void completeLiveAreaSelection(std::optional<AreaSelectionResult> result, AreaLaunch launch);
    QCoro::Task<void> captureLiveAreaSelection(AreaSelectionResult result, AreaLaunch launch);
    QCoro::Task<std::vector<FrozenDisplaySnapshot>>
    captureLiveMouseUpSnapshots(AreaSelectionResult selection, bool showCursor, bool excludeDesktopIcons,
                                bool excludeDesktopWidgets,
                                std::shared_ptr<ShareableContentLoad> prefetchedContentTask);
    // The selection's pixels without saving: a popover still, the mouse-up stills or the screen anew.
    QCoro::Task<CaptureExpected<std::optional<CapturedSelectionImage>>>
    captureLiveSelectionImage(SelectionImageRequest request);
    QCoro::Task<CaptureResult> captureLiveRectFromSnapshots(AreaSelectionResult selection,
                                                            std::vector<FrozenDisplaySnapshot> snapshots,
                                                            QUrl saveDirectory, AreaLaunch launch);
    // Scrolling and recording hand-offs.
    bool canBeginScrollingCapture();
    std::shared_ptr<ShareableContentLoad> prefetchScrollingCaptureContent();
    void beginScrollingCaptureSession(QRectF rect,
                                      std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
                                      const std::shared_ptr<HiddenWindowSession>& hiddenWindowSession);
    void afterSettleDelay(const std::shared_ptr<HiddenWindowSession>& hidden, double delay,
                          std::function<void()> step);
};
