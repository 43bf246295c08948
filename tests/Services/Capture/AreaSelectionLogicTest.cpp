/*
 * Checks the arithmetic and decisions behind area selection by calling them directly, without
 * starting a selection session. The tests feed literal inputs, often as a table of cases, to the
 * geometry, bubble, cursor, magnifier, backdrop and window-healing helpers and compare the answers
 * exactly or within a small tolerance. Points and rectangles are y-up while image rows run
 * top-down, so many expected values contain a vertical flip. The tint and magnifier tests carry
 * state from one call to the next, so the order of their steps is part of what they check.
 */
#include "CaptureScreens.h"
#include "Services/Capture/AreaSelectionBackdropPixels.h"
#include "Services/Capture/AreaSelectionDisplayGeometry.h"
#include "Services/Capture/AreaSelectionMagnifier.h"
#include "Services/Capture/AreaSelectionMoveLogic.h"
#include "Services/Capture/AreaSelectionPresentationLogic.h"
#include "Services/Capture/CoordinateBubbleStyle.h"
#include "Services/Capture/SelectionCursors.h"

#include <gtest/gtest.h>

namespace {

// The two screens share the edge x = 1000 and are equally large, so a rectangle across that edge
// divides by width alone. Their order matters too, because ties go to the earlier entry.
std::vector<CaptureScreen> twoSideBySide() {
    return {screen(1, QRectF(0, 0, 1000, 1000)), screen(2, QRectF(1000, 0, 1000, 1000))};
}

} // namespace

TEST(AreaSelectionMoveLogic, TheRectangleFollowsThePointerAndKeepsItsSize) {
    // The pointer was at (300, 250) when the move began and the rectangle started at (100, 200),
    // so the offset to preserve is (200, 50).
    const AreaSelectionMoveAnchors anchors{QPointF(100, 200), QPointF(300, 250)};
    struct Case {
        QPointF pointer, start, current;
    };
    for (const Case& c : std::vector<Case>{
             {{310, 245}, {110, 195}, {310, 245}}, // moved by (10, -5)
             {{300, 250}, {100, 200}, {300, 250}}, // back at the anchor: the original start
             {{0, 0}, {-200, -50}, {0, 0}},
         }) {
        // The start shifts by pointer minus anchor and the current corner is the pointer itself.
        // For (0, 0) the shift is (-300, -250), which puts the start at (-200, -50): negative
        // coordinates come back unclamped.
        const auto [start, current] = AreaSelectionMoveLogic::movedSelection(c.pointer, anchors);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(current, c.current);
        // Holds for any row added to the table: the vector between the corners, and with it the
        // size, must equal the one at the anchor.
        EXPECT_EQ(current - start, anchors.anchor - anchors.originStart);
    }
}

TEST(CoordinateBubble, SitsRightAndBelowThePointerAndFlipsAtTheEdges) {
    const QRectF bounds(0, 0, 1512, 982);
    const QSizeF text(30, 26);
    struct Case {
        QPointF pointer, origin;
    };
    // The gap is 12 across and 4 below: 500 + 12 = 512 and 500 - 4 - 26 = 470. At x = 1500 the
    // text would end at 1542, past 1512, so it moves to 1500 - 12 - 30 = 1458. At y = 20 it would
    // start at -10, so it moves up to 20 + 12 = 32. The axes flip independently.
    for (const Case& c : std::vector<Case>{
             {{500, 500}, {512, 470}},   // right of and below the pointer (y up)
             {{1500, 500}, {1458, 470}}, // past the right edge: to its left
             {{500, 20}, {512, 32}},     // past the bottom edge: above it
             {{1500, 20}, {1458, 32}},   // the corner: both
         })
        EXPECT_EQ(CoordinateBubbleStyle::textOrigin(c.pointer, text, bounds), c.origin) << c.pointer.x();
    // The background adds 4 points on the left and right and 2 at the top and bottom, so 30 × 26
    // grows to 38 × 30.
    EXPECT_EQ(CoordinateBubbleStyle::backgroundRect(QRectF(10, 10, 30, 26)), QRectF(6, 8, 38, 30));
}

