#include "Services/Media/OCR/VerticalCJKTextNormalizer.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace VerticalCJKTextNormalizer;

namespace {

QVector<VerticalCJKForegroundRow> rowsWithInk(int height, const QList<std::pair<int, int>>& inkRanges) {
    QVector<VerticalCJKForegroundRow> rows;
    for (int y = 0; y < height; ++y) {
        bool ink = false;
        for (const auto& [from, to] : inkRanges)
            ink = ink || (y >= from && y <= to);
        rows.append(ink ? VerticalCJKForegroundRow{y, true, 10, 30}
                        : VerticalCJKForegroundRow{y, false, 100, 0});
    }
    return rows;
}

QImage strip(int width, int height, const QList<QRect>& glyphs) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const QRect& glyph : glyphs)
        painter.fillRect(glyph, Qt::black);
    painter.end();
    return image;
}

} // namespace

TEST(VerticalCJKTextNormalizerTest, ShapeInkAndBands) {
    EXPECT_FALSE(normalizedImage(strip(100, 100, {})));
    EXPECT_FALSE(normalizedImage(strip(15, 200, {})));
    EXPECT_FALSE(normalizedImage(strip(40, 63, {})));

    const VerticalCJKRGBColor white;
    EXPECT_TRUE(VerticalCJKBitmap::isInk({230, 230, 230}, white));
    EXPECT_FALSE(VerticalCJKBitmap::isInk({250, 240, 250}, white));

    // 400 rows: up to five blank rows inside a glyph, the sixth closes it at its last ink row.
    auto bands = rowBands(rowsWithInk(400, {{10, 30}, {36, 50}, {57, 70}}), 400);
    ASSERT_EQ(bands.size(), 2);
    EXPECT_EQ(bands[0].startY, 10);
    EXPECT_EQ(bands[0].endY, 50);
    // Five rows are too low under 576 rows.
    EXPECT_TRUE(rowBands(rowsWithInk(300, {{10, 14}}), 300).isEmpty());

    // A 50-wide image needs 2 ink pixels per row, a 200-wide one 8.
    for (const auto& [width, pixels, ink] :
         {std::tuple{50, 2, true}, std::tuple{200, 7, false}, std::tuple{200, 8, true}}) {
        const auto bitmap = VerticalCJKBitmap::make(strip(width, 80, {QRect(0, 40, pixels, 1)}));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->foregroundRows(white)[40].hasInk, ink) << width << " " << pixels;
    }
}

TEST(VerticalCJKTextNormalizerTest, MergingAndRebuilding) {
    const QList<VerticalCJKGlyphBand> strokes{{0, 39, 0, 40}, {46, 55, 0, 40}, {62, 101, 0, 40}};
    const auto merged = mergeDetachedGlyphStrokes(strokes);
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0], (VerticalCJKGlyphBand{0, 55, 0, 40}));
    EXPECT_EQ(merged[1], strokes[2]);

    // Two 40 × 40 glyphs in a 100-wide strip: padded to 46 × 46, canvas 120 × 66.
    const QImage column = strip(100, 200, {QRect(30, 20, 40, 40), QRect(30, 100, 40, 40)});
    const auto row = normalizedImage(column);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->size(), QSize(120, 66));
    // Each glyph is drawn 10 pixels above the bottom, on the background colour.
    EXPECT_EQ(QColor(row->pixel(5, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(row->pixel(10 + 3, 66 - 10 - 3 - 1)), QColor(Qt::black));
    EXPECT_EQ(QColor(row->pixel(10 + 46 + 8 + 3, 66 - 10 - 3 - 1)), QColor(Qt::black));

    // Lines of ordinary text are far wider than tall: not a CJK column.
    EXPECT_FALSE(normalizedImage(
        strip(100, 200, {QRect(5, 20, 90, 10), QRect(5, 60, 90, 10), QRect(5, 100, 90, 10)})));
}
