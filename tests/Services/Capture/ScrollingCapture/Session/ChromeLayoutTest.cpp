#include "Services/Capture/ScrollingCapture/ScrollingCaptureChromeLayout.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureChromePanel.h"

#include <gtest/gtest.h>

namespace {
namespace L = ScrollingCaptureChromeLayout;
const QRectF screen(0, 0, 1440, 900); // y up: 0 is the bottom edge

TEST(ScrollingCaptureChromeLayout, BarGoesBelowAboveOrInside) {
    const QSizeF bar(200, 40);
    // Room below: 8 under the selection's bottom edge.
    EXPECT_EQ(L::barOrigin(bar, QRectF(400, 300, 600, 400), screen, L::HorizontalAnchor::center),
              QPointF(600, 252));
    // Near the bottom: 8 above the top edge.
    EXPECT_EQ(L::barOrigin(bar, QRectF(400, 40, 600, 400), screen, L::HorizontalAnchor::center),
              QPointF(600, 448));
    // Fills the screen from top to bottom: inside, 56 above the bottom edge.
    EXPECT_EQ(L::barOrigin(bar, QRectF(400, 0, 600, 900), screen, L::HorizontalAnchor::center),
              QPointF(600, 56));
    // Wider than the screen less the margins: at the left margin.
    EXPECT_EQ(
        L::barOrigin(QSizeF(1430, 40), QRectF(400, 300, 600, 400), screen, L::HorizontalAnchor::center).x(),
        8);
    // Near the right edge: pushed left to stay 8 inside.
    EXPECT_EQ(L::barOrigin(bar, QRectF(1300, 300, 140, 400), screen, L::HorizontalAnchor::center).x(), 1232);
    EXPECT_EQ(L::barOrigin(bar, QRectF(400, 300, 600, 400), screen, L::HorizontalAnchor::trailing).x(), 800);
}

TEST(ScrollingCaptureChromeLayout, HelpButtonMovesBesideAStartButtonItWouldOverlap) {
    const QSizeF start(140, 40), help(110, 40);
    const auto [s, h] = L::startBarOrigins(start, help, QRectF(400, 300, 600, 400), screen);
    EXPECT_EQ(s, QPointF(630, 252));
    EXPECT_EQ(h, QPointF(890, 252)); // right-aligned with the selection
    const auto [s2, h2] = L::startBarOrigins(start, help, QRectF(600, 300, 100, 400), screen);
    EXPECT_EQ(h2.x(), s2.x() + 140 + 8); // 8 right of the start button
    const auto [s3, h3] = L::startBarOrigins(start, QSizeF(110, 30), QRectF(1340, 300, 100, 400), screen);
    EXPECT_EQ(h3.x(), s3.x() - 8 - 110); // no room right: 8 left of it
    EXPECT_EQ(h3.y(), s3.y() + 5);       // centred on the start button
}

TEST(ScrollingCaptureChromeLayout, HelpCardAndMessage) {
    EXPECT_EQ(L::helpCardOrigin(QSizeF(320, 200), QRectF(890, 252, 110, 40), screen), QPointF(680, 44));
    EXPECT_EQ(L::helpCardOrigin(QSizeF(320, 200), QRectF(890, 100, 110, 40), screen), QPointF(680, 148));
    EXPECT_EQ(L::messageOrigin(QSizeF(300, 30), QRectF(400, 300, 600, 400), screen), QPointF(550, 708));
    // No room above: inside, 8 under the top edge.
    EXPECT_EQ(L::messageOrigin(QSizeF(300, 30), QRectF(400, 300, 600, 580), screen), QPointF(550, 842));
}

TEST(ScrollingCaptureChromeLayout, PillSitsInsideNearTheBottom) {
    EXPECT_EQ(L::pillOrigin(QSizeF(120, 34), QRectF(400, 300, 600, 400)), QPointF(640, 312));
    EXPECT_EQ(L::pillOrigin(QSizeF(120, 34), QRectF(400, 300, 600, 40)), QPointF(640, 306));
    EXPECT_EQ(L::pillOrigin(QSizeF(120, 34), QRectF(400, 300, 600, 20)), QPointF(640, 300));
}

TEST(ScrollingCaptureChromeLayout, PreviewWidthPlacementAndHeight) {
    EXPECT_EQ(L::previewWidth(100), 160);
    EXPECT_EQ(L::previewWidth(400), 240);
    EXPECT_EQ(L::previewWidth(1000), 360);
    // At the right edge of the screen by default.
    EXPECT_EQ(L::previewFrame(QRectF(100, 300, 400, 400), screen, 500), QRectF(1200, 300, 240, 500));
    // The selection reaches the right side with room on its left: left edge.
    EXPECT_EQ(L::previewFrame(QRectF(600, 300, 800, 400), screen, 100), QRectF(0, 300, 360, 100));
    // No room on either side: stays right, over the selection.
    EXPECT_EQ(L::previewFrame(QRectF(100, 300, 1300, 400), screen, 100).x(), 1080);
    // Zero height gives 1; a tall image stops at the top of the screen, never under 80.
    EXPECT_EQ(L::previewFrame(QRectF(100, 300, 400, 400), screen, 0).height(), 1);
    EXPECT_EQ(L::previewFrame(QRectF(100, 300, 400, 400), screen, 5000).height(), 600);
    EXPECT_EQ(L::previewMaxHeight(QRectF(100, 860, 400, 40), screen), 80);
}

TEST(ScrollingCaptureChromePanel, FrameGrowsByTheInsetAndSizesDropIt) {
    EXPECT_EQ(ScrollingCaptureChromePanel::panelFrame(QPointF(100.4, 200.6), QSizeF(80, 30)),
              QRectF(86, 186, 109, 59));
    EXPECT_EQ(ScrollingCaptureChromePanel::chromeSize(QSizeF(120.3, 58)), QSizeF(93, 30));
    EXPECT_EQ(ScrollingCaptureChromePanel::chromeSize(QSizeF(20, 58)), QSizeF(0, 30));
}
} // namespace
