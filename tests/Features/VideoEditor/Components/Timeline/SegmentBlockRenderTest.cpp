/*
 * Paints speed and zoom blocks into images and compares chosen pixels with the colours their state
 * should give. The block tests stack one visual per row on a dark sheet and sample near the top of
 * the row; the placeholder test shows real track widgets and sends them an enter event. The last
 * test paints a crowded row twice, block by block and through the layered painter, and wants the
 * same picture. Every test also saves its image as an artifact, so some blocks are drawn just to
 * be looked at.
 */
#include "Features/VideoEditor/Components/Timeline/SpeedBlockVisual.h"
#include "Features/VideoEditor/Components/Timeline/SpeedColors.h"
#include "Features/VideoEditor/Components/Timeline/SpeedTimelineTrack.h"
#include "Features/VideoEditor/Components/Timeline/ZoomBlockVisual.h"
#include "Features/VideoEditor/Components/Timeline/ZoomColors.h"
#include "Features/VideoEditor/Components/Timeline/ZoomTimelineTrack.h"
#include "SegmentTrackFixture.h"
#include "Shared/Styles/DesignTokens.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

using namespace ViewRendering;

namespace {

// Translucent fills let this colour through, so expected values for them are blended over it.
const QColor sheetBackground(40, 40, 42);

// Rows of 32 points, one block a row at x 10, on a dark sheet as the timeline panel is.
struct Sheet {
    QImage image;
    int row = 0;
    explicit Sheet(int rows) : image(260, rows * 32, QImage::Format_ARGB32_Premultiplied) {
        image.fill(sheetBackground);
    }
    // Overrides the visual's own blockX, paints it in the next free row and returns a sampling
    // point: the block's horizontal middle, 5 pixels below the row's top. A 120-wide block in row
    // 2 gives (70, 69). The sheet must be created with enough rows, because a block past the last
    // one would fall outside the image.
    template <typename Visual> QPoint add(Visual v) {
        QPainter p(&image);
        p.translate(0, row * 32);
        v.blockX = 10;
        v.paint(p, QGuiApplication::palette());
        return QPoint(10 + static_cast<int>(v.blockWidth / 2), row++ * 32 + 5);
    }
    QColor at(QPoint p) const { return image.pixelColor(p); }
};

SpeedSegment speed(double rate, bool enabled = true) {
    return SpeedSegment(QUuid::createUuid(), 0, 2, rate, enabled);
}

} // namespace

