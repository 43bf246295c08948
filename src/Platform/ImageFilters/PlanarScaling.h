#pragma once

#include "Platform/ImageFilters/ImageFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The crop-and-scale of `ImageFilters::croppedScaled420`, separable: each source row the band needs
// is interpolated across once into 15-bit values, and each target row blends two of them. It
// takes half the time of a general affine warp. The rows are cut into a fixed number of bands, so
// bands spread over threads give the same bytes as one thread running them all.
namespace PlanarScaling {

inline constexpr int bands = 16;
inline constexpr int weightOne = 128; // sample weights in 1/128

// Per target column (or row): the two source samples and the weight of the second.
struct Axis {
    std::vector<int> first, second;
    std::vector<int16_t> weight;
};

struct PlanePlan {
    const uint8_t* source = nullptr;
    int sourceStride = 0;
    uint8_t* target = nullptr;
    int targetStride = 0;
    Axis x, y;
};

struct Plan {
    PlanePlan planes[3];
};

// Target sample i shows source sample position `i · scale + offset`, the edge repeated past the ends.
inline Axis axis(int count, double scale, double offset, int limit) {
    Axis a;
    a.first.resize(size_t(count));
    a.second.resize(size_t(count));
    a.weight.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const double position = std::clamp(i * scale + offset, 0.0, double(limit - 1));
        int first = int(position);
        int weight = int(std::lround((position - first) * weightOne));
        if (weight == weightOne) {
            ++first;
            weight = 0;
        }
        if (first >= limit - 1) {
            first = limit - 1;
            weight = 0;
        }
        a.first[size_t(i)] = first;
        a.second[size_t(i)] = std::min(first + 1, limit - 1);
        a.weight[size_t(i)] = int16_t(weight);
    }
    return a;
}

inline bool holdsPlanes(QSize size, const int strides[3], const void* const planes[3]) {
    if (size.width() < 1 || size.height() < 1)
        return false;
    const int widths[3] = {size.width(), (size.width() + 1) / 2, (size.width() + 1) / 2};
    for (int i = 0; i < 3; ++i)
        if (!planes[i] || strides[i] < widths[i])
            return false;
    return true;
}

// Luma sample i is centred at i + 0.5 and chroma sample k at 2k + 1 in luma units; target sample i
// shows the source at crop origin + its centre · scale. Nothing for input the operation refuses.
inline std::optional<Plan> plan(const ImageFilters::Planes420& source, QRectF crop,
                                const ImageFilters::MutablePlanes420& target) {
    const void* const sourcePlanes[3] = {source.planes[0], source.planes[1], source.planes[2]};
    const void* const targetPlanes[3] = {target.planes[0], target.planes[1], target.planes[2]};
    if (!holdsPlanes(source.size, source.strides, sourcePlanes) ||
        !holdsPlanes(target.size, target.strides, targetPlanes))
        return std::nullopt;
    if (!std::isfinite(crop.x()) || !std::isfinite(crop.y()) || !std::isfinite(crop.width()) ||
        !std::isfinite(crop.height()) || !(crop.width() > 0) || !(crop.height() > 0))
        return std::nullopt;
    const double sx = crop.width() / target.size.width(), sy = crop.height() / target.size.height();
    Plan p;
    for (int i = 0; i < 3; ++i) {
        const bool luma = i == 0;
        const auto sizeOf = [luma](QSize s) {
            return luma ? s : QSize((s.width() + 1) / 2, (s.height() + 1) / 2);
        };
        const QSize from = sizeOf(source.size), to = sizeOf(target.size);
        PlanePlan& plane = p.planes[i];
        plane.source = source.planes[i];
        plane.sourceStride = source.strides[i];
        plane.target = target.planes[i];
        plane.targetStride = target.strides[i];
        plane.x =
            axis(to.width(), sx, luma ? crop.x() + 0.5 * sx - 0.5 : (crop.x() + sx - 1) / 2, from.width());
        plane.y =
            axis(to.height(), sy, luma ? crop.y() + 0.5 * sy - 0.5 : (crop.y() + sy - 1) / 2, from.height());
    }
    return p;
}

inline void acrossRow(const uint8_t* __restrict row, const Axis& x, int16_t* __restrict out) {
    const int* first = x.first.data();
    const int* second = x.second.data();
    const int16_t* weight = x.weight.data();
    const int count = int(x.first.size());
    for (int i = 0; i < count; ++i) {
        const int a = row[first[i]];
        out[i] = int16_t(a * weightOne + (row[second[i]] - a) * weight[i]);
    }
}

inline void betweenRows(const int16_t* __restrict a, const int16_t* __restrict b, int weight,
                        uint8_t* __restrict out, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = uint8_t((a[i] * weightOne + (b[i] - a[i]) * weight + weightOne * weightOne / 2) >> 14);
}

// The target rows of band `band` (0 ≤ band < bands) in every plane.
inline void runBand(const Plan& p, int band) {
    std::vector<int16_t> above, below;
    for (const PlanePlan& plane : p.planes) {
        const int width = int(plane.x.first.size()), height = int(plane.y.first.size());
        const int firstRow = height * band / bands, lastRow = height * (band + 1) / bands;
        if (firstRow == lastRow)
            continue;
        above.resize(size_t(width));
        below.resize(size_t(width));
        int16_t* a = above.data();
        int16_t* b = below.data();
        int rowA = -1, rowB = -1;
        for (int y = firstRow; y < lastRow; ++y) {
            const int y0 = plane.y.first[size_t(y)], y1 = plane.y.second[size_t(y)];
            if (rowA != y0) {
                if (rowB == y0) {
                    std::swap(a, b);
                    std::swap(rowA, rowB);
                } else {
                    acrossRow(plane.source + ptrdiff_t(y0) * plane.sourceStride, plane.x, a);
                    rowA = y0;
                }
            }
            if (rowB != y1) {
                acrossRow(plane.source + ptrdiff_t(y1) * plane.sourceStride, plane.x, b);
                rowB = y1;
            }
            betweenRows(a, b, plane.y.weight[size_t(y)], plane.target + ptrdiff_t(y) * plane.targetStride,
                        width);
        }
    }
}

} // namespace PlanarScaling
