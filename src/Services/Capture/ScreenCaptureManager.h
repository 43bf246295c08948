#pragma once

#include "AreaSelectionBackdrop.h"
#include "CaptureExclusions.h"
#include "CaptureGeometry.h"
#include "CaptureOutputNaming.h"
#include "CaptureTypes.h"
#include "FrozenAreaCaptureSession.h"
#include "FrozenDisplaySnapshot.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/ScreenCapture/ScreenCaptureBackend.h"
#include "Services/Diagnostics/DiagnosticLogEntry.h"
#include "ShareableContentCache.h"
#include "WindowFringeTrimmer.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CaptureRowJournal;
class UserDefaults;

// What a prepared area capture resolved once, for repeated captures of one rectangle.
struct PreparedAreaCaptureContext {
    ContentFilter contentFilter;
    StreamConfiguration configuration;
    QRectF pixelCropRect; // pixels, top-left origin, from the assumed full size
    QRectF sourceRect;    // display-local points, top-left origin
    int outputWidth = 1;
    int outputHeight = 1;
    double scaleFactor = 1;
    QRectF screenFrame; // global points
    QSizeF logicalCropSize;
    double minimumOutputScaleFactor = 1;
    QSizeF assumedFullPixelSize;
    QSize displayPixels; // the display's own pixels, where known: a grab of that size takes the crop as it is
    quint32 displayID = 0;
    std::vector<ImmediateQuickLookCapture> quickLookCaptures;
};

struct PreparedAreaCaptureResult {
    QImage image;
    double scaleFactor = 1;
};

