#include "Services/Capture/BackgroundCursorControl.h"
#include "Services/Capture/FrozenAreaCaptureSession.h"
#include "Services/Capture/LivePassthroughCursor.h"
#include "Services/Capture/LivePassthroughInputLogic.h"

#include "support/RecordingLogger.h"
#include "support/RecordingPointerControl.h"

#include <gtest/gtest.h>

namespace {

FrozenDisplaySnapshot still(quint32 id, QRectF frame, double scale, QColor colour) {
    QImage image(int(frame.width() * scale), int(frame.height() * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return {id, frame, scale, std::nullopt, image};
}

AreaSelectionResult selection(QRectF rect, quint32 display) {
    return AreaSelectionResult(AreaSelectionTarget::fromRect(rect), display, SelectionMode::screenshot);
}

} // namespace

TEST(FrozenAreaCaptureSession, ContentsAndBackdrops) {
    auto session = FrozenAreaCaptureSession::fromSnapshots({still(1, {0, 0, 100, 50}, 1, Qt::red),
                                                            still(1, {0, 0, 100, 50}, 2, Qt::green),
                                                            still(2, {100, 0, 80, 50}, 1, Qt::blue)});
    EXPECT_EQ(session->displayIDs(), (QSet<quint32>{1, 2}));
    EXPECT_EQ(session->allSnapshots().value(1).image.pixelColor(0, 0), QColor(Qt::green)); // the later one
    EXPECT_EQ(session->missingSnapshotDisplayIDs({1, 2, 3}), QSet<quint32>{3});
    const auto backdrop = session->backdrop(1);
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->scaleFactor, 2);
    EXPECT_TRUE(backdrop->isVisible);
    EXPECT_FALSE(session->backdrop(3));
    session->addSnapshot(still(3, {180, 0, 10, 10}, 1, Qt::black));
    EXPECT_EQ(session->backdrops().size(), 3);
    session->invalidate();
    EXPECT_TRUE(session->displayIDs().isEmpty());
}

TEST(FrozenAreaCaptureSession, SingleDisplayCrop) {
    auto session = FrozenAreaCaptureSession::fromSnapshots(
        {still(1, {0, 0, 200, 100}, 2, Qt::red), still(2, {200, 0, 200, 100}, 1, Qt::blue)});
    const QString outside =
        CaptureError::captureFailed("The selected area is outside the display bounds").localizedDescription();

    // Widened outward to the pixel grid: 0.0 to 10.5 points, 21 pixels.
    const auto grid = session->cropImage(selection({0.2, 0.2, 10.3, 10.3}, 1), 1);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->image.size(), QSize(21, 21));
    EXPECT_EQ(grid->scaleFactor, 2);
    EXPECT_DOUBLE_EQ(grid->screenRect.width(), 10.5);

    // Partly outside: clipped to the frame; the top edge of the frame is the image's top row.
    const auto clipped = session->cropImage(selection({150, 80, 100, 100}, 1), 1);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->image.size(), QSize(100, 40));
    EXPECT_EQ(clipped->screenRect, QRectF(150, 80, 50, 20));

    // Scale 1 with a minimum of 2: upscaled.
    const auto promoted = session->cropImage(selection({220, 10, 100, 50}, 2), 2);
    ASSERT_TRUE(promoted);
    EXPECT_EQ(promoted->image.size(), QSize(200, 100));
    EXPECT_EQ(promoted->scaleFactor, 2);

    for (const auto& bad : {selection({500, 500, 10, 10}, 1), selection({0, 0, 10, 10}, 9)}) {
        const auto failed = session->cropImage(bad, 1);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().localizedDescription(), outside);
    }
}

// A 1280 × 1024 display at 1.5 is 853 × 683 points once rounded, so no ratio of the still to its
// frame is its scale: each area is cut on the very pixels it covers, measured from the top edge.
TEST(FrozenAreaCaptureSession, AStillOfNoWholeNumberOfPointsIsCutOnItsOwnPixels) {
    QImage image(1280, 1024, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x >> 8) | (y >> 8) << 4));
    const QRectF frame(0, 0, 853, 683);
    const FrozenDisplaySnapshot snapshot{1, frame, 1.5, std::nullopt, image};
    EXPECT_EQ(snapshot.pixelScaleFactor(), 1.5);
    const auto session = FrozenAreaCaptureSession::fromSnapshot(snapshot);
    EXPECT_EQ(session->backdrop(1)->scaleFactor, 1.5);
    for (const QRect pixels : {QRect(0, 0, 1280, 1024), QRect(301, 201, 600, 500), QRect(1279, 1023, 1, 1),
                               QRect(0, 1021, 7, 3)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2+%3+%4")
                         .arg(pixels.width())
                         .arg(pixels.height())
                         .arg(pixels.x())
                         .arg(pixels.y())
                         .toStdString());
        // The area those pixels are, in y-up points.
        const QRectF points(pixels.x() / 1.5, frame.height() - (pixels.y() + pixels.height()) / 1.5,
                            pixels.width() / 1.5, pixels.height() / 1.5);
        const auto crop = session->cropImage(selection(points, 1), 1);
        ASSERT_TRUE(crop);
        EXPECT_EQ(crop->image.size(), pixels.size());
        EXPECT_TRUE(crop->image == image.copy(pixels)) << "not the pixels covered";
        EXPECT_EQ(crop->scaleFactor, 1.5);
    }
}

