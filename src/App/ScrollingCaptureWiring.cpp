#include "ScrollingCaptureWiring.h"

#include "Features/Annotate/AnnotateManager.h"
#include "Features/Capture/CaptureServices.h"
#include "Features/Capture/ScreenCaptureViewModel.h"
#include "Features/Capture/ScrollingCaptureCoordinating.h"
#include "Features/Recording/Components/RecordingRegionOverlayDelegate.h"
#include "Features/Recording/Components/RecordingRegionOverlayWindow.h"
#include "Features/Recording/Components/RecordingScreens.h"
#include "LinuxPlatform.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Capture/CaptureDownloadService.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureCoordinator.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureFrameSource.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureRegionOverlays.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Shared/Services/SoundManager.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace ScrollingCaptureWiring {

namespace {

// The recorder's region border, one window per monitor, drawn outside the region.
class RegionOverlays final : public ScrollingCaptureRegionOverlays, public RecordingRegionOverlayDelegate {
public:
    void show(QRectF rect, Callbacks callbacks) override {
        close();
        m_callbacks = std::move(callbacks);
        const bool composited = WindowSystem::hasCompositingManager();
        const ScreenSpace space = RecordingScreens::space();
        for (const RecordingScreen& s : RecordingScreens::current()) {
            auto* overlay = new RecordingRegionOverlayWindow(
                {s.rootGeometry, s.frame}, rect, space,
                [] { return RecordingScreens::desktopFrame(RecordingScreens::current()); }, composited);
            overlay->setAccentColor(QuorScreenshotTheme::brandBlueNS);
            overlay->setDimEnabled(false);
            overlay->interactionDelegate = this;
            overlay->setInteractionEnabled(true);
            overlay->orderFrontRegardless();
            m_overlays.push_back(overlay);
        }
    }
    void update(QRectF rect) override {
        for (const auto& overlay : m_overlays)
            if (overlay)
                overlay->updateHighlightRect(rect);
    }
    void setInteractionEnabled(bool enabled) override {
        for (const auto& overlay : m_overlays)
            if (overlay)
                overlay->setInteractionEnabled(enabled);
    }
    void close() override {
        for (const auto& overlay : m_overlays)
            if (overlay) {
                overlay->unsetCursor();
                overlay->hide();
                overlay->deleteLater();
            }
        m_overlays.clear();
        m_callbacks = {};
    }

    void overlayDidMoveRegion(RecordingRegionOverlayWindow*, const QRectF& rect) override { changed(rect); }
    void overlayDidFinishMoving(RecordingRegionOverlayWindow*) override {}
    void overlayDidReselect(RecordingRegionOverlayWindow*, const QRectF& rect) override { changed(rect); }
    void overlayDidResizeRegion(RecordingRegionOverlayWindow*, const QRectF& rect) override { changed(rect); }
    void overlayDidFinishResizing(RecordingRegionOverlayWindow*) override {}
    void overlayDidRequestCancel(RecordingRegionOverlayWindow*) override {
        if (m_callbacks.cancelRequested)
            m_callbacks.cancelRequested();
    }

private:
    void changed(const QRectF& rect) {
        if (m_callbacks.regionChanged)
            m_callbacks.regionChanged(rect);
    }
    std::vector<QPointer<RecordingRegionOverlayWindow>> m_overlays;
    Callbacks m_callbacks;
};

// The view model's hand-off, forwarded to the session coordinator of the capture services.
class Coordinating final : public ScrollingCaptureCoordinating {
public:
    explicit Coordinating(ScrollingCaptureCoordinator& coordinator) : m_coordinator(coordinator) {}
    bool isActive() const override { return m_coordinator.isActive(); }
    void cancel() override { m_coordinator.cancel(); }
    void beginSession(QRectF rect, ImageFormat format,
                      std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
                      std::function<void()> onSessionEnded) override {
        m_coordinator.beginSession(rect, format, std::move(prefetchedContentTask), std::move(onSessionEnded));
    }

private:
    ScrollingCaptureCoordinator& m_coordinator;
};

QCoro::Task<bool> download(QImage image, double scale, ImageFormat format) {
    auto downloading = CaptureDownloadService::shared().download(std::move(image), scale, format,
                                                                 CaptureContext{}, UserDefaults::standard());
    const CaptureDownloadOutcome outcome = co_await downloading;
    co_return outcome.kind() == CaptureDownloadOutcome::Kind::saved;
}

QCoro::Task<std::optional<QUrl>> saveForEditor(QImage image, double scale) {
    auto saving = ScreenCaptureManager::shared().saveProcessedImage(
        std::move(image), CaptureServices::tempCaptureManager().tempCaptureDirectory(), std::nullopt,
        ImageFormat::png(), scale, false, CaptureContext{});
    const CaptureResult result = co_await saving;
    if (!result.isSuccess())
        co_return std::nullopt;
    co_return result.url();
}

std::vector<ScrollingCaptureCoordinator::Screen> screens() {
    std::vector<ScrollingCaptureCoordinator::Screen> out;
    const auto all = QGuiApplication::screens();
    const auto recorded = RecordingScreens::current();
    for (std::size_t i = 0; i < recorded.size() && i < std::size_t(all.size()); ++i)
        out.push_back({recorded[i].frame, recorded[i].visibleFrame, all[qsizetype(i)]->devicePixelRatio()});
    return out;
}

} // namespace