// The capture engine's one long-lived object: screen-capture permission, the shareable-content
// cache, and the capture and save operations. Lives on the main thread.
class ScreenCaptureManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasPermission READ hasPermission NOTIFY hasPermissionChanged)
    Q_PROPERTY(bool requiresRelaunchToActivate READ requiresRelaunchToActivate NOTIFY
                   requiresRelaunchToActivateChanged)
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)
public:
    struct Dependencies {
        ScreenCaptureBackend* backend = nullptr;
        UserDefaults* defaults = nullptr;
        // The app-identity record's issue descriptions; empty when healthy. The default names the
        // one issue X11 can have: a Wayland session, where other applications cannot be read.
        std::function<QStringList()> appIdentityIssues;
        // The fresh-process probe: this executable, given the probe argument.
        QString probeExecutable = QStringLiteral("/proc/self/exe");
        QString probeExecutableNameMustContain = QStringLiteral("zurivedizoduvu");
        int probeTimeoutMs = 800;
        // The Quick Look windows to paint over display images; none on this platform yet.
        std::function<std::vector<ImmediateQuickLookCapture>()> quickLookCaptures;
        // Opens the system's screen-recording settings. X11 has none, so the default does nothing.
        std::function<void()> openScreenRecordingPreferences;
        bool checkPermissionOnCreation = true;
        // Where an image that its folder refused is kept; empty: the temporary-captures folder.
        QString keptCapturesFolder;
        // Puts an image that no folder took on the clipboard; answers whether it did. Empty: the
        // shared clipboard helper.
        std::function<QCoro::Task<bool>(QImage, double)> copyToClipboard;
        // Where a save whose capture is owed a history row journals it, before the file has its
        // name; none: the after-capture actions journal it once they take the file.
        CaptureRowJournal* rowJournal = nullptr;
    };

    explicit ScreenCaptureManager(Dependencies deps, QObject* parent = nullptr);
    ~ScreenCaptureManager() override;
    static ScreenCaptureManager& shared();

    static inline const char* probeArgument = "--check-screen-capture-granted";
    static QString waylandUnavailableMessage();

    // Published state.
    ScreenRecordingPermissionStatus permissionStatus() const { return m_permissionStatus; }
    bool hasPermission() const { return m_hasPermission; }
    bool requiresRelaunchToActivate() const { return m_requiresRelaunchToActivate; }
    bool isCapturing() const { return m_isCapturing; }

    // Permission.
    QCoro::Task<void> checkPermission();
    QCoro::Task<bool> requestPermission();
    QCoro::Task<bool> probeScreenCapturePermission();
    void openScreenRecordingPreferences();
    QCoro::Task<std::optional<CaptureError>> ensureCaptureAvailability();

    // Shareable content.
    std::shared_ptr<ShareableContentLoad> prefetchShareableContent(bool includeDesktopWindows,
                                                                   bool forceRefresh);
    QCoro::Task<std::expected<ShareableContent, PlatformCaptureError>>
    loadShareableContent(std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
                         bool includeDesktopWindows);
    bool describesTheDisplaysOfTheMoment(const ShareableContent& content) const;
    ContentFilter buildFilter(const CaptureDisplay& display, const ShareableContent& content,
                              CaptureExclusions exclusions) const;
    void invalidateShareableContentCache(std::optional<ShareableContentCacheMode> mode = std::nullopt);

    // Saving.
    QCoro::Task<CaptureResult> saveProcessedImage(QImage image, QUrl directory,
                                                  std::optional<QString> fileName, ImageFormat format,
                                                  std::optional<double> scaleFactor, bool emitCompletion,
                                                  CaptureContext context);
    // Sends a saved file on the capture-completed stream (for files that reach their final name
    // after the save, such as a download that replaced a chosen file).
    void announceCapture(const QUrl& url) { Q_EMIT captureCompleted(url); }
    // The pixel density of a saved PNG or JPEG: 72 per point scale, scales below 1 counted as 1.
    static double imageDensity(std::optional<double> scaleFactor);
    static int pngPixelsPerMeter(double density);

    // Display snapshots.
    QCoro::Task<CaptureExpected<QHash<quint32, FrozenDisplaySnapshot>>>
    captureDisplaySnapshots(std::optional<QSet<quint32>> displayIDs, bool showCursor,
                            CaptureExclusions exclusions,
                            std::shared_ptr<ShareableContentLoad> prefetchedContentTask);
    QCoro::Task<CaptureExpected<QHash<quint32, FrozenDisplaySnapshot>>>
    captureDisplaySnapshotsCore(std::optional<QSet<quint32>> displayIDs, bool showCursor,
                                CaptureExclusions exclusions,
                                std::shared_ptr<ShareableContentLoad> prefetchedContentTask);
    std::optional<FrozenDisplaySnapshot>
    captureFastDisplaySnapshot(quint32 displayID, bool showCursor, CaptureExclusions exclusions,
                               bool allowFastPathWhenOwnApplicationHidden);
    // A still of the display of `screen` as a job for any thread, the top-level windows `leftOut`
    // composed out of it; null when the display is gone.
    std::function<std::optional<QImage>()> displayStillTaking(const CaptureScreen& screen,
                                                              const std::vector<quint32>& leftOut) const;
    // Any thread; `leftOutWindows` (top-level windows) are composed out of the still.
    static std::optional<FrozenDisplaySnapshot>
    captureFastDisplaySnapshotOffMain(ScreenCaptureBackend& backend, const CaptureDisplay& display,
                                      const QRectF& screenFrame, double backingScaleFactor,
                                      const std::optional<QString>& colorSpaceName,
                                      const std::vector<quint32>& leftOutWindows = {});
    StreamConfiguration makeDisplaySnapshotConfiguration(const CaptureScreen& screen, double scaleFactor,
                                                         bool showsCursor) const;
    // The scale arithmetic lives in CaptureGeometry; these are its names on the engine.
    static double displaySnapshotScaleFactor(const std::optional<CaptureScreen>& screen,
                                             const CaptureDisplay& display,
                                             const ContentFilter* contentFilter) {
        return CaptureGeometry::displaySnapshotScaleFactor(screen, display, contentFilter);
    }
    static std::optional<double> dimensionScale(int pixelWidth, int pixelHeight, const QRectF& frame) {
        return CaptureGeometry::dimensionScale(pixelWidth, pixelHeight, frame);
    }
    static double imageScaleFactor(const QImage& image, const QRectF& screenFrame, double fallback) {
        return CaptureGeometry::imageScaleFactor(image, screenFrame, fallback);
    }
    static std::optional<QString> preferredCaptureColorSpaceName(const CaptureScreen& screen);
    QSet<quint32> displayIDsIntersecting(const QRectF& rect) const;
    QCoro::Task<CaptureExpected<QImage>> captureImageCompat(ContentFilter contentFilter,
                                                            StreamConfiguration configuration);
    static QImage imageByCompositingQuickLookWindows(const QImage& baseImage, const QRectF& screenFrame,
                                                     const std::vector<ImmediateQuickLookCapture>& captures) {
        return CaptureGeometry::imageByCompositingQuickLookWindows(baseImage, screenFrame, captures);
    }

    // All displays.
    QCoro::Task<MultiDisplayScreenshotResult>
    captureAllDisplays(QUrl saveDirectory, std::optional<QString> fileName, ImageFormat format,
                       bool showCursor, CaptureExclusions exclusions,
                       bool allowFastPathWhenOwnApplicationHidden,
                       std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
                       std::optional<QSet<quint32>> targetDisplayIDs, CaptureContext context);

    // Area capture.
    QCoro::Task<CaptureResult> captureArea(QRectF rect, QUrl saveDirectory, std::optional<QString> fileName,
                                           ImageFormat format, bool showCursor, CaptureExclusions exclusions,
                                           std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
                                           CaptureContext context);
    QCoro::Task<CaptureExpected<std::optional<QImage>>>
    captureAreaAsImage(QRectF rect, CaptureExclusions exclusions,
                       std::shared_ptr<ShareableContentLoad> prefetchedContentTask);
    QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>>
    prepareAreaCapture(QRectF rect, bool showCursor, CaptureExclusions exclusions,
                       std::shared_ptr<ShareableContentLoad> prefetchedContentTask);
    QCoro::Task<CaptureExpected<std::optional<PreparedAreaCaptureResult>>>
    capturePreparedArea(PreparedAreaCaptureContext context);
    StreamConfiguration makeAreaStreamConfiguration(const PreparedAreaCaptureContext& context,
                                                    int maximumFrameRate, bool showsCursor) const;
    using ReconciledCrop = CaptureGeometry::ReconciledCrop;
    static ReconciledCrop reconciledPixelCrop(int fullImagePixelWidth, int fullImagePixelHeight,
                                              const QRectF& screenFrame, const QRectF& logicalSourceRect,
                                              const QSizeF& logicalCropSize, double fallbackScale) {
        return CaptureGeometry::reconciledPixelCrop(fullImagePixelWidth, fullImagePixelHeight, screenFrame,
                                                    logicalSourceRect, logicalCropSize, fallbackScale);
    }
    static QRectF pixelAlignedRect(const QRectF& rect, double scaleFactor, const QRectF& bounds) {
        return FrozenAreaCaptureSession::pixelAlignedRect(rect, scaleFactor, bounds);
    }

    // Window capture: the window's own pixels, a retained or freshly read open menu, or the
    // screen's pixels of its frame, the first that works.
    QCoro::Task<CaptureResult>
    captureWindow(WindowCaptureTarget target, QUrl saveDirectory, std::optional<QString> fileName,
                  ImageFormat format, bool showCursor, CaptureExclusions exclusions,
                  std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
                  std::optional<ImmediateMenuBarPopoverCapture> immediateMenuBarPopoverCapture,
                  CaptureContext context);

    // Transparent fringe trimming of a window image (WindowFringeTrimmer).
    using TrimResult = WindowFringeTrimmer::TrimResult;
    static TrimResult trimTransparentWindowFringe(const QImage& image, quint8 alphaThreshold) {
        return WindowFringeTrimmer::trimTransparentWindowFringe(image, alphaThreshold);
    }
    static std::optional<QRect> transparentFringeBounds(const QImage& image, quint8 alphaThreshold) {
        return WindowFringeTrimmer::transparentFringeBounds(image, alphaThreshold);
    }
    static std::optional<QRect> directTransparentFringeBounds(const QImage& image, quint8 alphaThreshold) {
        return WindowFringeTrimmer::directTransparentFringeBounds(image, alphaThreshold);
    }
    static std::optional<QRect> redrawTransparentFringeBounds(const QImage& image, quint8 alphaThreshold) {
        return WindowFringeTrimmer::redrawTransparentFringeBounds(image, alphaThreshold);
    }
    static std::optional<QRect> scanTransparentFringeBounds(const uchar* pixels, int width, int height,
                                                            qsizetype bytesPerRow, int bytesPerPixel,
                                                            int alphaOffset, quint8 alphaThreshold) {
        return WindowFringeTrimmer::scanTransparentFringeBounds(pixels, width, height, bytesPerRow,
                                                                bytesPerPixel, alphaOffset, alphaThreshold);
    }
    static std::optional<int> alphaByteOffset(QImage::Format format) {
        return WindowFringeTrimmer::alphaByteOffset(format);
    }

    // The current screen list in the engine's global space, primary first.
    std::vector<CaptureScreen> screens() const;
    // The conversion between that space and Qt's global coordinates (points), which the screens
    // above and every window of ours use.
    ScreenSpace screenSpace() const;
    // Where a root pixel (as the X server and its input grabs report one) lies in Qt's global
    // points: a monitor's points start at its first pixel and are its pixels over its scale.
    QPointF pointOfRootPixel(QPointF pixel) const;
    // The display of the backend with that identifier.
    std::optional<CaptureDisplay> backendDisplay(quint32 displayID) const;
    quint32 mainDisplayID() const;
    ScreenCaptureBackend& backend() const { return *m_deps.backend; }
    UserDefaults& defaults() const { return *m_deps.defaults; }

