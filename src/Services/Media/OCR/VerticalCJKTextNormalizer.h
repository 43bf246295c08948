#pragma once

#include "VerticalCJKBitmapAnalysis.h"

#include <QList>

// Rebuilds a tall image of one vertical column of CJK glyphs as one horizontal row, glyphs left
// to right in their top-to-bottom order on the image's background colour. Nothing when the image
// does not look like such a column.
namespace VerticalCJKTextNormalizer {

std::optional<QImage> normalizedImage(const QImage& image);

// Steps, exposed for tests.
QList<VerticalCJKGlyphBand> rowBands(const QVector<VerticalCJKForegroundRow>& rows, int imageHeight);
QList<VerticalCJKGlyphBand> mergeDetachedGlyphStrokes(const QList<VerticalCJKGlyphBand>& bands);
bool hasCJKLikeGlyphBands(const QList<VerticalCJKGlyphBand>& bands);

} // namespace VerticalCJKTextNormalizer
