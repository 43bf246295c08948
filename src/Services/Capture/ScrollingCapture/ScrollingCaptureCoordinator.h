#pragma once

#include "Platform/Appearance/ColorScheme.h"
#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/WindowSystem/WindowHiding.h"
#include "ScrollingCaptureAutoScrollController.h"
#include "ScrollingCaptureCommitScheduler.h"
#include "ScrollingCaptureEndRule.h"
#include "ScrollingCaptureFrameRing.h"
#include "ScrollingCaptureInput.h"
#include "ScrollingCaptureSessionMetrics.h"
#include "ScrollingCaptureSessionModel.h"
#include "ScrollingCaptureStitcher.h"
#include "Services/Capture/CaptureTypes.h"
#include "Services/Capture/ScreenCaptureManager.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class KeyEventMonitor;
class PointerControl;
class SyntheticScrollPoster;
class ScreenCaptureBackend;
class ShareableContentLoad;
class ScrollingCaptureChromePanel;
class ScrollingCaptureFrameSource;
class ScrollingCapturePreviewWindow;
class UserDefaults;
class QTimer;

enum class ScrollingCaptureCompletionAction { copyToClipboard, download, edit };

// Runs scrolling-capture sessions, one at a time, on the main thread: the region's border and
// chrome, the live frames, the commits that grow the tall image on the processing queue, and
// the result actions. Geometry is global y-up points.
class ScrollingCaptureCoordinator : public QObject {
    Q_OBJECT
public:
    struct Display {
        QRectF frame;
        QRectF visibleFrame;
        double scaleFactor = 1;
    };
    struct Dependencies {
        // Capture. `backend` runs the live stream; without one every commit takes a still.
        std::function<QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>>(
            QRectF, CaptureExclusions, std::shared_ptr<ShareableContentLoad>)>
            prepareAreaCapture;
        std::function<QCoro::Task<CaptureExpected<std::optional<PreparedAreaCaptureResult>>>(
            PreparedAreaCaptureContext)>
            capturePreparedArea;
        std::function<StreamConfiguration(const PreparedAreaCaptureContext&)> streamConfiguration;
        ScreenCaptureBackend* backend = nullptr;
        // Results.
        std::function<QCoro::Task<bool>(QImage, double)> copyBitmap;
        std::function<QCoro::Task<CaptureDownloadOutcome>(QImage, double, ImageFormat)> download;
        // The Save of a quit: a free name in the export folder, without asking. Empty: `download`.
        std::function<QCoro::Task<CaptureDownloadOutcome>(QImage, double, ImageFormat)> saveForQuit;
        std::function<QCoro::Task<CaptureResult>(QImage, double)> saveForEditor; // a temporary PNG
        std::function<void(QUrl)> openEditor;
        std::function<void()> playCaptureSound;
        std::function<void(QString)> showToast;
        // Desktop.
        std::function<std::vector<Display>()> displays; // the main display first
        std::function<ScreenSpace()> space;
        std::function<bool()> hasCompositingManager;
        std::function<ColorScheme()> colorScheme;
        std::function<std::unique_ptr<ScrollingCaptureRegionOverlays>()> makeRegionOverlays;
        // Every top-level window of the application: those over the region are hidden for the session.
        std::function<QList<QWidget*>()> ownWindows;
        ScrollingCaptureScrollMonitor* scrollMonitor = nullptr;
        KeyEventMonitor* globalKeyMonitor = nullptr;
        UserDefaults* defaults = nullptr;
        // Automatic scrolling: the wheel clicks, and the pointer parked over the region.
        SyntheticScrollPoster* scrollPoster = nullptr;
        PointerControl* pointerControl = nullptr;
        bool showsChrome = true; // tests of the lifecycle run without windows
    };

    explicit ScrollingCaptureCoordinator(Dependencies deps, QObject* parent = nullptr);
    ~ScrollingCaptureCoordinator() override;

    // Constants.
    static constexpr qint64 defaultMaxOutputHeight = 32768;
    static constexpr qint64 webpMaxOutputHeight = 16383; // WebP encodes at most this many rows
    static constexpr double scrollHitSlop = 32;
    static constexpr int transientMessageMs = 3000;
    static constexpr int previewFPS = 30;
    static constexpr int liveFrameDebugSampleInterval = 30;
    static constexpr int firstFrameSettleMs = 120;
    // How long a commit waits for two identical grabs of the region before it takes what it has.
    static constexpr int commitSettleTimeoutMs = 500;
    static constexpr int commitSettlePollMs = 16;
    static constexpr int stillSettleAttempts = 4;
    // How long after our chrome left the region a frame may still show it (unmap, repaint).
    static constexpr double chromeClearSeconds = 0.15;
    static constexpr int ownWindowsWatchMs = 200;

