#include "Features/Recording/Components/RecordingRegionOverlayGeometry.h"
#include "Features/Recording/Components/RecordingToolbarPlacement.h"

#include <gtest/gtest.h>

namespace G = RecordingRegionOverlayGeometry;
namespace T = RecordingToolbarPlacement;
using H = RecordingResizeHandle;

TEST(RecordingRegionOverlay, HandleResizeKeepsFiftyPointsAndTheOppositeEdge) {
    const QRectF start(100, 100, 200, 150); // y-up: top edge at 250
    const QRectF desktop(0, 0, 1000, 800);
    struct Case {
        H handle;
        QPointF delta;
        QRectF expected;
    };
    const Case cases[] = {
        {H::right, {30, 0}, {100, 100, 230, 150}},
        {H::topLeft, {-10, 20}, {90, 100, 210, 170}},
        {H::bottomRight, {10, 20}, {100, 120, 210, 130}},
        {H::left, {400, 0}, {250, 100, 50, 150}},   // past the right edge: 50 wide, right edge kept
        {H::bottom, {0, 500}, {100, 200, 200, 50}}, // past the top: 50 high, top edge kept
        {H::bottomLeft, {500, 500}, {250, 200, 50, 50}},
        {H::top, {0, -400}, {100, 100, 200, 50}},
        {H::left, {-300, 0}, {0, 100, 300, 150}},        // stops at the desktop's left edge
        {H::topRight, {900, 900}, {100, 100, 900, 700}}, // and at its right and top edges
    };
    for (const Case& c : cases)
        EXPECT_EQ(G::resizedRect(c.handle, start, c.delta, desktop), c.expected) << int(c.handle);
}

TEST(RecordingRegionOverlay, MoveStaysInsideTheDesktopAndHitsPreferCorners) {
    const QRectF desktop(0, -180, 1920, 1080);
    EXPECT_EQ(G::movedRect({-50, 2000}, {200, 100}, desktop), QRectF(0, 800, 200, 100));
    EXPECT_EQ(G::movedRect({1900, -500}, {200, 100}, desktop), QRectF(1720, -180, 200, 100));
    EXPECT_EQ(G::movedRect({10, 10}, {200, 100}, desktop), QRectF(10, 10, 200, 100));

    const QRectF small(100, 100, 20, 20); // corner and edge squares overlap
    EXPECT_EQ(G::handleAt({110, 120}, small), H::topLeft);
    EXPECT_EQ(G::handleAt({120, 100}, small), H::bottomRight);
    const QRectF big(100, 100, 300, 200);
    EXPECT_EQ(G::handleAt({250, 300}, big), H::top);
    EXPECT_EQ(G::handleAt({412, 200}, big), H::right);
    EXPECT_EQ(G::handleAt({413, 200}, big), std::nullopt);
    EXPECT_EQ(G::handleAt({250, 200}, big), std::nullopt);
    // Both end pixels in; a pointer sample is the top-left corner of its pixel, below it here.
    EXPECT_EQ(G::spanned({50, 10}, {5, 40}), QRectF(5, 9, 46, 31));
    EXPECT_EQ(G::spanned({0, 1080}, {1919, 1}), QRectF(0, 0, 1920, 1080));
}

TEST(RecordingRegionOverlay, SizeBadgeSitsAboveTheTopEdgeOrJustInside) {
    const QRectF bounds(0, 0, 800, 600);
    // Above the top edge (y-up: the badge's bottom is 6 points over maxY).
    EXPECT_EQ(G::badgeRect({100, 100, 200, 100}, {200, 100}, bounds, 59.2), QRectF(100, 206, 76, 24));
    // Near the top of the monitor: inside the top edge instead.
    EXPECT_EQ(G::badgeRect({100, 500, 200, 90}, {200, 90}, bounds, 60), QRectF(100, 560, 76, 24));
    // Crossing the right edge: shifted left into the monitor; left of it: raised to 0.
    EXPECT_EQ(G::badgeRect({780, 100, 200, 100}, {200, 100}, bounds, 60)->x(), 724);
    EXPECT_EQ(G::badgeRect({-80, 100, 200, 100}, {200, 100}, bounds, 60)->x(), 0);
    EXPECT_FALSE(G::badgeRect({100, 100, 0.5, 100}, {0.5, 100}, bounds, 60));
}

TEST(RecordingToolbarPlacement, PanelAndPreRecordPlacement) {
    const QRectF screen(0, 0, 1440, 875);
    const QSizeF bar(300, 44);
    // Centred under the selection, 10 below it.
    EXPECT_EQ(T::frameOrigin(bar, {400, 300, 400, 300}, screen), QPointF(450, 246));
    // Too near the bottom: inside, 24 above the selection's bottom.
    EXPECT_EQ(T::frameOrigin(bar, {400, 40, 400, 300}, screen), QPointF(450, 64));
    // Near the left edge: 10 from it.
    EXPECT_EQ(T::frameOrigin(bar, {0, 300, 100, 100}, screen), QPointF(10, 246));
    // A whole-screen selection keeps the bar inside the margins.
    EXPECT_EQ(T::frameOrigin(bar, screen, screen), QPointF(570, 24));
    const QSizeF panel(300, 120);
    EXPECT_EQ(T::recordPanelOrigin(panel, {400, 300, 324, 144}, screen), QPointF(412, 312));
    EXPECT_EQ(T::recordPanelOrigin(panel, {400, 300, 323, 144}, screen), QPointF(411.5, 170));
}

// While recording the bar never covers the rectangle: below, above, another monitor, or nothing.
TEST(RecordingToolbarPlacement, RecordingBarStaysOutOfTheRectangle) {
    const QRectF a(0, 0, 1280, 1080), b(1280, 600, 640, 480);
    const QSizeF bar(300, 44);
    EXPECT_EQ(T::recordingBarOrigin(bar, {400, 300, 400, 300}, {a, b}, a), QPointF(450, 246));
    EXPECT_EQ(T::recordingBarOrigin(bar, {400, 30, 400, 300}, {a, b}, a), QPointF(450, 340));
    const auto other = T::recordingBarOrigin(bar, {0, 20, 1280, 1040}, {a, b}, a);
    ASSERT_TRUE(other);
    EXPECT_TRUE(b.contains(QRectF(*other, bar)));
    EXPECT_FALSE(T::recordingBarOrigin(bar, a, {a}, a)); // the whole monitor of a one-monitor desktop
}

TEST(RecordingToolbarPlacement, SavedOriginIsClampedToAVisibleScreenAndReadBack) {
    const QRectF a(0, 0, 1280, 1080), b(1280, 600, 640, 480);
    const QSizeF size(332, 76);
    EXPECT_EQ(T::clampOriginToVisibleScreens({1900, 700}, size, {a, b}), QPointF(1588, 700));
    // On a monitor that is gone: the one overlapped most, else the first.
    EXPECT_EQ(T::clampOriginToVisibleScreens({1600, 1050}, size, {a, b}), QPointF(1588, 1004));
    EXPECT_EQ(T::clampOriginToVisibleScreens({5000, 5000}, size, {a, b}), QPointF(948, 1004));
    EXPECT_EQ(T::clampedOrigin({5, 5}, {2000, 2000}, a), QPointF(0, 0));
    EXPECT_EQ(T::pointText({412, -36.5}), QStringLiteral("{412, -36.5}"));
    EXPECT_EQ(T::pointFromText(QStringLiteral("{412, -36.5}")), QPointF(412, -36.5));
    EXPECT_FALSE(T::pointFromText(QStringLiteral("412, 36")));
    EXPECT_FALSE(T::pointFromText(QString()));
}