TEST(AreaSelectionDisplayGeometry, OwnerAndTouchedDisplaysOfARectangle) {
    const auto screens = twoSideBySide();
    using G = std::optional<quint32>;
    // The owner is the screen with the largest overlap. Here x runs from 800 to 1100, which gives
    // 200 points of width to screen 1 and 100 to screen 2.
    EXPECT_EQ(AreaSelectionDisplayGeometry::primaryDisplayID(QRectF(800, 100, 300, 100), G(9), screens),
              G(1));
    EXPECT_EQ(AreaSelectionDisplayGeometry::primaryDisplayID(QRectF(850, 100, 300, 100), G(9), screens), G(1))
        << "equal areas: the screen listed first";
    // From 950 to 1250, screen 1 keeps 50 points of width and screen 2 gets 250, so the listing
    // order no longer matters.
    EXPECT_EQ(AreaSelectionDisplayGeometry::primaryDisplayID(QRectF(950, 100, 300, 100), G(9), screens),
              G(2));
    // A rectangle that touches no screen returns the fallback passed in, here 9, even though no
    // screen in the list has that ID.
    EXPECT_EQ(AreaSelectionDisplayGeometry::primaryDisplayID(QRectF(5000, 0, 10, 10), G(9), screens), G(9));
    EXPECT_EQ(AreaSelectionDisplayGeometry::displayIDsIntersecting(QRectF(800, 100, 300, 100), screens),
              (QSet<quint32>{1, 2}));
    EXPECT_TRUE(
        AreaSelectionDisplayGeometry::displayIDsIntersecting(QRectF(5000, 0, 10, 10), screens).isEmpty());
    // A display ID of 0 counts as no ID: the rectangle still overlaps that screen, but 0 must not
    // enter the set.
    auto unnumbered = screens;
    unnumbered[0].displayID = 0;
    EXPECT_EQ(AreaSelectionDisplayGeometry::displayIDsIntersecting(QRectF(800, 100, 300, 100), unnumbered),
              (QSet<quint32>{2}));
}

// The pixels under both pointer positions are in (a sample is the top-left corner of its pixel,
// which in the y-up space lies below it): corner to corner is the whole screen.
TEST(AreaSelectionDisplayGeometry, ASpannedRectHoldsThePixelsUnderBothEnds) {
    const struct {
        QPointF a, b;
        double pixel;
        QRectF rect;
    } cases[] = {
        {{0, 1080}, {1919, 1}, 1, {0, 0, 1920, 1080}}, // root (0, 0) to (1919, 1079)
        {{1919, 1}, {0, 1080}, 1, {0, 0, 1920, 1080}}, // the other way
        {{30, 40}, {10, 90}, 1, {10, 39, 21, 51}},
        {{500, 500}, {500, 500}, 1, {500, 499, 1, 1}},   // a click: its one pixel
        {{0, 540}, {959.5, 0.5}, 0.5, {0, 0, 960, 540}}, // twice as many pixels as points
    };
    // The pixel size is added on the right and at the bottom, whichever end comes first. For (30,
    // 40) and (10, 90), x runs from 10 to 30 + 1 and y from 40 - 1 to 90, giving 21 × 51. With
    // half-point pixels, 959.5 + 0.5 reaches the full width of 960.
    for (const auto& c : cases)
        EXPECT_EQ(AreaSelectionDisplayGeometry::spannedRect(c.a, c.b, c.pixel), c.rect)
            << c.a.x() << "," << c.a.y() << " to " << c.b.x() << "," << c.b.y();
}

TEST(AreaSelectionPresentationLogic, IssuesInTheirOrder) {
    const QRectF frame(0, 0, 1512, 982);
    using I = AreaSelectionPresentationIssue;
    struct Case {
        AreaSelectionPresentationState state;
        std::vector<I> issues;
    };
    // A healthy window: both frames agree, alpha is exactly 1 and the window server's answer is
    // unknown. Unknown is not an issue; in the table below just an explicit false is.
    const AreaSelectionPresentationState ok{true, true, true, 1.0, frame, frame, std::nullopt};
    // Changes a copy of the healthy state, so each row differs from it in just the fields its
    // lambda sets and rows cannot affect one another.
    auto with = [&](auto change) {
        auto s = ok;
        change(s);
        return s;
    };
    // The vectors are compared in order, so notVisible must come before offActiveSpace when both
    // apply. Small deviations count as well: an alpha of 0.999 or a shift of half a point is
    // reported.
    for (const Case& c : std::vector<Case>{
             {ok, {}},
             {with([](auto& s) { s.alphaValue = 0.999; }), {I::unexpectedAlpha}},
             {with([](auto& s) { s.windowFrame.translate(0.5, 0); }), {I::frameMismatch}},
             {with([](auto& s) { s.isVisible = s.isOnActiveSpace = false; }),
              {I::notVisible, I::offActiveSpace}},
             {with([](auto& s) { s.isOcclusionVisible = false; }), {I::occluded}},
             {with([](auto& s) { s.onScreenPerWindowServer = false; }), {I::notOnScreenPerWindowServer}},
             {with([](auto& s) { s.onScreenPerWindowServer = true; }), {}},
         })
        EXPECT_EQ(AreaSelectionPresentationLogic::issues(c.state), c.issues);
}

