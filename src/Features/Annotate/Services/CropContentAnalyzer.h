#pragma once

#include "Features/Annotate/Models/CropEdgeProfile.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <utility>

// Finds the strong straight vertical and horizontal boundaries of an image, for crop snapping
// and automatic cropping. Pure functions; they run on background threads.
namespace CropContentAnalyzer {

// The lowest strength that can count as an edge.
inline constexpr double noiseFloor = 38.25;

enum class Axis { columns, rows };
struct EdgeCandidate {
    double position;
    double strength;
    bool operator==(const EdgeCandidate&) const = default;
};
struct Peak {
    int index;
    double strength;
    bool operator==(const Peak&) const = default;
};

// Nothing for a bitmap under 2 pixels either way or a point size without area.
std::optional<CropEdgeProfile> edgeProfile(const QImage& image, const QSizeF& imagePointSize,
                                           int maxAnalysisDimension);

// The steps, exposed for their own tests.
// Premultiplied R, G, B, A bytes, top row first; nothing when no bitmap can be made.
std::optional<QByteArray> rasterize(const QImage& image, int width, int height);
QList<double> lineStrengths(const QByteArray& pixels, int width, int height, Axis axis);
QList<Peak> extractPeaks(const QList<double>& strengths, int dimension);
QList<EdgeCandidate> mergedEdges(const QList<EdgeCandidate>& candidates, const QList<double>& bounds);

// Nothing when no side has an edge, when the result is empty or smaller than minContentSize, or
// when it would trim less than 5 % of the rectangle.
std::optional<QRectF> contentBounds(const QRectF& rect, const CropEdgeProfile& profile,
                                    double minContentSize);

} // namespace CropContentAnalyzer
