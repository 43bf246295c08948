#pragma once

#include "ScrollingCaptureCommitScheduler.h"
#include "ScrollingCaptureFrameRing.h"
#include "ScrollingCaptureScrollTracker.h"
#include "ScrollingCaptureSessionMetrics.h"
#include "ScrollingCaptureSessionModel.h"
#include "ScrollingCaptureStitcher.h"

#include "Platform/Appearance/ColorScheme.h"
#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/Input/ScrollWheelMonitor.h"
#include "Services/Capture/CaptureTypes.h"
#include "Services/Capture/ScreenCaptureManager.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class KeyEventMonitor;
class ScrollingCaptureChromePanel;
class ScrollingCaptureFrameSource;
class ScrollingCapturePreviewWindow;
class ScrollingCaptureRegionOverlays;
class ShareableContentLoad;
class UserDefaults;
struct KeyEvent;

enum class ScrollingCaptureCompletionAction { copyToClipboard, download, edit };

// Runs scrolling-capture sessions, one at a time: the border and chrome around the region, the
// live frames committed to the stitcher while the user scrolls, the preview, the messages and the
// result actions. Main thread; the stitcher and the merge run on one worker queue.
class ScrollingCaptureCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t maxOutputHeight = 32768;
    // WebP encodes at most this many rows.
    static constexpr std::int64_t maxWebPOutputHeight = 16383;
    static constexpr int liveRefreshIntervalMs = 16;
    static constexpr int transientMessageMs = 3000;
    static constexpr int liveFrameDebugSampleInterval = 30;

    struct Screen {
        QRectF frame;        // global y-up points
        QRectF visibleFrame; // without panels and docks
        double scale = 1;
    };
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        std::function<std::vector<Screen>()> screens;
        std::function<ScreenSpace()> space;
        std::function<QPointF()> pointerLocation; // global y-up points
        std::function<bool()> hasCompositingManager;
        std::function<ColorScheme()> colorScheme;
        ScrollingCaptureRegionOverlays* regionOverlays = nullptr;
        ScrollWheelMonitor* scrollMonitor = nullptr;
        KeyEventMonitor* keyMonitor = nullptr;
        std::function<QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>>(
            QRectF, std::shared_ptr<ShareableContentLoad>)>
            prepareContext;
        std::function<QCoro::Task<CaptureExpected<std::optional<QImage>>>(PreparedAreaCaptureContext)>
            captureStill;
        // None: every commit takes a still.
        std::function<std::unique_ptr<ScrollingCaptureFrameSource>()> makeFrameSource;
        std::function<QCoro::Task<bool>(QImage, double)> copyBitmap;
        // True when the file was saved (the service announces it).
        std::function<QCoro::Task<bool>(QImage, double, ImageFormat)> download;
        std::function<QCoro::Task<std::optional<QUrl>>(QImage, double)> saveForEditor;
        std::function<void(QUrl)> openEditor;
        std::function<void()> playCaptureSound;
        std::function<double()> clock; // seconds of the steady clock
        bool showsWindows = true;      // tests of the lifecycle go without
    };

    explicit ScrollingCaptureCoordinator(Dependencies deps, QObject* parent = nullptr);
    ~ScrollingCaptureCoordinator() override;

    bool isActive() const { return m_model != nullptr; }
    void beginSession(QRectF rect, ImageFormat format,
                      std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
                      std::function<void()> onSessionEnded);
    void cancel();
    void startCapture();
    void haltCapture(ScrollingCaptureMessage message);
    void complete(ScrollingCaptureCompletionAction action);
    // The Escape rule: true when the key was handled.
    bool handleEscape();
    void handleScrollEvent(const ScrollWheelMonitor::Event& event, QPointF pointer);
    void regionChanged(QRectF rect);

    // Observed state.
    ScrollingCaptureSessionModel* sessionModel() const { return m_model; }
    std::int64_t sessionGeneration() const { return m_generation; }
    const ScrollingCaptureSessionMetrics& sessionMetrics() const { return m_metrics; }
    const ScrollingCaptureScrollTracker& scrollTracker() const { return m_scroll; }
    const std::optional<QImage>& previewImage() const { return m_previewImage; }
    std::optional<QRectF> selectedRect() const { return m_selectedRect; }
    double captureScaleFactor() const { return m_captureScaleFactor; }
    bool isUsingLivePreview() const { return m_isUsingLivePreview; }
    bool isRefreshLoopRunning() const { return m_refreshLoop != nullptr; }
    std::int64_t outputHeightLimit() const;
    ScrollingCaptureChromePanel* panel(int index) const;
    ScrollingCapturePreviewWindow* previewWindow() const { return m_previewWindow; }
    enum Panel { startButton, helpButton, helpCard, autoscrollPill, resultBar, messageBubble, panelCount };

    // The commit routine: one frame captured, stitched and applied.
    QCoro::Task<std::optional<ScrollingCaptureStitchUpdate>>
    refreshPreview(QString reason, std::optional<int> expectedSignedDeltaPixelsOverride);
    std::optional<ScrollingCaptureCommitScheduler::Request>
    scheduleCommitRefresh(const QString& reason, std::optional<int> override);