TEST(AreaSelectionPresentationLogic, HealingEscalatesAndFallsBackToReasserting) {
    using I = AreaSelectionPresentationIssue;
    using A = AreaSelectionPresentationHealAction;
    // A frame mismatch gets a reassert on tick 1 and a new window on tick 2, while a window off
    // the active space or missing from the window server skips the reassert. Once recreations
    // reach the limit of 2 passed below, the app is activated too. If lastResort is already set,
    // the answer drops back to reassert. No issues means no action, whatever the tick count.
    struct Case {
        std::vector<I> issues;
        int ticks, recreations;
        bool lastResort;
        std::optional<A> action;
    };
    for (const Case& c : std::vector<Case>{
             {{}, 3, 0, false, std::nullopt},
             {{I::frameMismatch}, 1, 0, false, A::reassert},
             {{I::frameMismatch}, 2, 0, false, A::recreateWindow},
             {{I::offActiveSpace}, 1, 1, false, A::recreateWindow},
             {{I::offActiveSpace}, 1, 2, false, A::activateAndRecreate},
             {{I::offActiveSpace}, 1, 2, true, A::reassert},
             {{I::notOnScreenPerWindowServer}, 1, 0, false, A::recreateWindow},
             {{I::notOnScreenPerWindowServer}, 1, 2, false, A::activateAndRecreate},
         })
        EXPECT_EQ(
            AreaSelectionPresentationLogic::healAction(c.issues, c.ticks, c.recreations, 2, c.lastResort),
            c.action)
            << c.ticks << " " << c.recreations;
    // The raw strings equal the enumerator names and can be parsed back, so renaming an enumerator
    // changes the text that readers of these strings see.
    EXPECT_EQ(toRaw(I::notOnScreenPerWindowServer), "notOnScreenPerWindowServer");
    EXPECT_EQ(fromRaw<A>(u"activateAndRecreate"), A::activateAndRecreate);
}

TEST(AreaSelectionBackdropPixels, CopyIsCappedAtFiveHundredTwelvePixels) {
    struct Case {
        QSize source, copy;
    };
    // The longer side is scaled to 512 and the other follows: 1964 × 512 / 3024 = 332.5, rounded
    // to 333. Smaller images are not enlarged. For 1 × 10000 the width would round to 0, so it is
    // held at 1.
    for (const Case& c :
         std::vector<Case>{{{3024, 1964}, {512, 333}}, {{300, 200}, {300, 200}}, {{1, 10000}, {1, 512}}}) {
        QImage image(c.source, QImage::Format_RGB32);
        image.fill(Qt::gray);
        const auto pixels = AreaSelectionBackdropPixels::cache(image, 2);
        EXPECT_EQ(QSize(pixels.width, pixels.height), c.copy);
        // The next line dereferences the data, so a missing buffer has to stop the test here.
        ASSERT_TRUE(pixels.data);
        // Four bytes per pixel with no row padding: 512 × 333 × 4 = 681984 for the first case.
        EXPECT_EQ(pixels.data->size(), c.copy.width() * c.copy.height() * 4);
        EXPECT_EQ(pixels.scale, 2);
    }
}

