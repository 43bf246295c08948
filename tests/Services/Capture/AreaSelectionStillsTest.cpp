// What each overlay shows of the screen below it, with and without a compositing manager.

#include "AreaSelectionControllerFixture.h"
#include "Services/Capture/AreaSelectionOverlayLayers.h"
#include "support/WaitUntil.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using P = AreaSelectionWindowDelegate::Pointer;

QImage plain(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The view painted over `before`, as the window's last frame, without a background of Qt's own.
QImage paintOver(AreaSelectionOverlayView& view, const QImage& before) {
    QImage out = before.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    view.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}

bool shows(const AreaSelectionOverlayView* view) {
    return view->currentBackdropImage() && !view->layers().snapshotHidden;
}

} // namespace

TEST(AreaSelectionOverlayView, AHiddenBackdropDrawsNothingAndEachFrameReplacesTheLast) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    AreaSelectionOverlayView view(defaults, nullptr);
    view.updateBounds(QRectF(0, 0, 200, 100));
    view.setLivePassthroughInput(true); // undimmed, as a live session before its first drag
    const QImage lastFrame = plain({200, 100}, Qt::red);

    view.applyBackdrop({1, plain({200, 100}, Qt::magenta), 1, false}, false);
    const QImage hidden = paintOver(view, lastFrame);
    view.applyBackdrop({1, plain({200, 100}, Qt::magenta), 1, true}, false);
    const QImage shown = paintOver(view, lastFrame);
    view.clearBackdrop();
    const QImage none = paintOver(view, lastFrame);
    for (const QPoint p : {QPoint(2, 2), QPoint(100, 50), QPoint(150, 20)}) {
        SCOPED_TRACE(p.x());
        EXPECT_EQ(QColor(shown.pixel(p)), QColor(Qt::magenta));
        for (const QImage& image : {hidden, none}) {
            const QColor c = QColor::fromRgba(image.pixel(p));
            EXPECT_LE(c.alpha(), 1) << "neither the still nor the last frame shows: "
                                    << c.name(QColor::HexArgb).toStdString();
        }
    }
}

// A still of a scaled display goes onto the window's pixels one for one, also where the display is
// no whole number of points (1366 pixels at 1.5 are 910.67 points, rounded to 911): drawn over its
// points, it would lose a column there.
TEST(AreaSelectionOverlayLayers, AStillOfAScaledDisplayIsDrawnOnItsOwnPixels) {
    for (const QSize pixels : {QSize(1366, 768), QSize(1600, 1200), QSize(1280, 1024)}) {
        SCOPED_TRACE(pixels.width());
        QImage still(pixels, QImage::Format_RGB32);
        for (int y = 0; y < still.height(); ++y)
            for (int x = 0; x < still.width(); ++x)
                still.setPixel(x, y, qRgb(x * 7 & 0xff, y * 13 & 0xff, (x ^ y) & 0xff));
        const double scale = 1.5;
        const QSizeF points(std::lround(pixels.width() / scale), std::lround(pixels.height() / scale));
        // The backing store Qt gives a window of those points.
        QImage window((points * scale).toSize().expandedTo(pixels), QImage::Format_ARGB32_Premultiplied);
        window.setDevicePixelRatio(scale);
        window.fill(Qt::black);
        AreaSelectionOverlayLayers layers;
        layers.snapshotHidden = false;
        layers.dimHidden = true;
        const std::vector<std::pair<QRectF, QImage>> popovers;
        const QFont font;
        {
            QPainter p(&window);
            layers.paint(p, points, {&still, popovers, QColor(), true, font});
        }
        EXPECT_TRUE(window.copy(QRect(QPoint(), pixels)).convertToFormat(QImage::Format_RGB32) == still)
            << "the still was resampled";
    }
}