TEST(LivePassthroughInputLogic, DimHoverAndCoordinates) {
    using L = AreaSelectionInteractionMode;
    EXPECT_TRUE(LivePassthroughInputLogic::showsDim(L::applicationWindow, false, false, false));
    EXPECT_FALSE(LivePassthroughInputLogic::showsDim(L::manualRegion, false, false, false));
    EXPECT_TRUE(LivePassthroughInputLogic::showsDim(L::manualRegion, true, false, false));
    EXPECT_TRUE(LivePassthroughInputLogic::showsDim(L::manualRegion, false, true, false));
    EXPECT_TRUE(LivePassthroughInputLogic::showsDim(L::manualRegion, false, false, true));

    const QPointF last(10, 10);
    EXPECT_TRUE(LivePassthroughInputLogic::shouldProcessHover({10, 10}, std::nullopt, false));
    EXPECT_FALSE(LivePassthroughInputLogic::shouldProcessHover({10.5, 10.9}, last, false));
    EXPECT_TRUE(LivePassthroughInputLogic::shouldProcessHover({11, 10}, last, false));
    EXPECT_TRUE(LivePassthroughInputLogic::shouldProcessHover({10, 9}, last, false));
    EXPECT_TRUE(LivePassthroughInputLogic::shouldProcessHover({10, 10}, last, true));
}

TEST(LivePassthroughCursor, HiderRestorerAndBackgroundControl) {
    QList<quint32> hidden, shown;
    LivePassthroughCursorHider hider;
    hider.hide({1}, [&](quint32 id) { hidden << id; });
    hider.hide({1, 2}, [&](quint32 id) { hidden << id; });
    std::sort(hidden.begin(), hidden.end());
    EXPECT_EQ(hidden, (QList<quint32>{1, 2}));
    hider.showAll([&](quint32 id) { shown << id; });
    EXPECT_EQ(shown.size(), 2);
    EXPECT_FALSE(hider.isHidden());
    hider.showAll([&](quint32 id) { shown << id; });
    EXPECT_EQ(shown.size(), 2);

    QStringList order;
    LivePassthroughCursorRestorer(
        [&](double s) { order << QStringLiteral("suppress %1").arg(s); },
        [&](QPointF p) { order << QStringLiteral("warp %1,%2").arg(p.x()).arg(p.y()); },
        [&] { order << "reassociate"; })
        .restore({5, 6});
    EXPECT_EQ(order, (QStringList{"suppress 0", "warp 5,6", "reassociate"}));

    // The defaults go through the pointer control.
    RecordingPointerControl pointer;
    LivePassthroughCursorHider platformHider;
    platformHider.hide({1, 2});
    platformHider.showAll();
    EXPECT_EQ(pointer.calls, (QStringList{"hide", "hide", "show", "show"}));

    int runs = 0;
    BackgroundCursorControl control([&] { return ++runs, false; });
    EXPECT_FALSE(control.enableOnce());
    EXPECT_FALSE(control.enableOnce());
    EXPECT_EQ(runs, 1);

    RecordingLogger log;
    pointer.backgroundHiding = false;
    EXPECT_FALSE(BackgroundCursorControl::liveSetEnabled());
    EXPECT_TRUE(
        log.contains("BackgroundCursorControl: CGS symbols unavailable; cursor hide stays foreground-only"));
    pointer.backgroundHiding = true;
    EXPECT_TRUE(BackgroundCursorControl::liveSetEnabled());
    EXPECT_TRUE(log.contains("BackgroundCursorControl enabled"));
}

// Monitors whose points do not line up along their seam (a panel at 2 bottom-aligned right of a
// monitor at 1): the selection's root pixels, given by its two ends, are the composite, each part
// brought to the higher scale and laid against the other as on the root, the rest clear.
TEST(FrozenAreaCaptureSession, ASelectionOfRootPixelsAcrossAnUnalignedSeamIsTheirComposite) {
    QImage left(2560, 1440, QImage::Format_RGB32), right(1920, 1080, QImage::Format_RGB32);
    left.fill(Qt::red);
    right.fill(Qt::blue);
    QHash<quint32, FrozenDisplaySnapshot> snapshots;
    snapshots.insert(1, {1, QRectF(0, 0, 2560, 1440), 1, std::nullopt, left, QRect(0, 0, 2560, 1440)});
    // Its points start at its first pixel, 360 rows below the top: in y-up points 1440 - 360 - 540.
    snapshots.insert(2,
                     {2, QRectF(2560, 540, 960, 540), 2, std::nullopt, right, QRect(2560, 360, 1920, 1080)});
    const QRect root(2260, 600, 600, 300);
    // Each part in its own points: no rectangle of points stands for both.
    const AreaSelectionResult sel(AreaSelectionTarget::fromRect(QRectF(2260, 540, 450, 300), root), 1,
                                  SelectionMode::screenshot, QSet<quint32>{1, 2});
    const auto crop = FrozenAreaCaptureSession::cropCompositeImage(snapshots, sel, 1);
    ASSERT_TRUE(crop);
    ASSERT_EQ(crop->image.size(), QSize(900, 600));
    EXPECT_EQ(crop->scaleFactor, 2);
    EXPECT_EQ(QColor::fromRgba(crop->image.pixel(10, 590)), QColor(Qt::red));
    EXPECT_EQ(QColor::fromRgba(crop->image.pixel(610, 10)), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(crop->image.pixel(890, 590)), 0);
}