TEST(AreaSelectionBackdropPixels, LuminanceReadsTheRowsTopDownAndClampsAtTheEdges) {
    // White top half, black bottom half of a 100 × 100 image over a 100 × 100 view.
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    const auto pixels = AreaSelectionBackdropPixels::cache(image, 1);
    const QSizeF view(100, 100);
    // View y from 60 to 100 maps to image rows 0 to 40, all inside the white half. Without the
    // flip this would read mostly black rows.
    EXPECT_NEAR(*pixels.averageLuminance(QRectF(0, 60, 100, 40), view), 1.0, 1e-6)
        << "view y up: the top is white";
    EXPECT_NEAR(*pixels.averageLuminance(QRectF(0, 0, 100, 40), view), 0.0, 1e-6);
    EXPECT_NEAR(*pixels.averageLuminance(QRectF(50, 80, 500, 500), view), 1.0, 1e-6)
        << "samples clamp to the edge";
    // An empty rectangle and a cache without pixels both yield no value, so callers must check
    // before dereferencing as the lines above do.
    EXPECT_FALSE(pixels.averageLuminance(QRectF(0, 0, 0, 10), view));
    EXPECT_FALSE(AreaSelectionBackdropPixels{}.averageLuminance(QRectF(0, 0, 10, 10), view));
}

TEST(AreaSelectionInsideTint, SwitchesWithHysteresis) {
    bool dark = true; // a fresh session
    struct Step {
        double luma;
        bool dark;
    };
    // The result of each step is the input of the next, so the rows cannot be reordered. 0.5 keeps
    // whichever state was there: dark at first, light after 0.39 has switched it. 0.6 is not yet
    // enough to go back to dark, 0.61 is.
    for (const Step& s :
         std::vector<Step>{{0.5, true}, {0.39, false}, {0.5, false}, {0.6, false}, {0.61, true}}) {
        dark = AreaSelectionInsideTint::nextIsDark(dark, s.luma);
        EXPECT_EQ(dark, s.dark) << s.luma;
    }
}

