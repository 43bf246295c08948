/*
 * Connects the scrolling-capture coordinator to the capture, clipboard, download and input
 * services and adapts it to the interface the view model uses. The view model starts and cancels a
 * session through Session, which forwards to the coordinator; the coordinator works through the
 * lambdas set in install(). RegionBorders shows the region, and its windows report drags to it as
 * their delegate, from where stored callbacks carry them to the session. The wheel monitor and the
 * session object are statics, because raw pointers to them are handed out. A termination step ends
 * a session at quit.
 */
#include "ScrollingCaptureWiring.h"

#include "App/AppTeardown.h"

#include "Features/Annotate/AnnotateManager.h"
#include "Features/Capture/CaptureServices.h"
#include "Features/Capture/ScreenCaptureViewModel.h"
#include "Features/Capture/ScrollingCaptureCoordinating.h"
#include "Features/Recording/Components/RecordingRegionOverlayDelegate.h"
#include "Features/Recording/Components/RecordingRegionOverlayWindow.h"
#include "Features/Recording/Components/RecordingScreens.h"
#include "LinuxPlatform.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/DesktopInputObserver.h"
#include "Platform/Input/SyntheticScrollPoster.h"
#include "Platform/ScreenCapture/PointerControl.h"
#include "Platform/ScreenCapture/ScreenCaptureBackend.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Capture/CaptureDownloadService.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureCoordinator.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureWheelMonitor.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Shared/Services/SoundManager.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

namespace ScrollingCaptureWiring {

namespace {

// How long a quit waits for a session's image: the last frame, the merge and the write of a tall
// image, on a loaded machine.
constexpr int quitSaveTimeoutMs = 20000;

// One border per monitor around the region, its drags reported to the session.
class RegionBorders final : public ScrollingCaptureRegionOverlays, public RecordingRegionOverlayDelegate {
public:
    ~RegionBorders() override { close(); }

    // A second show() replaces the first. The old windows lose their delegate before the new
    // callbacks are stored, so a border of the previous region cannot report into the new ones.
    void show(const QRectF& rect, ScrollingCaptureRegionCallbacks callbacks) override {
        close();
        m_callbacks = std::move(callbacks);
        // The compositor state and the coordinate space are read once, ahead of the loop, so that
        // the borders of one call agree with each other.
        const bool composited = WindowSystem::hasCompositingManager();
        const ScreenSpace space = RecordingScreens::space();
        for (const RecordingScreen& s : RecordingScreens::current()) {
            auto* overlay = new RecordingRegionOverlayWindow(
                {s.rootGeometry, s.frame}, rect, space,
                [] { return RecordingScreens::desktopFrame(RecordingScreens::current()); }, composited);
            overlay->setAccentColor(QuorScreenshotTheme::brandBlue);
            overlay->interactionDelegate = this;
            overlay->setInteractionEnabled(true);
            overlay->orderFrontRegardless();
            m_windows.push_back(overlay);
        }
    }
    void updateHighlight(const QRectF& rect) override {
        for (const auto& w : m_windows)
            if (w)
                w->updateHighlightRect(rect);
    }
    void setInteractionEnabled(bool enabled) override {
        for (const auto& w : m_windows)
            if (w)
                w->setInteractionEnabled(enabled);
    }
    void close() override {
        for (const auto& w : m_windows)
            if (w) {
                // With the delegate cleared first, a late event in a window awaiting deletion has
                // no way back to this object, which may already be gone. hide() takes the border
                // off the screen now, while deleteLater() keeps the window alive until control is
                // back in the event loop, in case close() was reached from one of its own drag
                // events.
                w->interactionDelegate = nullptr;
                w->hide();
                w->deleteLater();
            }
        m_windows.clear();
    }
    QList<QWidget*> windows() const override {
        QList<QWidget*> list;
        for (const auto& w : m_windows)
            if (w)
                list << w;
        return list;
    }

