/*
 * Turns an image into sorted edge positions in image points, each with a strength. edgeProfile()
 * drives the steps: shrink to raw bytes, measure the colour change between neighbouring columns
 * and rows, pick peaks, then merge them with the image borders. Raster rows count from the top
 * while the resulting horizontal edges are y-up, and the flip happens in edgeProfile().
 */
#include "Features/Annotate/Services/CropContentAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace CropContentAnalyzer {

std::optional<QByteArray> rasterize(const QImage& image, int width, int height) {
    if (image.isNull() || width < 1 || height < 1)
        return std::nullopt;
    // Qt's smooth scaling averages areas when it shrinks, so thin lines keep their weight.
    QImage canvas = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (canvas.size() != QSize(width, height))
        canvas = canvas.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (canvas.isNull() || canvas.size() != QSize(width, height))
        return std::nullopt;
    QByteArray bytes(qsizetype(width) * height * 4, Qt::Uninitialized);
    // Copying row by row packs the result to exactly width * 4 bytes per row, whatever stride the
    // image has; lineStrengths() computes its offsets from that.
    for (int y = 0; y < height; ++y)
        std::copy_n(canvas.constScanLine(y), width * 4, bytes.data() + qsizetype(y) * width * 4);
    return bytes;
}

QList<double> lineStrengths(const QByteArray& pixels, int width, int height, Axis axis) {
    const auto* p = reinterpret_cast<const uchar*>(pixels.constData());
    const bool columns = axis == Axis::columns;
    // Entry j describes the boundary between line j and line j + 1, so there is one entry fewer
    // than there are columns or rows.
    const int count = (columns ? width : height) - 1;
    if (count <= 0)
        return {};
    const int lines = columns ? height : width;
    // Large rasters are sampled: 2000 lines give a step of 3, while anything under 1024 lines is
    // read in full. Dividing by the sampled count later keeps strengths comparable between sizes.
    const int step = std::max(1, lines / 512);
    std::vector<double> sums(size_t(count), 0);
    int sampled = 0;
    for (int line = 0; line < lines; line += step) {
        ++sampled;
        for (int j = 0; j < count; ++j) {
            const qsizetype ia =
                columns ? (qsizetype(line) * width + j) * 4 : (qsizetype(j) * width + line) * 4;
            const qsizetype ib = columns ? ia + 4 : ia + qsizetype(width) * 4;
            // Alpha counts double, so a boundary ranges from 0 to 1275. Opaque black beside full
            // transparency differs in no premultiplied colour byte, yet still scores 510.
            sums[size_t(j)] += std::abs(p[ia] - p[ib]) + std::abs(p[ia + 1] - p[ib + 1]) +
                               std::abs(p[ia + 2] - p[ib + 2]) + 2 * std::abs(p[ia + 3] - p[ib + 3]);
        }
    }
    QList<double> strengths;
    strengths.reserve(count);
    for (double sum : sums)
        strengths.append(sum / sampled);
    return strengths;
}

QList<Peak> extractPeaks(const QList<double>& strengths, int dimension) {
    if (strengths.isEmpty())
        return {};
    // The cut-off follows the strongest boundary but never drops below the noise floor: a maximum
    // of 400 gives 80, a maximum of 100 gives 38.25 rather than 20.
    const double threshold =
        std::max(noiseFloor, 0.2 * *std::max_element(strengths.begin(), strengths.end()));
    const int separation = std::max(dimension / 256, 2);
    QList<Peak> ordered;
    ordered.reserve(strengths.size());
    for (int i = 0; i < strengths.size(); ++i)
        ordered.append({i, strengths[i]});
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Peak& a, const Peak& b) { return a.strength > b.strength; });
    QList<Peak> accepted;
    for (const Peak& peak : ordered) {
        if (peak.strength < threshold)
            break; // everything after is weaker
        // Stronger peaks come first and suppress weaker ones near them. For a dimension of 1024
        // the separation is 4, so accepted indices lie at least 5 apart.
        if (std::all_of(accepted.begin(), accepted.end(),
                        [&](const Peak& a) { return std::abs(peak.index - a.index) > separation; }))
            accepted.append(peak);
    }
    return accepted;
}

QList<EdgeCandidate> mergedEdges(const QList<EdgeCandidate>& candidates, const QList<double>& bounds) {
    QList<EdgeCandidate> all;
    for (double b : bounds)
        all.append({b, 0});
    all.append(candidates);
    std::stable_sort(all.begin(), all.end(),
                     [](const EdgeCandidate& a, const EdgeCandidate& b) { return a.position < b.position; });
    QList<EdgeCandidate> result;
    for (const EdgeCandidate& edge : all) {
        // Edges within half a point of the last kept one collapse into the stronger. A border at 0
        // with strength 0 gives way to an edge at 0.3 with strength 90; on equal strength the
        // earlier one stays.
        if (!result.isEmpty() && edge.position - result.back().position <= 0.5) {
            if (edge.strength > result.back().strength)
                result.back() = edge;
            continue;
        }
        result.append(edge);
    }
    return result;
}

std::optional<CropEdgeProfile> edgeProfile(const QImage& image, const QSizeF& imagePointSize,
                                           int maxAnalysisDimension) {
    const int wp = image.width();
    const int hp = image.height();
    const double W = imagePointSize.width();
    const double H = imagePointSize.height();
    if (wp < 2 || hp < 2 || W <= 0 || H <= 0)
        return std::nullopt;
    // Capped at 1, so a small image is never enlarged.
    const double factor = std::min(double(maxAnalysisDimension) / std::max(wp, hp), 1.0);
    const int w = std::max(2, int(std::lround(factor * wp)));
    const int h = std::max(2, int(std::lround(factor * hp)));
    const auto pixels = rasterize(image, w, h);
    if (!pixels)
        return std::nullopt;

    QList<EdgeCandidate> vertical;
    // The boundary after column index lies index + 1 columns in: index 24 of 100 columns over 200
    // points gives 25 * 200 / 100 = 50.
    for (const Peak& peak : extractPeaks(lineStrengths(*pixels, w, h, Axis::columns), w))
        vertical.append({(peak.index + 1) * W / w, peak.strength});
    QList<EdgeCandidate> horizontal;
    // The subtraction turns the top-down row into y-up points: index 9 of 50 rows over 100 points
    // gives 100 - 20 = 80.
    for (const Peak& peak : extractPeaks(lineStrengths(*pixels, w, h, Axis::rows), h))
        horizontal.append({H - (peak.index + 1) * H / h, peak.strength});

    CropEdgeProfile profile;
    for (const EdgeCandidate& e : mergedEdges(vertical, {0, W})) {
        profile.verticalEdges.append(e.position);
        profile.verticalStrengths.append(e.strength);
    }
    for (const EdgeCandidate& e : mergedEdges(horizontal, {0, H})) {
        profile.horizontalEdges.append(e.position);
        profile.horizontalStrengths.append(e.strength);
    }
    return profile;
}

} // namespace CropContentAnalyzer