Q_SIGNALS:
    void permissionStatusChanged();
    void hasPermissionChanged(bool hasPermission);
    void requiresRelaunchToActivateChanged(bool requiresRelaunch);
    void isCapturingChanged(bool isCapturing);
    // The capture-completed stream: announced saved captures, sent on the main thread.
    void captureCompleted(const QUrl& url);

private:
    // Holds isCapturing true for its lifetime, so that every way out of a capture ends it.
    class CapturingScope {
    public:
        explicit CapturingScope(ScreenCaptureManager& manager) : m_manager(manager) {
            manager.setCapturing(true);
        }
        ~CapturingScope() { m_manager.setCapturing(false); }
        CapturingScope(const CapturingScope&) = delete;
        CapturingScope& operator=(const CapturingScope&) = delete;

    private:
        ScreenCaptureManager& m_manager;
    };

    static Dependencies withDefaults(Dependencies deps);
    void updatePermissionStatus(bool systemGranted);
    QCoro::Task<bool> performSubprocessProbe();
    void setPermissionStatus(const ScreenRecordingPermissionStatus& status, bool hasPermission);
    void setRequiresRelaunch(bool value);
    void setCapturing(bool value);
    QStringList appIdentityIssues() const;
    // CaptureSettings::includeWindowShadow: absent or not a Boolean keeps the shadows.
    bool includesWindowShadow() const;

    void logShareableContentLoad(ShareableContentCacheMode mode, const QString& source, qint64 startedAtMs);

    // An announced save (emitCompletion) is owed a history row, as is one whose caller says so.
    QCoro::Task<CaptureResult> saveImage(QImage image, QUrl directory, std::optional<QString> fileName,
                                         ImageFormat format, std::optional<double> scaleFactor,
                                         bool emitCompletion, CaptureContext context, bool owesRow = false);

    QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>>
    makePreparedAreaCaptureContext(QRectF rect, bool showCursor, CaptureExclusions exclusions,
                                   std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
                                   double minimumOutputScaleFactor);
    QCoro::Task<CaptureExpected<FrozenAreaCropResult>>
    captureAreaComposite(QRectF rect, QSet<quint32> displayIDs, bool showCursor, CaptureExclusions exclusions,
                         std::shared_ptr<ShareableContentLoad> prefetchedContentTask);
    std::vector<ImmediateQuickLookCapture> immediateQuickLookCaptures() const;
    struct ScaledImage {
        QImage image;
        double scaleFactor = 1;
        QString windowTitle; // the captured window's title at capture time, when there is one
    };
    QCoro::Task<CaptureExpected<ScaledImage>>
    captureWindowImage(CaptureWindow window, WindowCaptureTarget fallbackTarget, bool showCursor);
    QCoro::Task<std::optional<ScaledImage>> captureMenuBarPopoverImage(WindowCaptureTarget target);
    std::optional<CaptureScreen> screenContainingWindow(const QRectF& windowFrame,
                                                        quint32 fallbackDisplayID) const;

    Dependencies m_deps;
    ScreenRecordingPermissionStatus m_permissionStatus = ScreenRecordingPermissionStatus::notGranted();
    bool m_hasPermission = false;
    bool m_requiresRelaunchToActivate = false;
    bool m_isCapturing = false;
    ShareableContentCache m_contentCache;
    QFuture<bool> m_activeProbeTask;
    bool m_hasActiveProbe = false;
};

// Lines for the system log of the engine's types ("ScreenCaptureManager", "TempCaptureManager"):
// they go through the diagnostic logger with the type's name as the "logger" context.
void captureSystemLog(DiagnosticLogLevel level, const QString& logger, const QString& message);
