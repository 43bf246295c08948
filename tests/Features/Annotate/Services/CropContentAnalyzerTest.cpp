#include "Features/Annotate/Services/CropContentAnalyzer.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace CropContentAnalyzer;

namespace {

// White with a black block from the top-left corner, `columns` wide and `rows` high.
QImage blockImage(int width, int height, int columns, int rows) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 0, columns, rows, Qt::black);
    return image;
}

} // namespace

TEST(CropContentAnalyzer, NoProfileWithoutPixelsOrPoints) {
    EXPECT_FALSE(edgeProfile(QImage(1, 50, QImage::Format_ARGB32), {1, 50}, 1024));
    EXPECT_FALSE(edgeProfile(QImage(50, 1, QImage::Format_ARGB32), {50, 1}, 1024));
    EXPECT_FALSE(edgeProfile(blockImage(10, 10, 5, 5), {0, 10}, 1024));
    EXPECT_FALSE(edgeProfile(blockImage(10, 10, 5, 5), {10, -1}, 1024));
    EXPECT_FALSE(edgeProfile(QImage(), {10, 10}, 1024));
}

TEST(CropContentAnalyzer, UniformImageHasOnlyItsBorders) {
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 90, 200));
    const auto profile = edgeProfile(image, {150, 100}, 1024);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->verticalEdges, (QList<double>{0, 150}));
    EXPECT_EQ(profile->horizontalEdges, (QList<double>{0, 100}));
    EXPECT_EQ(profile->verticalStrengths, (QList<double>{0, 0}));
    EXPECT_EQ(profile->horizontalStrengths, (QList<double>{0, 0}));
}

TEST(CropContentAnalyzer, EdgePositionsInPoints) {
    struct Case {
        const char* name;
        QImage image;
        QSizeF points;
        QList<double> vertical;
        QList<double> horizontal;
    };
    const Case cases[] = {
        // Boundary 99 of a 1024-wide analysis of a 512-point image: (99 + 1) × 512 / 1024.
        {"own pixel size", blockImage(1024, 64, 100, 64), {512, 32}, {0, 50, 512}, {0, 32}},
        // 2048 × 1536 shown at 1024 × 768 is analysed at 1024 × 768: one pixel per point.
        {"scaled down", blockImage(2048, 1536, 200, 300), {1024, 768}, {0, 100, 1024}, {0, 618, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto profile = edgeProfile(c.image, c.points, 1024);
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->verticalEdges, c.vertical);
        EXPECT_EQ(profile->horizontalEdges, c.horizontal);
        ASSERT_EQ(profile->verticalStrengths.size(), c.vertical.size());
        EXPECT_GT(profile->verticalStrengths[1], noiseFloor);
    }
}

TEST(CropContentAnalyzer, StrengthsWeighAlphaDouble) {
    // An opaque black pixel beside a transparent one: the colour bytes are equal (all 0).
    const QByteArray pixels("\0\0\0\xff\0\0\0\0", 8);
    EXPECT_EQ(lineStrengths(pixels, 2, 1, Axis::columns), (QList<double>{510}));
    EXPECT_TRUE(lineStrengths(pixels, 2, 1, Axis::rows).isEmpty());
    // Rows: top white, bottom red, in a 1 × 2 image.
    const QByteArray column("\xff\xff\xff\xff\xff\0\0\xff", 8);
    EXPECT_EQ(lineStrengths(column, 1, 2, Axis::rows), (QList<double>{510}));
}

TEST(CropContentAnalyzer, PeaksKeepTheirDistanceAndTheNoiseFloor) {
    QList<double> strengths(1023, 0);
    strengths[10] = 100;
    strengths[13] = 100; // 3 apart with separation max(1024 / 256, 2) = 4: the lower index wins
    strengths[40] = 100;
    strengths[45] = 100; // 5 apart: both survive
    strengths[60] = 19;  // under 0.2 × 100
    EXPECT_EQ(extractPeaks(strengths, 1024), (QList<Peak>{{10, 100}, {40, 100}, {45, 100}}));
    QList<double> faint(100, 0);
    faint[50] = 30;
    EXPECT_TRUE(extractPeaks(faint, 101).isEmpty());
    EXPECT_TRUE(extractPeaks({}, 10).isEmpty());
}

TEST(CropContentAnalyzer, MergingLetsAStrongerCandidateStandForABorder) {
    EXPECT_EQ(mergedEdges({{0.4, 50}, {60, 70}, {60.3, 40}}, {0, 100}),
              (QList<EdgeCandidate>{{0.4, 50}, {60, 70}, {100, 0}}));
    // A candidate of strength 0 at the border does not displace it.
    EXPECT_EQ(mergedEdges({{100, 0}}, {0, 100}), (QList<EdgeCandidate>{{0, 0}, {100, 0}}));
}