TEST(AreaSelectionController, LiveDisplaysShowThroughWithACompositorAndAStillWithout) {
    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing ? "compositor" : "plain server");
        ControllerFixture f({}, compositing);
        f.controller->startSelection(SelectionMode::screenshot, {}, [](auto) {});
        EXPECT_EQ(f.captures, compositing ? 1 : 2) << "the magnifier's still only, under a compositor";
        EXPECT_TRUE(f.w(1)->overlayView()->currentBackdropImage());
        EXPECT_EQ(shows(f.w(1)->overlayView()), !compositing);
        EXPECT_EQ(shows(f.w(2)->overlayView()), !compositing);
        f.controller->cancelSelection();

        // A frozen session picking windows: the display left unfrozen is never an empty overlay.
        f.captures = 0;
        auto options = f.frozen({1});
        options.applicationConfiguration.emplace();
        options.initialInteractionMode = AreaSelectionInteractionMode::applicationWindow;
        f.controller->startSelection(SelectionMode::screenshot, std::move(options), [](auto) {});
        EXPECT_EQ(f.captures, compositing ? 0 : 1);
        EXPECT_EQ(f.controller->selectionBackdrops().keys(), QList<quint32>{1}) << "display 2 stays live";
        EXPECT_TRUE(shows(f.w(1)->overlayView()));
        EXPECT_EQ(shows(f.w(2)->overlayView()), !compositing);
        f.controller->cancelSelection();

        // A drag reaching the unfrozen display selects there live; without a compositor its
        // still stays.
        f.controller->startSelection(SelectionMode::screenshot, f.frozen({1}), [](auto) {});
        f.pointer(P::down, {900, 600});
        f.pointer(P::dragged, {1200, 700});
        EXPECT_TRUE(f.controller->liveFallbackDisplayIDs().contains(2));
        EXPECT_EQ(shows(f.w(2)->overlayView()), !compositing);
        f.controller->cancelSelection();
    }
}

// The compositor stops mid-session (xcompmgr ends, KWin suspends its compositing): each live
// display shows a still taken then, our overlays left out of it, and the screen through again once
// one runs; a frozen display keeps its still throughout.
TEST(AreaSelectionController, LiveDisplaysFollowACompositorThatStopsAndStartsMidSession) {
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "display 1 frozen" : "live");
        ControllerFixture f({}, true);
        auto options = frozen ? f.frozen({1}) : AreaSelectionController::SessionOptions{};
        options.applicationConfiguration.emplace();
        options.initialInteractionMode = AreaSelectionInteractionMode::applicationWindow;
        f.controller->startSelection(SelectionMode::screenshot, std::move(options), [](auto) {});
        ASSERT_TRUE(f.compositorChanged);
        const auto red = [&](quint32 id) {
            const auto image = f.w(id)->overlayView()->currentBackdropImage();
            return shows(f.w(id)->overlayView()) && image && image->pixelColor(0, 0) == QColor(Qt::red);
        };
        for (int round = 0; round < 2; ++round) {
            f.compositing = false;
            f.compositorChanged(false);
            ASSERT_TRUE(waitUntil([&] { return red(2) && (frozen || red(1)); }, 5000))
                << "a live display shows no still of the screen as it is now";
            EXPECT_EQ(f.stillLeftOut.size(), 2u) << "both overlays are left out of it";
            EXPECT_EQ(red(1), !frozen);
            EXPECT_TRUE(shows(f.w(1)->overlayView()));
            f.compositing = true;
            f.compositorChanged(true);
            EXPECT_FALSE(shows(f.w(2)->overlayView()));
            EXPECT_EQ(shows(f.w(1)->overlayView()), frozen);
        }
        f.controller->cancelSelection();
    }
}

// A caller that takes stills of the screen after the selection: the overlay is gone before
// them (X11 cannot leave it out of a grab cheaply), compositor or not.
TEST(AreaSelectionController, TheOverlayGoesBeforeTheCallerTakesItsStills) {
    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing ? "compositor" : "plain server");
        ControllerFixture f({}, compositing);
        AreaSelectionController::SessionOptions options;
        options.dismissesAfterSelection = false;
        std::optional<AreaSelectionResult> result;
        bool visibleAtCompletion = true;
        f.controller->startSelection(SelectionMode::screenshot, std::move(options), [&](auto r) {
            result = r;
            visibleAtCompletion = f.w(1)->isVisible() || f.w(2)->isVisible();
        });
        f.pointer(P::down, {100, 100});
        f.pointer(P::dragged, {300, 200});
        ASSERT_TRUE(f.w(1)->overlayView()->layers().selectionBorder);
        f.pointer(P::up, {300, 200});
        ASSERT_TRUE(result);
        EXPECT_FALSE(visibleAtCompletion);
        f.controller->cancelSelection();
    }
}