TEST(SegmentBlockRender, SpeedBlocksTakeTheLookOfTheirState) {
    ScopedTestPalette palette;
    Sheet sheet(16);
    // The three flags in each visual are selected, dragging and overlapping, in that order; the
    // two numbers after them are the block's x, which the sheet replaces, and its width.
    struct State {
        const char* what;
        SpeedBlockVisual visual;
        QColor fill;
    };
    const State states[] = {
        {"rate > 1", {speed(2), false, false, false, 0, 120}, SpeedColors::speedUp()},
        {"rate < 1", {speed(0.5), false, false, false, 0, 120}, SpeedColors::slowDown()},
        {"rate = 1", {speed(1), false, false, false, 0, 120}, SpeedColors::neutral()},
        {"disabled",
         {speed(2, false), false, false, false, 0, 120},
         blend(withOpacity(SpeedColors::disabled(), 0.5), sheetBackground)},
        {"dragging",
         {speed(2), false, true, false, 0, 120},
         blend(withOpacity(SpeedColors::speedUp(), 0.85), sheetBackground)},
    };
    for (const auto& s : states) {
        // Four pixels further down is 9 below the row's top, inside the fill and above the row's
        // middle.
        const QPoint body = sheet.add(s.visual) + QPoint(0, 4);
        EXPECT_TRUE(near(sheet.at(body), s.fill, 10))
            << s.what << ": " << sheet.at(body).name().toStdString();
    }
    // Selected and overlapping at once, to show which border is drawn when both apply.
    const QPoint selected = sheet.add(SpeedBlockVisual{speed(2), true, false, true, 0, 120});
    EXPECT_TRUE(near(sheet.at(selected + QPoint(0, -2)), Qt::white, 40))
        << "a white border wins over the mark";
    const QPoint overlapping = sheet.add(SpeedBlockVisual{speed(0.5), false, false, true, 0, 120});
    // Scans the second and third pixel lines below the row's top over the block's 120 points. A
    // solid line filling one of them would count up to 120, so a result between 40 and 110 means a
    // border is there but broken by gaps. The colour test leaves out the sheet, whose red is only
    // 40.
    int red = countPixels(sheet.image, QRect(10, overlapping.y() - 3, 120, 2),
                          [](const QColor& c) { return c.red() > 180 && c.green() < 120 && c.blue() < 140; });
    EXPECT_GT(red, 40) << "a red dashed border";
    EXPECT_LT(red, 110) << "with gaps";
    sheet.add(SpeedBlockVisual{speed(2, false), true, false, false, 0, 120}); // disabled keeps its shadow
    // Drawn for the saved image only; the checks on width follow below.
    for (double w : {44.0, 48.0, 64.0, 72.0, 96.0})
        sheet.add(SpeedBlockVisual{speed(1.5), false, false, true, 0, w});
    // The overlap symbol needs room: a block 64 wide has none and one 72 wide has it.
    EXPECT_FALSE(SpeedBlockVisual({speed(2), false, false, true, 0, 64}).overlapSymbolRect());
    EXPECT_TRUE(SpeedBlockVisual({speed(2), false, false, true, 0, 72}).overlapSymbolRect());
    // The same precedence as in the pixel check above, asked of the style itself: selection leaves
    // no dash pattern.
    EXPECT_EQ(SpeedBlockVisual({speed(2), true, false, true, 0, 72}).borderStyle(),
              (SpeedBlockVisual::BorderStyle{2, {}}));
    saveArtifact(sheet.image, QStringLiteral("speed-blocks"));
}

TEST(SegmentBlockRender, ZoomBlocksTakeTheAccentAndShowMoreAsTheyWiden) {
    ScopedTestPalette palette;
    // Nine rows are just enough for the four state blocks and the five widths below.
    Sheet sheet(9);
    const ZoomSegment zoom({.id = QUuid::createUuid(),
                            .startTime = 0,
                            .duration = 2,
                            .zoomLevel = 2,
                            .zoomCenter = {0.5, 0.5},
                            .zoomType = ZoomType::auto_,
                            .followSpeed = 0.5,
                            .focusMargin = 0.4,
                            .isEnabled = true});
    ZoomSegment off = zoom;
    off.isEnabled = false;
    const QPoint enabled = sheet.add(ZoomBlockVisual{zoom, false, false, 0, 120});
    EXPECT_TRUE(near(sheet.at(enabled + QPoint(0, 4)), ZoomColors::primary(), 10));
    const QPoint dragging = sheet.add(ZoomBlockVisual{zoom, false, true, 0, 120});
    EXPECT_TRUE(
        near(sheet.at(dragging + QPoint(0, 4)), blend(ZoomColors::primaryDark(), sheetBackground), 10));
    sheet.add(ZoomBlockVisual{zoom, true, false, 0, 120});
    sheet.add(ZoomBlockVisual{off, false, false, 0, 120});
    for (double w : {44.0, 48.0, 64.0, 72.0, 96.0})
        sheet.add(ZoomBlockVisual{zoom, false, false, 0, w});
    saveArtifact(sheet.image, QStringLiteral("zoom-blocks"));
}