    bool isActive() const { return m_model != nullptr; }
    void beginSession(QRectF rect, ImageFormat format,
                      std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
                      std::function<void()> onSessionEnded);
    void cancel();
    // A quit while a session is open: what it has captured is saved as Save would, without its
    // panel, and a finish already under way is let end; `ended` once the session is over, saved
    // or not. Asked again, it only waits for the same end.
    void endForQuit(std::function<void()> ended);

    // The chrome's actions.
    void startCapture();
    void complete(ScrollingCaptureCompletionAction action);
    void haltCapture(ScrollingCaptureMessage message);
    void handleScrollEvent(const ScrollingCaptureScrollEvent& event);
    bool handleSessionEscapeKey();

    // Automatic scrolling.
    void toggleAutoScroll();
    void startAutoScrolling();
    void stopAutoScrolling(ScrollingCaptureAutoScrollStopReason reason);
    bool isAutoScrollRunning() const { return m_autoScrollRun != nullptr; }
    const ScrollingCaptureAutoScrollController& autoScrollController() const {
        return m_autoScrollController;
    }
    std::optional<double> learnedPixelsPerClick() const { return m_pixelsPerClick; }
    QCoro::Task<bool> waitForSettledAutoScrollFrame(qint64 generation);

    QCoro::Task<std::optional<ScrollingCaptureStitchUpdate>>
    refreshPreview(QString reason, std::optional<int> expectedSignedDeltaPixelsOverride);
    std::optional<ScrollingCaptureCommitScheduler::Request>
    scheduleCommitRefresh(const QString& reason, std::optional<int> expectedSignedDeltaPixelsOverride);
    void publishLivePreviewFrame(ScrollingCaptureFrame frame);
    void handleLivePreviewFailure(const QString& message);

    struct ConsumedScroll {
        double distancePoints = 0;
        std::optional<int> direction;
        qint64 epoch = 0;
        double clicks = 0; // wheel clicks among the distance
    };
    void handBack(const std::optional<ConsumedScroll>& consumed);
    int normalizedExpectedDeltaPixels(int raw) const;
    void resetPendingScroll();

    // State, for the chrome and the tests.
    ScrollingCaptureSessionModel* model() const { return m_model; }
    qint64 sessionGeneration() const { return m_sessionGeneration; }
    const ScrollingCaptureSessionMetrics& metrics() const { return m_metrics; }
    std::optional<QRectF> selectedRect() const { return m_selectedRect; }
    double pendingScrollDistancePoints() const { return m_pendingScrollDistancePoints; }
    std::optional<int> pendingScrollDirection() const { return m_pendingScrollDirection; }
    bool pendingMixedDirections() const { return m_pendingMixedDirections; }
    qint64 pendingScrollEpoch() const { return m_pendingScrollEpoch; }
    std::optional<int> lockedScrollDirection() const { return m_lockedScrollDirection; }
    void setLockedScrollDirection(std::optional<int> d) { m_lockedScrollDirection = d; }
    void setLastAcceptedDeltaPixels(std::optional<int> d) { m_lastAcceptedDeltaPixels = d; }
    double captureScaleFactor() const { return m_captureScaleFactor; }
    bool isRefreshLoopRunning() const { return m_refreshLoop != nullptr; }
    bool isScrollMonitorInstalled() const { return m_scrollMonitorInstalled; }
    bool areKeyMonitorsInstalled() const { return m_keyMonitorsInstalled; }
    qint64 maxOutputHeight() const;
    const QImage& previewImage() const { return m_previewImage; }
    int previewPixelWidth() const { return m_previewPixelWidth; }
    int previewMaxPixelHeight() const { return m_previewMaxPixelHeight; }
    ScrollingCaptureFrameRing& frameRing() { return m_ring; }
    bool isFinishRequested() const { return m_isFinishRequested; }
    ScrollingCaptureChromePanel* panel(int index) const; // start, help, helpCard, pill, resultBar, message
    ScrollingCapturePreviewWindow* previewWindow() const;
    QList<QWidget*> sessionWindows() const;
    // The session's visible panels (and preview) that cover part of the region.
    QList<QWidget*> chromeOverRegion() const;
    // Our other windows hidden for the session, to be shown again when it ends.
    QList<QWidget*> hiddenOwnWindows() const;

    // Placement, exposed for the layout checks.
    void layoutChrome();
    void updatePreviewGeometry();
    void scheduleChromeLayout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Chrome;
    struct StitchResult {
        std::optional<ScrollingCaptureStitchUpdate> update;
        std::shared_ptr<ScrollingCaptureStitcher> stitcher;
        std::optional<QImage> preview;
        bool preparedAhead = false;
    };
    struct CommitFrame {
        QImage image;
        std::optional<qint64> sequenceNumber;
        bool fromStream = false;
        std::optional<qint64> frameAgeMs;
        bool isDuplicate = false;
    };
    struct RefreshLoopToken {
        bool cancelled = false;
    };
    struct AutoScrollRun {
        QUuid id;
        bool cancelled = false;
    };

