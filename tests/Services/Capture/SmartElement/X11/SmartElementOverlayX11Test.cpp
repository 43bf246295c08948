#include "Platform/Geometry/ScreenSpace.h"
#include "Services/Capture/SmartElement/SmartElementCaptureController.h"
#include "Services/Capture/SmartElement/SmartElementOverlayWindow.h"
#include "X11CaptureFixture.h"
#include "support/TestCompositor.h"
#include "support/TestKWinSuspension.h"
#include "support/TestScreenContent.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

struct StillQueries : SmartElementQueryProviding {
    std::function<void(std::optional<QRectF>)> receiver;
    bool ensureAccessibilityPermission() override { return true; }
    void updateMouseLocation(std::optional<qint32>) override {}
    void cancelPendingQueries() override {}
    QMetaObject::Connection
    subscribeToElementDetected(QObject*, std::function<void(std::optional<QRectF>)> r) override {
        receiver = std::move(r);
        return {};
    }
};

struct RecordingPerformer : SmartElementCapturePerforming {
    std::vector<QRectF> rects;
    QCoro::Task<void> captureRect(QRectF rect) override {
        rects.push_back(rect);
        co_return;
    }
};

// Grabs the whole screen when asked to capture, as the real capture would at that moment.
struct GrabbingPerformer : SmartElementCapturePerforming {
    X11Fixture* f = nullptr;
    std::optional<QImage> screen;
    QCoro::Task<void> captureRect(QRectF) override {
        QRect root;
        for (const auto& d : f->backend.displays())
            root |= d.frame;
        if (auto shot = f->backend.grabRoot(root))
            screen = shot->convertToFormat(QImage::Format_RGB32);
        co_return;
    }
};

bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// The test pattern over the whole display and the controller's dependencies over it.
struct PatternScene {
    X11Fixture f;
    QSize size = f.backend.displays().at(0).frame.size();
    QImage pattern = TestScreenContent::testPattern(size);
    TestScreenContent::PatternWindow desktop{pattern};
    ScreenSpace space{QRect(QPoint(), size)};
    StillQueries queries;

    bool show() {
        desktop.setGeometry(QRect(QPoint(), size));
        desktop.show();
        if (!QTest::qWaitForWindowExposed(&desktop) ||
            !waitUntil([&] { return pixelsOffPattern() == 0; }, 3000))
            return false;
        QCoro::waitFor(f.manager->checkPermission());
        return true;
    }
    // The screen now, and how many of its sampled pixels are not the pattern's.
    QImage screen() {
        const auto shot = f.backend.grabRoot(QRect(QPoint(), size));
        return shot ? shot->convertToFormat(QImage::Format_RGB32) : QImage();
    }
    int pixelsOffPattern(const std::optional<QImage>& shown = std::nullopt) {
        return pixelsOff(pattern, shown);
    }
    // The same against the pattern under the overlay's dim, where nothing is highlighted.
    int pixelsOffDimmedPattern() {
        QImage dimmed = pattern.convertToFormat(QImage::Format_RGB32);
        QPainter painter(&dimmed);
        painter.fillRect(dimmed.rect(), QColor(0, 0, 0, 102));
        painter.end();
        return pixelsOff(dimmed, std::nullopt);
    }
    int pixelsOff(const QImage& expected, const std::optional<QImage>& shown) {
        const QImage image = shown ? *shown : screen();
        if (image.size() != size)
            return size.width() * size.height();
        int off = 0;
        for (int y = 0; y < size.height(); y += 7)
            for (int x = 0; x < size.width(); x += 7)
                off += !ViewRendering::near(QColor(image.pixel(x, y)), QColor(expected.pixel(x, y)), 3);
        return off;
    }
    // Whether the screen shows the element's white border at root (500, 200): the highlight is drawn.
    bool showsHighlight() {
        const auto shot = f.backend.grabRoot(QRect(500, 199, 1, 2));
        return shot && (shot->pixel(0, 0) & 0xffffff) == 0xffffff &&
               (shot->pixel(0, 1) & 0xffffff) == 0xffffff;
    }
    SmartElementCaptureController::Dependencies dependencies(SmartElementCapturePerforming* performer) {
        SmartElementCaptureController::Dependencies d;
        d.snapshotProvider = &queries;
        d.capturePerformer = performer;
        d.screens = [this] { return f.manager->screens(); };
        d.mouseLocation = [] { return QPointF(10, 10); };
        d.windowFactory = SmartElementOverlayWindow::factory(
            [this](const QRectF& frame) { return space.toRoot(frame).toAlignedRect(); },
            [this](const CaptureScreen& screen, const std::vector<quint32>& leftOut) {
                return f.manager->displayStillTaking(screen, leftOut);
            });
        d.observeScreenChanges = false;
        return d;
    }
};

} // namespace