    // The window argument is unused: whichever monitor's border is dragged, the session gets the
    // rect alone. A callback that was not set is skipped, here and in the four handlers below.
    void overlayDidMoveRegion(RecordingRegionOverlayWindow*, const QRectF& rect) override {
        if (m_callbacks.didMove)
            m_callbacks.didMove(rect);
    }
    void overlayDidFinishMoving(RecordingRegionOverlayWindow*) override {
        if (m_callbacks.didFinishMoving)
            m_callbacks.didFinishMoving();
    }
    void overlayDidReselect(RecordingRegionOverlayWindow*, const QRectF& rect) override {
        if (m_callbacks.didReselect)
            m_callbacks.didReselect(rect);
    }
    void overlayDidResizeRegion(RecordingRegionOverlayWindow*, const QRectF& rect) override {
        if (m_callbacks.didResize)
            m_callbacks.didResize(rect);
    }
    void overlayDidFinishResizing(RecordingRegionOverlayWindow*) override {
        if (m_callbacks.didFinishResizing)
            m_callbacks.didFinishResizing();
    }

private:
    // Replaced by show() but left in place by close(), which cuts the path to them by clearing the
    // delegates.
    ScrollingCaptureRegionCallbacks m_callbacks;
    // A QPointer turns null when its window is destroyed elsewhere, hence the null check in each
    // loop over this list.
    std::vector<QPointer<RecordingRegionOverlayWindow>> m_windows;
};

// The view model's side of the session.
class Session final : public ScrollingCaptureCoordinating {
public:
    explicit Session(ScrollingCaptureCoordinator& coordinator) : m_coordinator(coordinator) {}
    bool isActive() const override { return m_coordinator.isActive(); }
    void cancel() override { m_coordinator.cancel(); }
    void beginSession(QRectF rect, ImageFormat format, std::shared_ptr<ShareableContentLoad> prefetched,
                      std::function<void()> onSessionEnded) override {
        m_coordinator.beginSession(rect, format, std::move(prefetched), std::move(onSessionEnded));
    }

private:
    ScrollingCaptureCoordinator& m_coordinator;
};

// Pairs the two screen lists by index, so it relies on both having the same order. With three
// recording screens but two Qt screens, the third gets a pixel ratio of 1.0.
std::vector<ScrollingCaptureCoordinator::Display> displays() {
    std::vector<ScrollingCaptureCoordinator::Display> list;
    const auto screens = RecordingScreens::current();
    const QList<QScreen*> qt = QGuiApplication::screens();
    for (size_t i = 0; i < screens.size(); ++i)
        list.push_back({screens[i].frame, screens[i].visibleFrame,
                        i < size_t(qt.size()) ? qt[qsizetype(i)]->devicePixelRatio() : 1.0});
    // The primary monitor first, as the main display.
    const QScreen* primary = QGuiApplication::primaryScreen();
    // A swap, not a rotation: with the primary at index 2, A B C becomes C B A. The Qt list is not
    // reordered, so the primary matches at one index and later rounds change nothing.
    for (size_t i = 0; i < list.size() && i < size_t(qt.size()); ++i)
        if (qt[qsizetype(i)] == primary && i != 0)
            std::swap(list[0], list[i]);
    return list;
}

} // namespace

void install(ScreenCaptureViewModel& viewModel, LinuxPlatform& platform) {
    // The coordinator's dependencies hold a plain pointer to this monitor, so it must live on
    // after install() returns.
    static ScrollingCaptureWheelMonitor wheel(platform.desktopInput(), &SyntheticScrollPoster::shared(),
                                              [] { return RecordingScreens::space(); });
    ScrollingCaptureCoordinator::Dependencies d;
    d.prepareAreaCapture = [](QRectF rect, CaptureExclusions exclusions,
                              std::shared_ptr<ShareableContentLoad> prefetched) {
        return ScreenCaptureManager::shared().prepareAreaCapture(rect, false, exclusions,
                                                                 std::move(prefetched));
    };
    d.capturePreparedArea = [](PreparedAreaCaptureContext context) {
        return ScreenCaptureManager::shared().capturePreparedArea(std::move(context));
    };
    d.streamConfiguration = [](const PreparedAreaCaptureContext& context) {
        return ScreenCaptureManager::shared().makeAreaStreamConfiguration(context, 30, false);
    };
    d.backend = &ScreenCaptureBackend::shared();
    d.copyBitmap = [](QImage image, double scale) {
        return ClipboardHelper::shared().copyBitmap(std::move(image), scale);
    };
    // The download service announces the saved file: after-capture actions and the history row.
    d.download = [](QImage image, double scale, ImageFormat format) {
        return CaptureDownloadService::shared().download(std::move(image), scale, format, CaptureContext{},
                                                         UserDefaults::standard());
    };
    d.saveForQuit = [](QImage image, double scale, ImageFormat format) {
        return CaptureDownloadService::shared().download(std::move(image), scale, format, CaptureContext{},
                                                         UserDefaults::standard(),
                                                         CaptureDownloadService::Location::exportFolder);
    };
    // Takes no format: the image for the editor is written as PNG to the temporary captures
    // directory, whatever format the session was begun with.
    d.saveForEditor = [](QImage image, double scale) {
        return ScreenCaptureManager::shared().saveProcessedImage(
            std::move(image), CaptureServices::tempCaptureManager().tempCaptureDirectory(), std::nullopt,
            ImageFormat::png(), scale, false, CaptureContext{});
    };
    d.openEditor = [](const QUrl& url) { AnnotateManager::shared().openAnnotation(url); };
    d.playCaptureSound = [] { SoundManager::shared().playScreenshotCapture(); };
    d.displays = displays;
    d.space = [] { return RecordingScreens::space(); };
    d.hasCompositingManager = [] { return WindowSystem::hasCompositingManager(); };
    d.colorScheme = [] { return ThemeManager::shared().systemAppearance(); };
    d.makeRegionOverlays = [] { return std::make_unique<RegionBorders>(); };
    d.ownWindows = [] { return QApplication::topLevelWidgets(); };
    d.scrollMonitor = &wheel;
    d.globalKeyMonitor = platform.scrollingKeyMonitor();
    d.defaults = &UserDefaults::standard();
    d.scrollPoster = &SyntheticScrollPoster::shared();
    d.pointerControl = &PointerControl::shared();
    // Being static, the pointer can be used by the quit step below without a capture. The
    // dependencies are moved out here, so a new one has to be set above this line.
    static auto* coordinator = new ScrollingCaptureCoordinator(std::move(d), qApp);
    AppTeardown::deleteAtExit(coordinator);
    // A quit keeps the image of a session under way: saved (its history row follows) before the
    // process ends. The permit lets that save start although the quit is certain.
    AppTermination::shared().addStep(
        QStringLiteral("scrolling capture"),
        [](const AppTermination::Done& done) {
            // The permit is taken while the callback is being built, before endForQuit() runs, and
            // is held as long as that callback exists. done is copied in, since the reference
            // passed to the step may not last until the image is saved.
            coordinator->endForQuit([permit = AppTermination::shared().permitStepWork(), done] { done(); });
        },
        quitSaveTimeoutMs);
    // Static because the view model is given its address, not a copy.
    static Session session(*coordinator);
    viewModel.setScrollingCaptureCoordinator(&session);
}

} // namespace ScrollingCaptureWiring