    void showMessage(std::optional<ScrollingCaptureMessage> message, bool transient);
    std::optional<ScrollingCaptureMessage> restingMessage() const;
    void resetStitchingState();
    void returnToResultBar();
    void beginFinalizing();
    QCoro::Task<void> finish(qint64 generation, ScrollingCaptureCompletionAction action, bool wasCapturing);
    QCoro::Task<void> exportImage(QImage image, ScrollingCaptureCompletionAction action, qint64 generation);
    QCoro::Task<std::optional<QImage>> mergedImageOffMain();
    void flushSessionMetricsIfNeeded(const QString& reason);
    void logDebug(const QString& event, QMap<QString, QString> context = {}) const;

    void installSessionKeyMonitors();
    void removeSessionKeyMonitors();
    void installScrollMonitor();
    void removeScrollMonitor();
    void startLiveRefreshLoopIfNeeded();
    void cancelRefreshLoop();
    QCoro::Task<void> runRefreshLoop(std::shared_ptr<RefreshLoopToken> token);
    std::unique_ptr<ScrollingCaptureCommitScheduler> makeCommitScheduler();
    QCoro::Task<void> performScheduledCommit(ScrollingCaptureCommitScheduler::Request request);

    void prewarmCaptureContext(const QRectF& rect);
    QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>> ensurePreparedCaptureContext();
    QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>> prepare(QRectF rect);
    void storeContext(const PreparedAreaCaptureContext& context);
    void refreshSelectionPreparation();
    void updateSelectedRect(const QRectF& rect, bool reprepareSession);
    QCoro::Task<void> startLivePreviewIfPossible();
    void stopLivePreviewIfNeeded();
    std::optional<ScrollingCaptureFrame> selectCommitStreamFrame();
    QCoro::Task<CaptureExpected<std::optional<CommitFrame>>> captureFrameForCommit(double notBefore);
    QCoro::Task<std::optional<ScrollingCaptureFrame>> settledCommitStreamFrame(double notBefore);
    QCoro::Task<CaptureExpected<std::optional<PreparedAreaCaptureResult>>>
    settledStill(PreparedAreaCaptureContext context);
    QCoro::Task<StitchResult> stitchCapturedImage(QImage image, std::optional<int> expected, bool hint);
    void prepareCommitAhead(const ScrollingCaptureFrame& frame);
    // What the scrolling since the last commit asks of this one; taking it clears it.
    struct PendingCommit {
        std::optional<int> direction;
        double scrolledAt = 0;
        std::optional<ConsumedScroll> consumed; // none for a commit with an expectation of its own
        bool mixed = false;
        double clicks = 0;
        std::optional<int> expected;
    };
    struct RefreshTimings {
        qint64 captureMs = 0;
        qint64 stitchMs = 0;
        qint64 publishMs = 0;
        bool preparedAhead = false;
    };
    PendingCommit takePendingScroll(std::optional<int> expectedSignedDeltaPixelsOverride);
    void recordRefreshFailure(const QString& reason, double start, const QString& stage, qint64 captureMs,
                              qint64 stitchMs, const std::optional<CommitFrame>& frame, const QString& error);
    void logStitchUpdate(const QString& reason, double start, const CommitFrame& frame,
                         std::optional<int> expected, const ScrollingCaptureStitchUpdate& update,
                         const RefreshTimings& timings) const;
    // A scroll of the user's: the pace learnt, the recovery owed and the message the outcome asks for.
    void answerManualOutcome(const ScrollingCaptureStitchUpdate& update, const PendingCommit& pending,
                             const QImage& frame);

    bool requestAccessibilityPermissionForAutoScrollIfNeeded();
    QCoro::Task<void> runAutoScroll(std::shared_ptr<AutoScrollRun> run);
    void endAutoScrollRun(const QUuid& id);
    QCoro::Task<void> drainAutoScrollCommits();
    QCoro::Task<std::optional<ScrollingCaptureStitchUpdate>>
    commitAutoScrollStep(QString reason, std::optional<int> expected);
    QCoro::Task<bool> postAutoScrollBurst(ScrollingCaptureAutoScrollStep step, QUuid taskID);
    qint64 autoScrollClickCount(const ScrollingCaptureAutoScrollStep& step) const;
    std::optional<QPointF> pointerLocation() const;
    void warpPointer(const QPointF& global);
    void relocatePointerForAutoScrollIfNeeded(const QRectF& rect);
    void restorePointerAfterAutoScroll();
    QCoro::Task<CaptureExpected<std::optional<QImage>>> capturePreparedAreaForSession();