// The real overlay over the test pattern on a server without a compositor: the element shows
// undimmed inside a white border, the rest of the display dimmed, and a click inside commits.
TEST(SmartElementOverlayX11, HighlightsTheElementOverTheStillAndAClickInsideCommits) {
    PatternScene scene;
    ASSERT_TRUE(scene.show());
    const QImage& pattern = scene.pattern;
    const ScreenSpace& space = scene.space;
    StillQueries& queries = scene.queries;
    RecordingPerformer performer;
    const auto d = scene.dependencies(&performer);
    SmartElementCaptureController controller(d);
    controller.startCapture();
    ASSERT_EQ(controller.windows().size(), 1u);
    auto* window = dynamic_cast<SmartElementOverlayWindow*>(controller.windows().begin()->second.get());
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    // Root (300, 200, 400, 250) in the y-up space.
    const QRectF element = space.fromRoot(QRectF(300, 200, 400, 250));
    queries.receiver(element);
    EXPECT_TRUE(waitUntil([&] { return scene.showsHighlight(); }, 3000));
    const QImage screen = scene.screen();
    ASSERT_FALSE(screen.isNull());
    ViewRendering::saveArtifact(screen, "smart-element-highlight");
    EXPECT_EQ(screen.pixel(500, 300), pattern.pixel(500, 300)) << "the element is not dimmed";
    EXPECT_EQ(screen.pixel(500, 200), qRgb(255, 255, 255)) << "the border runs along its edge";
    EXPECT_EQ(screen.pixel(500, 199), qRgb(255, 255, 255));
    const QColor dimmed = ViewRendering::blend(QColor(0, 0, 0, 102), QColor(pattern.pixel(100, 600)));
    EXPECT_TRUE(ViewRendering::near(QColor(screen.pixel(100, 600)), dimmed, 3));

    ASSERT_TRUE(xdotool({"mousemove", "450", "300"}));
    QTest::qWait(100);
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(waitUntil([&] { return !performer.rects.empty(); }, 3000));
    EXPECT_EQ(performer.rects, std::vector<QRectF>{element});
    EXPECT_FALSE(controller.isActive());
    EXPECT_TRUE(controller.windows().empty());
}

// With a compositor: the commit's capture runs once the compositor has drawn the screen without
// the overlay, so it holds no dim pixel.
TEST(SmartElementOverlayX11, WithACompositorTheCommitsCaptureHoldsNoDimPixel) {
    TestCompositor compositor;
    ASSERT_TRUE(compositor.isRunning());
    PatternScene scene;
    ASSERT_TRUE(scene.show());
    GrabbingPerformer performer;
    performer.f = &scene.f;
    const auto d = scene.dependencies(&performer); // see-through under the compositor
    const ScreenSpace& space = scene.space;
    StillQueries& queries = scene.queries;
    SmartElementCaptureController controller(d);
    controller.startCapture();
    ASSERT_EQ(controller.windows().size(), 1u);
    auto* window = dynamic_cast<SmartElementOverlayWindow*>(controller.windows().begin()->second.get());
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    queries.receiver(space.fromRoot(QRectF(300, 200, 400, 250)));
    ASSERT_TRUE(waitUntil([&] { return scene.showsHighlight(); }, 3000))
        << "the compositor never drew the highlight";
    ASSERT_TRUE(xdotool({"mousemove", "450", "300"}));
    QTest::qWait(100);
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(waitUntil([&] { return performer.screen.has_value(); }, 3000));
    EXPECT_EQ(scene.pixelsOffPattern(performer.screen), 0)
        << "pixels of the capture that are not the screen's";
}

// The compositor stops while the overlay is up (xcompmgr ends; on KWin's desktop KWin suspends its
// compositing, keeping its selection): the overlay, near-clear, would show black; it shows the
// screen beneath it dimmed, from a still it leaves itself out of, and highlights over it.
TEST(SmartElementOverlayX11, AfterTheCompositorStopsTheScreenShowsDimmedAndNotBlack) {
    const bool kwin = TestKWinSuspension::available();
    std::optional<TestCompositor> compositor;
    if (!kwin) {
        compositor.emplace();
        ASSERT_TRUE(compositor->isRunning());
    }
    PatternScene scene;
    ASSERT_TRUE(scene.show());
    RecordingPerformer performer;
    SmartElementCaptureController controller(scene.dependencies(&performer));
    controller.startCapture();
    ASSERT_EQ(controller.windows().size(), 1u);
    auto* window = dynamic_cast<SmartElementOverlayWindow*>(controller.windows().begin()->second.get());
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(waitUntil([&] { return scene.pixelsOffDimmedPattern() == 0; }, 5000))
        << "the compositor never showed the screen dimmed";

    TestKWinSuspension suspension;
    if (kwin) {
        ASSERT_TRUE(suspension.suspend()) << "KWin did not suspend its compositing";
    }
    compositor.reset();
    ASSERT_TRUE(waitUntil([] { return !WindowSystem::hasCompositingManager(); }, 5000));
    // Its still is taken while this thread repaints the pattern beneath for it: the screen is read
    // once it is there.
    ASSERT_TRUE(waitUntil([&] { return window->overlayView()->backdrop.has_value(); }, 5000))
        << "the overlay took no still once the compositor stopped";
    const bool dimmed = waitUntil([&] { return scene.pixelsOffDimmedPattern() == 0; }, 5000);
    ViewRendering::saveArtifact(scene.screen(), "smart-element-after-the-compositor");
    ASSERT_TRUE(dimmed) << scene.pixelsOffDimmedPattern() << " sampled pixels are not the dimmed screen";
    scene.queries.receiver(scene.space.fromRoot(QRectF(300, 200, 400, 250)));
    EXPECT_TRUE(waitUntil([&] { return scene.showsHighlight(); }, 3000));
    EXPECT_EQ(scene.screen().pixel(500, 300), scene.pattern.pixel(500, 300)) << "the element is not dimmed";
}