TEST(SelectionCursors, CrosshairLeavesItsCentreOpenAndTheChoiceFollowsTheMode) {
    for (bool highContrast : {false, true}) {
        const QImage image = SelectionCursors::crosshairImage(highContrast);
        // The pixel positions read below depend on this size.
        EXPECT_EQ(image.size(), QSize(32, 32));
        // y-up (15.5, 16.5) is the pixel at column 15, row 15 of the top-down image.
        EXPECT_LT(qAlpha(image.pixel(15, 15)), qAlpha(image.pixel(15, 5)) / 2)
            << "the one-point gaps leave the centre open";
        EXPECT_GT(qAlpha(image.pixel(15, 5)), 100) << "vertical stroke";
        EXPECT_GT(qAlpha(image.pixel(25, 15)), 100) << "horizontal stroke";
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
    using K = SelectionCursors::Kind;
    using M = AreaSelectionInteractionMode;
    EXPECT_EQ(SelectionCursors::activeCursorKind(M::manualRegion, true, true), K::crosshairLight);
    EXPECT_EQ(SelectionCursors::activeCursorKind(M::manualRegion, false, false), K::crosshairHighContrast);
    EXPECT_EQ(SelectionCursors::activeCursorKind(M::applicationWindow, false, true), K::arrow);
    EXPECT_EQ(SelectionCursors::activeCursorKind(M::applicationWindow, true, true), K::applicationWindow);
    // The hot spot is measured from the image's top-left corner while the frame is y-up, so x is
    // 100 - 15 = 85 and y is 100 - (32 - 15) = 83.
    EXPECT_EQ(SelectionCursors::cursorProxyFrame(QPointF(100, 100), QPointF(15, 15), QSizeF(32, 32)),
              QRectF(85, 83, 32, 32));
    const QImage camera = SelectionCursors::applicationWindowImage();
    EXPECT_EQ(camera.size(), QSize(26, 26));
}

TEST(AreaSelectionMagnifier, PlacementKeepsTheLoupeInsideTheBounds) {
    const QRectF bounds(0, 0, 1000, 800);
    const QSizeF size(160, 150);
    struct Case {
        QPointF pointer, origin;
    };
    // With a gap of 20 the loupe starts at 500 + 20 = 520 and 500 - 20 - 150 = 330. At x = 950 it
    // would end at 1130, so it moves to 950 - 20 - 160 = 770. At y = 100 it would start at -70, so
    // it moves up to 120.
    for (const Case& c : std::vector<Case>{
             {{500, 500}, {520, 330}},
             {{950, 500}, {770, 330}}, // right edge: left of the pointer
             {{500, 100}, {520, 120}}, // bottom edge: above it
             {{950, 100}, {770, 120}},
             {{500, 790}, {520, 620}},
         })
        EXPECT_EQ(AreaSelectionMagnifier::containerOrigin(c.pointer, size, 20, bounds), c.origin);
    EXPECT_EQ(AreaSelectionMagnifier::containerOrigin(QPointF(50, 400), size, 20, QRectF(0, 0, 100, 800)).x(),
              0)
        << "a bounds narrower than the loupe pins its left edge";
}

TEST(AreaSelectionMagnifier, ScrollZoomStaysWithinOneToTwenty) {
    AreaSelectionMagnifier m;
    // The return value tells whether the zoom changed; a step that is clamped away returns false.
    EXPECT_FALSE(m.handleScroll(-1, false)) << "already at 1";
    EXPECT_TRUE(m.handleScroll(1, true));
    EXPECT_DOUBLE_EQ(m.zoom, 1.2);
    m.zoom = 20;
    EXPECT_FALSE(m.handleScroll(1, false));
    // Reversal flips the sign of the step: the same delta that was refused at 20 now lowers the
    // zoom to 19.
    m.reverseZoomDirection = true;
    EXPECT_TRUE(m.handleScroll(1, false));
    EXPECT_DOUBLE_EQ(m.zoom, 19);
}

TEST(AreaSelectionMagnifier, ColourTextsAndSamplingAtTheEdges) {
    struct Case {
        AreaSelectionMagnifier::SampledColor color;
        AreaSelectionMagnifier::ColorFormat format;
        const char *display, *clipboard;
    };
    using F = AreaSelectionMagnifier::ColorFormat;
    for (const Case& c : std::vector<Case>{{{255, 255, 255}, F::hex, "HEX:#FFFFFF", "#FFFFFF"},
                                           {{255, 255, 255}, F::rgb, "RGB:(255,255,255)", "rgb(255,255,255)"},
                                           {{26, 43, 60}, F::hex, "HEX:#1A2B3C", "#1A2B3C"},
                                           {{26, 43, 60}, F::rgb, "RGB:(26,43,60)", "rgb(26,43,60)"}}) {
        EXPECT_EQ(c.color.displayText(c.format), c.display);
        EXPECT_EQ(c.color.clipboardText(c.format), c.clipboard);
    }
    // A 2× backdrop: first row red, last column blue.
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::gray);
    for (int x = 0; x < 200; ++x)
        image.setPixel(x, 0, qRgb(255, 0, 0));
    // Starts at row 1 so that the top-right corner stays red and each edge has one colour where it
    // is sampled.
    for (int y = 1; y < 100; ++y)
        image.setPixel(199, y, qRgb(0, 0, 255));
    const QRectF bounds(0, 0, 100, 50);
    AreaSelectionMagnifier m;
    m.zoom = 5.8;
    // y = 50 is the top of the bounds and flips to row 0, the red one.
    m.update(QPointF(10, 50), bounds, &image, 2); // the top edge
    EXPECT_EQ(m.lastSampledColor(), (AreaSelectionMagnifier::SampledColor{255, 0, 0}));
    EXPECT_FALSE(m.isGridVisible());
    m.zoom = 6;
    // x = 100 at scale 2 is column 200, one past the last, so the sample must clamp to column 199
    // to be blue. The grid appears at zoom 6 and is still absent at 5.8.
    m.update(QPointF(100, 20), bounds, &image, 2); // the right edge
    EXPECT_EQ(m.lastSampledColor(), (AreaSelectionMagnifier::SampledColor{0, 0, 255}));
    EXPECT_TRUE(m.isGridVisible());
    EXPECT_DOUBLE_EQ(m.centerPixelRect().width(), 3)
        << "one image pixel spans zoom / 2 points on a 2x display";
    // At zoom 1 the loupe is off even though the update has a valid image and point.
    m.zoom = 1;
    m.update(QPointF(10, 10), bounds, &image, 2);
    EXPECT_FALSE(m.isShown());
    EXPECT_FALSE(m.copyColorToClipboard()) << "nothing to copy while the loupe is off";
}