    std::optional<Display> display(const QRectF& rect) const;
    QRectF visibleFrame(const QRectF& rect) const;
    void makeChrome();
    void layoutPreview();
    void closeChrome();
    void noteChromePlacement();
    bool takeChromeOffRegion();
    void putChromeBack();
    void hideOwnWindowsOverRegion();
    void restoreOwnWindows();

    Dependencies m_deps;
    SerialQueue m_processingQueue{"com.zurivedizoduvu.scrolling-capture.processing"};
    QPointer<ScrollingCaptureSessionModel> m_model;
    std::unique_ptr<Chrome> m_chrome;
    QPointer<ScrollingCapturePreviewWindow> m_previewWindow;
    QImage m_previewImage;
    std::unique_ptr<ScrollingCaptureRegionOverlays> m_overlays;
    bool m_isChromeLayoutScheduled = false;
    // Whether the chrome covers part of the region, and since when it no longer does (uptime).
    bool m_chromeOverRegion = false;
    double m_chromeLeftRegionAt = 0;
    bool m_chromeOffForGrab = false;
    WindowHiding::Hold m_ownWindowsHold{WindowHiding::Reason::capture};
    // Looks again now and then: an owner may show its window again by a road no event tells of.
    QTimer* m_ownWindowsWatch = nullptr;
    std::shared_ptr<int> m_messageDismissal; // the running transient message's token
    std::shared_ptr<ScrollingCaptureStitcher> m_stitcher;
    // A live frame being prepared for the next commit's stitch, and whether a commit's stitch is
    // under way (a frame prepared behind it would be the one it takes).
    std::shared_ptr<std::atomic<bool>> m_preparingAhead = std::make_shared<std::atomic<bool>>(false);
    bool m_isStitchingCommit = false;
    std::unique_ptr<ScrollingCaptureFrameSource> m_liveFrameSource;
    ScrollingCaptureFrameRing m_ring{8};
    std::unique_ptr<ScrollingCaptureCommitScheduler> m_commitScheduler;
    ScrollingCaptureSessionMetrics m_metrics;
    bool m_didFlushSessionMetrics = false;
    std::optional<QRectF> m_selectedRect;
    ImageFormat m_format = ImageFormat::png();
    std::shared_ptr<ShareableContentLoad> m_prefetchedContentTask;
    bool m_scrollMonitorInstalled = false;
    bool m_keyMonitorsInstalled = false;
    std::shared_ptr<RefreshLoopToken> m_refreshLoop;
    std::shared_ptr<int> m_preparation; // the running background preparation's token
    bool m_preparationRunning = false;
    std::optional<PreparedAreaCaptureContext> m_preparedContext;
    double m_captureScaleFactor = 2.0;
    int m_previewPixelWidth = 480;
    int m_previewMaxPixelHeight = 1600;
    double m_pendingScrollDistancePoints = 0;
    // Wheel clicks among the pending distance, and whether precise deltas came with them.
    double m_pendingScrollClicks = 0;
    bool m_pendingPreciseScroll = false;
    std::optional<int> m_pendingScrollDirection;
    bool m_pendingMixedDirections = false;
    qint64 m_pendingScrollEpoch = 0;
    std::optional<int> m_lockedScrollDirection;
    std::optional<double> m_lastScrollEventTime;
    std::optional<double> m_lastRefreshTime;
    std::optional<int> m_lastAcceptedDeltaPixels;
    // The end rule of the user's own scrolling, and the wheel event its last commit judged.
    ScrollingCaptureEndRule m_manualEndRule;
    double m_lastJudgedScrollAt = 0;
    bool m_needsRecoveryCommit = false;
    bool m_isRefreshingPreview = false;
    bool m_isUsingLivePreview = false;
    qint64 m_sessionGeneration = 0;
    qint64 m_lastScheduledCommitSequenceNumber = 0;
    std::optional<ScrollingCaptureStitchUpdate> m_lastScheduledCommitUpdate;
    std::function<void()> m_onSessionEnded;
    std::function<void()> m_quitEnded; // a quit waits for the session's end
    bool m_isSavingForQuit = false;
    bool m_isFinishRequested = false;
    ScrollingCaptureAutoScrollController m_autoScrollController;
    std::shared_ptr<AutoScrollRun> m_autoScrollRun; // the running run; its id is the task's identifier
    std::optional<ScrollingCaptureFrame> m_settledAutoScrollFrame;
    std::optional<QImage> m_settledAutoScrollStill;
    std::optional<QPointF> m_pointerRestoreLocation;
    std::optional<QPointF> m_pointerParkedLocation;
    std::optional<quint32> m_autoScrollTopLevel; // the window under the pointer when the run began
    std::optional<double> m_pixelsPerClick;      // how far one wheel click scrolls this page
};