private:
    struct CommitFrame {
        QImage image;
        std::optional<std::int64_t> sequenceNumber;
        std::optional<double> capturedAt;
    };
    struct StitchResult {
        std::optional<ScrollingCaptureStitchUpdate> update;
        std::optional<QImage> preview;
        double durationMs = 0;
    };

    double now() const;
    std::optional<Screen> screenFor(const QRectF& rect) const;
    QRectF visibleFrameFor(const QRectF& rect) const;
    void resetStitchingState();
    void showMessage(std::optional<ScrollingCaptureMessage> message, bool transient);
    std::optional<ScrollingCaptureMessage> restingMessage() const;
    void makeChrome();
    void closeChrome();
    void scheduleChromeLayout();
    void layoutChrome();
    void layoutPreview();
    void updatePreviewGeometry();
    void installSessionKeyMonitors();
    void removeSessionKeyMonitors();
    void installScrollMonitor();
    void removeScrollMonitor();
    void prewarmCaptureContext();
    QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>> ensurePreparedCaptureContext();
    QCoro::Task<void> startLivePreviewIfPossible();
    void stopLivePreviewIfNeeded();
    void publishLivePreviewFrame(ScrollingCaptureFrame frame);
    void handleLivePreviewFailure(const QString& message);
    void startLiveRefreshLoopIfNeeded();
    void stopRefreshLoop();
    void refreshLoopPass();
    QCoro::Task<void> performScheduledCommit(ScrollingCaptureCommitScheduler::Request request);
    QCoro::Task<CaptureExpected<std::optional<CommitFrame>>> captureFrameForCommit();
    QCoro::Task<StitchResult> stitchCapturedImage(QImage image, std::optional<int> expected,
                                                  bool expectedIsHint);
    QCoro::Task<std::optional<QImage>> mergedImageOffMain();
    QCoro::Task<void> runStartCapture(std::int64_t generation);
    QCoro::Task<void> finish(ScrollingCaptureCompletionAction action, std::int64_t generation,
                             bool wasCapturing);
    QCoro::Task<void> exportImage(QImage image, ScrollingCaptureCompletionAction action,
                                  std::int64_t generation);
    void beginFinalizing();
    void returnToResultBar();
    void flushSessionMetricsIfNeeded(const QString& reason);
    void logDebug(const QString& event, QMap<QString, QString> context = {}) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Dependencies m_deps;
    SerialQueue m_processingQueue{"com.zurivedizoduvu.scrolling-capture.processing"};
    QPointer<ScrollingCaptureSessionModel> m_model;
    ScrollingCaptureSessionMetrics m_metrics{0};
    bool m_didFlushSessionMetrics = false;
    std::optional<QRectF> m_selectedRect;
    ImageFormat m_format = ImageFormat::png();
    std::shared_ptr<ShareableContentLoad> m_prefetchedContentTask;
    bool m_scrollMonitorInstalled = false;
    bool m_keyMonitorsInstalled = false;
    std::unique_ptr<QTimer> m_refreshLoop;
    std::unique_ptr<QTimer> m_messageDismissal;
    std::shared_ptr<int> m_prepareToken; // the running preparation; replaced to cancel it
    std::optional<PreparedAreaCaptureContext> m_preparedContext;
    double m_captureScaleFactor = 2.0;
    int m_previewPixelWidth = 480;
    int m_previewMaxPixelHeight = 1600;
    ScrollingCaptureScrollTracker m_scroll;
    std::optional<double> m_lastRefreshTime;
    bool m_needsRecoveryCommit = false;
    bool m_isRefreshingPreview = false;
    bool m_isUsingLivePreview = false;
    std::int64_t m_generation = 0;
    std::int64_t m_lastScheduledCommitSequenceNumber = 0;
    std::optional<ScrollingCaptureStitchUpdate> m_lastScheduledCommitUpdate;
    std::function<void()> m_onSessionEnded;
    bool m_isFinishRequested = false;
    bool m_isChromeLayoutScheduled = false;
    std::unique_ptr<ScrollingCaptureCommitScheduler> m_commitScheduler;
    std::shared_ptr<ScrollingCaptureStitcher> m_stitcher;
    std::optional<QImage> m_previewImage;
    ScrollingCaptureFrameRing m_liveFrameRing{8};
    std::unique_ptr<ScrollingCaptureFrameSource> m_liveFrameSource;
    std::vector<ScrollingCaptureChromePanel*> m_panels;
    ScrollingCapturePreviewWindow* m_previewWindow = nullptr;
};