TEST(AreaSelectionController, ABackdropArrivingDuringADragWaitsForItsEnd) {
    ControllerFixture f({}, true);
    f.controller->startSelection(SelectionMode::screenshot, f.frozen({1}), [](auto) {});
    f.pointer(P::down, {100, 100});
    f.pointer(P::dragged, {103, 103});
    const AreaSelectionBackdrop late = ControllerFixture::backdrop(2, {600, 400});
    f.controller->applyBackdrop(late, 2, false);
    EXPECT_TRUE(f.controller->selectionBackdrops().contains(2));
    EXPECT_FALSE(f.w(2)->overlayView()->currentBackdropImage()) << "no picture changes under a drag";
    f.pointer(P::up, {103, 103}); // too small: the session goes on
    ASSERT_TRUE(f.controller->isPresenting());
    ASSERT_TRUE(f.w(2)->overlayView()->currentBackdropImage());
    EXPECT_EQ(*f.w(2)->overlayView()->currentBackdropImage(), late.image);
    EXPECT_TRUE(shows(f.w(2)->overlayView()));
    f.controller->cancelSelection();

    // Without a compositor a magnifier-only still is shown all the same.
    ControllerFixture plainServer;
    plainServer.controller->startSelection(SelectionMode::screenshot, plainServer.frozen({1}), [](auto) {});
    AreaSelectionBackdrop unshown = ControllerFixture::backdrop(2, {600, 400});
    unshown.isVisible = false;
    plainServer.controller->applyBackdrop(unshown, 2, false);
    EXPECT_TRUE(shows(plainServer.w(2)->overlayView()));
    plainServer.controller->cancelSelection();
}

TEST(AreaSelectionController, DisplaysAttachedOrDetachedMidSessionJoinOrLeaveIt) {
    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing ? "compositor" : "plain server");
        ControllerFixture f({}, compositing);
        int calls = 0;
        f.controller->startSelection(SelectionMode::screenshot, {}, [&](auto) { ++calls; });
        f.screens.push_back(screen(3, QRectF(-500, 0, 500, 800)));
        f.controller->refreshWindowPool();
        ASSERT_TRUE(f.w(3));
        EXPECT_TRUE(f.w(3)->isVisible());
        EXPECT_TRUE(f.w(3)->overlayView()->selectionEnabled());
        f.screens.erase(f.screens.begin() + 1); // display 2 goes
        f.controller->refreshWindowPool();
        EXPECT_FALSE(f.w(2));
        EXPECT_TRUE(f.controller->isPresenting());
        f.pointer(P::down, {-400, 100});
        f.controller->areaSelectionWindowPointerEvent(f.w(3), P::dragged, {-300, 200});
        f.controller->areaSelectionWindowPointerEvent(f.w(3), P::up, {-300, 200});
        EXPECT_EQ(calls, 1);
    }
}

namespace {

struct PickedWindows : AreaSelectionOverlayViewDelegate {
    std::vector<quint32> picked;
    void overlayViewDidRequestDisplayActivation(AreaSelectionOverlayView*) override {}
    void overlayViewDidRequestImmediateManualSelection(AreaSelectionOverlayView*) override {}
    void overlayViewManualSelectionBeganAt(AreaSelectionOverlayView*, QPointF) override {}
    void overlayViewManualSelectionChangedTo(AreaSelectionOverlayView*, QPointF) override {}
    void overlayViewManualSelectionEndedAt(AreaSelectionOverlayView*, QPointF) override {}
    void overlayViewDidSelectRect(AreaSelectionOverlayView*, QRectF) override {}
    void overlayViewDidSelectWindow(AreaSelectionOverlayView*, const WindowCaptureTarget& t) override {
        picked.push_back(t.windowID);
    }
    void overlayViewDidCancel(AreaSelectionOverlayView*) override {}
};

} // namespace

// A click on a window right after the switch to picking windows, before the window list has
// arrived, picks that window once it does; a new selection forgets it.
TEST(AreaSelectionOverlayView, AWindowClickedBeforeTheListArrivesIsPickedWhenItDoes) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    for (const bool resetFirst : {false, true}) {
        SCOPED_TRACE(resetFirst);
        AreaSelectionOverlayView view(defaults, nullptr);
        PickedWindows delegate;
        view.delegate = &delegate;
        view.updateBounds(QRectF(0, 0, 400, 300));
        view.setSelectionEnabled(true);
        view.setAllowsApplicationWindowSelection(true);
        view.setInteractionMode(AreaSelectionInteractionMode::applicationWindow, true);
        view.handlePrimaryMouseDown({150, 150});
        view.handlePrimaryMouseUp({150, 150});
        EXPECT_TRUE(delegate.picked.empty());
        if (resetFirst)
            view.resetSelection();
        WindowSelectionSnapshot snapshot;
        WindowSelectionCandidate other;
        other.target.windowID = 7;
        other.target.frame = QRectF(300, 200, 50, 50);
        WindowSelectionCandidate under;
        under.target.windowID = 9;
        under.target.frame = QRectF(100, 100, 120, 100);
        snapshot.orderedCandidates = {other, under};
        view.setWindowSelectionSnapshot(snapshot);
        EXPECT_EQ(delegate.picked, resetFirst ? std::vector<quint32>{} : std::vector<quint32>{9});
        view.setWindowSelectionSnapshot(snapshot); // picked once only
        EXPECT_EQ(delegate.picked.size(), resetFirst ? 0u : 1u);
    }
}