ScrollingCaptureCoordinator& install(ScreenCaptureViewModel& viewModel, LinuxPlatform& platform) {
    static ScrollingCaptureCoordinator* coordinator = [&] {
        static RegionOverlays overlays;
        ScrollingCaptureCoordinator::Dependencies d;
        d.defaults = &UserDefaults::standard();
        d.screens = screens;
        d.space = [] { return RecordingScreens::space(); };
        d.pointerLocation = [] { return RecordingScreens::space().fromRoot(QPointF(QCursor::pos())); };
        d.hasCompositingManager = [] { return WindowSystem::hasCompositingManager(); };
        d.colorScheme = [] { return ThemeManager::shared().systemAppearance(); };
        d.regionOverlays = &overlays;
        d.scrollMonitor = platform.scrollingScrollMonitor();
        d.keyMonitor = platform.scrollingKeyMonitor();
        d.prepareContext = [](QRectF rect, std::shared_ptr<ShareableContentLoad> prefetch) {
            UserDefaults& defaults = UserDefaults::standard();
            CaptureExclusions exclusions;
            exclusions.desktopIcons = defaults.boolValue(QStringLiteral("hideDesktopIcons"));
            exclusions.desktopWidgets = defaults.boolValue(QStringLiteral("hideDesktopWidgets"));
            exclusions.ownApplication = true;
            return ScreenCaptureManager::shared().prepareAreaCapture(rect, false, exclusions,
                                                                     std::move(prefetch));
        };
        d.captureStill =
            [](PreparedAreaCaptureContext context) -> QCoro::Task<CaptureExpected<std::optional<QImage>>> {
            auto capturing = ScreenCaptureManager::shared().capturePreparedArea(std::move(context));
            CaptureExpected<std::optional<PreparedAreaCaptureResult>> result = co_await capturing;
            if (!result)
                co_return std::unexpected(result.error());
            if (!*result)
                co_return std::optional<QImage>();
            co_return std::optional<QImage>((*result)->image);
        };
        d.makeFrameSource = [] {
            return std::make_unique<ScrollingCaptureFrameSource>(30, ScreenCaptureManager::shared());
        };
        d.copyBitmap = [](QImage image, double scale) {
            return ClipboardHelper::shared().copyBitmap(std::move(image), scale);
        };
        d.download = download;
        d.saveForEditor = saveForEditor;
        d.openEditor = [](QUrl url) { AnnotateManager::shared().openAnnotation(url); };
        d.playCaptureSound = [] { SoundManager::shared().playScreenshotCapture(); };
        return new ScrollingCaptureCoordinator(std::move(d), qApp);
    }();
    static Coordinating coordinating(*coordinator);
    viewModel.setScrollingCaptureCoordinator(&coordinating);
    return *coordinator;
}

} // namespace ScrollingCaptureWiring