TEST(SegmentBlockRender, PlaceholdersFadeInWhereAClickWouldAdd) {
    ScopedTestPalette palette;
    TrackDocument d(10);
    ZoomTimelineTrack zoom(*d.doc);
    SpeedTimelineTrack speed(*d.doc);
    // Ten seconds over 600 points is 60 points a second, so both segments cover 420 to 540 and the
    // pointer at 150 is over empty track.
    d.add(TrackKind::zoom, 7, 2);
    d.add(TrackKind::speed, 7, 2, 0.5);
    QImage sheet(600, 64, QImage::Format_ARGB32);
    sheet.fill(sheetBackground);
    int y = 0;
    for (SegmentTimelineTrack* track :
         {static_cast<SegmentTimelineTrack*>(&zoom), static_cast<SegmentTimelineTrack*>(&speed)}) {
        // Away from the pointer, which the window system would report over it.
        track->setGeometry(0, 300, 600, 32);
        track->show();
        QCoreApplication::processEvents();
        QEnterEvent enter(QPointF(150, 16), QPointF(150, 16), track->mapToGlobal(QPointF(150, 16)));
        // sendEvent delivers before it returns, so the core's hover state can be checked at once.
        // The opacity is animated and has to be waited for.
        QApplication::sendEvent(track, &enter);
        EXPECT_TRUE(track->core().shouldShowPlaceholder());
        EXPECT_DOUBLE_EQ(track->core().placeholderX(), 150 - track->core().placeholderWidth() / 2);
        EXPECT_TRUE(waitUntil([&] { return track->placeholderOpacity() == 1; })) << "faded in";
        // A top-level row is grabbed over its window colour.
        QPainter(&sheet).drawImage(0, y, grab(*track));
        // The speed tint is that of a sped-up segment, although the row's existing one is slowed
        // down, because a click adds at twice the rate.
        const QColor tint = track == &zoom ? ZoomColors::primary() : SpeedColors::speedUp();
        // Built from the bottom up: the window colour, then black at 38/255, then the tint at a
        // fifth.
        const QColor expected = blend(withOpacity(tint, 0.2),
                                      blend(QColor(0, 0, 0, 38), lightTestPalette().color(QPalette::Window)));
        EXPECT_TRUE(near(sheet.pixelColor(150, y + 7), expected, 12))
            << sheet.pixelColor(150, y + 7).name().toStdString();
        y += 32;
    }
    saveArtifact(sheet, QStringLiteral("segment-placeholders"));
}

TEST(SegmentBlockRender, HundredsOfOverlappingBlocksDrawAsIfEachWereDrawnWhole) {
    ScopedTestPalette palette;
    // Two hundred zooms 5.45 points apart, as on a 1168-point row of a minute: each shows a sliver.
    std::vector<ZoomBlockVisual> visuals;
    for (int i = 0; i < 200; ++i) {
        ZoomSegment z({.id = QUuid::createUuid(),
                       .startTime = i * 0.28,
                       .duration = 2,
                       .zoomLevel = double(1 + i % 4),
                       .zoomCenter = {0.5, 0.5},
                       .zoomType = ZoomType::manual,
                       .followSpeed = 0.5,
                       .focusMargin = 0.4,
                       .isEnabled = i % 17 != 5});
        // Mixes the states so that they overlap one another: block 40 is selected, 120 is dragged,
        // every seventeenth from 5 on is disabled and every ninth is wider. Block 198 starts at
        // 1079.1 and is 96 wide, so it also runs past the right end at 1168.
        visuals.push_back({z, i == 40, i == 120, i * 5.45, i % 9 == 0 ? 96.0 : 64.0, 8});
    }
    const QSize size(1168, 32);
    auto canvas = [&] {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(sheetBackground);
        return image;
    };
    QImage whole = canvas(), layered = canvas();
    {
        QPainter p(&whole);
        p.setRenderHint(QPainter::Antialiasing);
        // The reference picture: plain painting in list order, later blocks over earlier ones.
        for (const auto& v : visuals)
            v.paint(p, QGuiApplication::palette());
    }
    // Lives outside the loop so that the second round meets what the first one left in it.
    SegmentBlockPainter::BlockLayers layers;
    for (int round = 0; round < 2; ++round) { // made, then reused
        // Starts from a clean canvas, or translucent parts would add up over the rounds. Only the
        // second round's picture is compared.
        layered = canvas();
        QPainter p(&layered);
        p.setRenderHint(QPainter::Antialiasing);
        layers.paint(p, QGuiApplication::palette(), size, visuals);
    }
    int differing = 0;
    // Compares all 1168 × 32 pixels. A distance of up to 2 passes as rounding, and not one pixel
    // may exceed it.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            differing += distance(whole.pixelColor(x, y), layered.pixelColor(x, y)) > 2;
    EXPECT_EQ(differing, 0);
    saveArtifact(layered, QStringLiteral("zoom-row-200"));
}
