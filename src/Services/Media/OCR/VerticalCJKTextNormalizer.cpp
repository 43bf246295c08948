/*
 * Turns a tall picture of one glyph column into a wide strip: inked rows are grouped into bands,
 * close bands are joined into whole glyphs, and the padded crops are drawn side by side.
 * normalizedImage runs these steps in order and gives nothing as soon as a check on size, band
 * count or shape fails. The helpers share no state; bands pass between them as lists, top to
 * bottom.
 */
#include "VerticalCJKTextNormalizer.h"

#include <QPainter>
#include <cmath>

namespace VerticalCJKTextNormalizer {

QList<VerticalCJKGlyphBand> rowBands(const QVector<VerticalCJKForegroundRow>& rows, int h) {
    // Both limits grow with the image: at h = 800 a band survives gaps of 10 rows and must be 8
    // rows high, at h = 200 the values are 3 and 6.
    const int maxGap = h < 240 ? 3 : h / 80;
    const int minHeight = h >= 576 ? h / 96 : 6;
    QList<VerticalCJKGlyphBand> bands;
    std::optional<VerticalCJKGlyphBand> open;
    int blank = 0;
    auto close = [&] {
        if (open && open->height() >= minHeight)
            bands.append(*open);
        open.reset();
    };
    for (const auto& row : rows) {
        if (row.hasInk) {
            if (!open) {
                open = VerticalCJKGlyphBand{row.y, row.y, row.minX, row.maxX};
            } else {
                open->endY = row.y;
                open->minX = std::min(open->minX, row.minX);
                open->maxX = std::max(open->maxX, row.maxX);
            }
            blank = 0;
        } else if (open) {
            // With maxGap 3, three blank rows are bridged and the fourth closes the band. endY
            // moves only on inked rows, so trailing blanks are never part of a band.
            if (blank < maxGap)
                ++blank;
            else
                close();
        }
    }
    // Ink that reaches the last row has no blank rows after it to close its band.
    close();
    return bands;
}

QList<VerticalCJKGlyphBand> mergeDetachedGlyphStrokes(const QList<VerticalCJKGlyphBand>& bands) {
    if (bands.size() < 3)
        return bands;
    QList<int> heights;
    for (const auto& band : bands)
        heights.append(band.height());
    std::sort(heights.begin(), heights.end());
    // A median height of 31 gives small 13, maxGap 10 and maxMerged 58.
    const int median = heights[heights.size() / 2];
    const int small = std::max(6, int(median * 0.45));
    const int maxGap = std::max(8, int(median * 0.35));
    const int maxMerged = std::max(median + maxGap, int(median * 1.9));
    QList<VerticalCJKGlyphBand> result;
    qsizetype i = 0;
    while (i < bands.size()) {
        VerticalCJKGlyphBand current = bands[i++];
        // The tests use the band as grown so far, so several strokes can join one glyph, while
        // maxMerged stops a chain from running down the column.
        while (i < bands.size()) {
            const auto& following = bands[i];
            const bool oneIsSmall = current.height() <= small || following.height() <= small;
            const bool closeEnough = following.startY - current.endY - 1 <= maxGap;
            const bool fits = following.endY - current.startY + 1 <= maxMerged;
            if (!(oneIsSmall && closeEnough && fits))
                break;
            current = current.merged(following);
            ++i;
        }
        result.append(current);
    }
    return result;
}

bool hasCJKLikeGlyphBands(const QList<VerticalCJKGlyphBand>& bands) {
    int count = 0;
    for (const auto& band : bands) {
        const double ratio = double(band.width()) / double(band.height());
        if (band.width() >= 8 && band.height() >= 8 && ratio >= 0.35 && ratio <= 1.75)
            ++count;
    }
    // At least 65 percent, rounded up, must look like glyphs: 3 of 4 bands, and never fewer than
    // 2.
    return count >= std::max(2, int(std::ceil(0.65 * double(bands.size()))));
}

std::optional<QImage> normalizedImage(const QImage& image) {
    const int w = image.width();
    const int h = image.height();
    if (h < int(w * 1.35) || w < 16 || h < 64)
        return std::nullopt;
    const auto bitmap = VerticalCJKBitmap::make(image);
    if (!bitmap)
        return std::nullopt;
    const auto background = bitmap->estimatedBackgroundColor();
    auto bands = mergeDetachedGlyphStrokes(rowBands(bitmap->foregroundRows(background), h));
    if (bands.size() < 2 || bands.size() > 32)
        return std::nullopt;
    const int pad = std::min(w, h) < 144 ? 3 : std::min(w, h) / 48;
    // Padding comes first so that the shape check and the canvas sums use the final crop sizes.
    for (auto& band : bands)
        band = band.padded(pad, w, h);
    if (!hasCJKLikeGlyphBands(bands))
        return std::nullopt;
    int maxHeight = 0;
    int widths = 0;
    for (const auto& band : bands) {
        maxHeight = std::max(maxHeight, band.height());
        widths += band.width();
    }
    if (maxHeight < 8)
        return std::nullopt;
    const int margin = maxHeight < 50 ? 10 : maxHeight / 5;
    const int spacing = maxHeight < 50 ? 8 : maxHeight / 6;
    // Three bands 60 wide and 60 high get margin 12 and spacing 10, so the canvas is 24 + 180 + 20
    // = 224 by 84.
    const int canvasWidth = 2 * margin + widths + spacing * int(bands.size() - 1);
    const int canvasHeight = maxHeight + 2 * margin;
    if (canvasWidth <= canvasHeight)
        return std::nullopt;
    QImage canvas(canvasWidth, canvasHeight, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(background.color());
    QPainter painter(&canvas);
    int x = margin;
    for (const auto& band : bands) {
        const QRect crop = band.cropRect().intersected(image.rect());
        if (crop.isEmpty())
            continue;
        // The glyph's bottom sits (canvas height − band height) / 2 above the canvas bottom.
        const int bottomOffset = (canvasHeight - band.height()) / 2;
        // Centres each glyph vertically: a band of 40 on a canvas of 84 has an offset of 22 and is
        // drawn at y = 22.
        painter.drawImage(QPoint(x, canvasHeight - bottomOffset - band.height()), image, crop);
        x += band.width() + spacing;
    }
    painter.end();
    return canvas;
}

} // namespace VerticalCJKTextNormalizer
