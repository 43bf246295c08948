#pragma once

#include "Platform/ImageFilters/ImageFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZR_PLANAR_SCALING_AVX2 1
#endif

// The crop-and-scale of `ImageFilters::croppedScaled420`, separable: each source row the band needs
// is interpolated across once into 15-bit values, and each target row blends two of them. It
// takes half the time of a general affine warp. The rows are cut into a fixed number of bands, so
// bands spread over threads give the same bytes as one thread running them all. On AVX2 both passes
// run 16 or 32 samples at a time with the same integer arithmetic, so they give the same bytes too;
// a row that is only shifted by whole samples is copied.
namespace PlanarScaling {

inline constexpr int bands = 16;
inline constexpr int weightOne = 128; // sample weights in 1/128

// Per target column (or row): the two source samples and the weight of the second.
struct Axis {
    std::vector<int> first, second;
    std::vector<int16_t> weight;
    // Each sample is the source's at first[0] + i: a row is a plain copy.
    bool shiftOnly = false;
    // For the vector pass across rows: per run of 16 target samples, the source offsets of the two
    // 16-byte windows its halves read from (-1: the run is done one sample at a time) and the byte
    // picks that put each half's two samples into 16-bit lanes.
    std::vector<int> windows;
    std::vector<uint8_t> picks; // 64 per run: 32 for the first samples, 32 for the second
};

// Whether the runs of 16 target samples of `a` can be gathered from two 16-byte windows each that
// lie inside a row of `limit` samples; fills the windows and picks.
inline void planWindows(Axis& a, int limit) {
    const int runs = int(a.first.size()) / 16;
    a.windows.assign(2 * size_t(runs), -1);
    a.picks.assign(64 * size_t(runs), 0x80);
    for (int r = 0; r < runs; ++r)
        for (int half = 0; half < 2; ++half) {
            const int from = 16 * r + 8 * half;
            const int base = a.first[size_t(from)];
            if (base + 16 > limit || a.second[size_t(from) + 7] - base >= 16)
                continue;
            a.windows[2 * size_t(r) + size_t(half)] = base;
            uint8_t* picks = a.picks.data() + 64 * r + 16 * half;
            for (int j = 0; j < 8; ++j) {
                // Little-endian 16-bit lanes: the low byte picks the sample, the high one is zero.
                picks[2 * j] = uint8_t(a.first[size_t(from) + size_t(j)] - base);
                picks[32 + 2 * j] = uint8_t(a.second[size_t(from) + size_t(j)] - base);
            }
        }
}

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
    a.shiftOnly = count > 0;
    for (int i = 0; i < count && a.shiftOnly; ++i)
        a.shiftOnly = a.weight[size_t(i)] == 0 && a.first[size_t(i)] == a.first[0] + i;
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
        planWindows(plane.x, from.width());
        plane.y =
            axis(to.height(), sy, luma ? crop.y() + 0.5 * sy - 0.5 : (crop.y() + sy - 1) / 2, from.height());
    }
    return p;
}

inline void acrossRow(const uint8_t* __restrict row, const Axis& x, int16_t* __restrict out, int from = 0) {
    const int* first = x.first.data();
    const int* second = x.second.data();
    const int16_t* weight = x.weight.data();
    const int count = int(x.first.size());
    for (int i = from; i < count; ++i) {
        const int a = row[first[i]];
        out[i] = int16_t(a * weightOne + (row[second[i]] - a) * weight[i]);
    }
}

inline void betweenRows(const int16_t* __restrict a, const int16_t* __restrict b, int weight,
                        uint8_t* __restrict out, int count, int from = 0) {
    for (int i = from; i < count; ++i)
        out[i] = uint8_t((a[i] * weightOne + (b[i] - a[i]) * weight + weightOne * weightOne / 2) >> 14);
}

#ifdef ZR_PLANAR_SCALING_AVX2
#define ZR_AVX2 __attribute__((target("avx2")))

// a · (128 − w) + b · w is the plain loop's a · 128 + (b − a) · w; every value fits 16 bits.
ZR_AVX2 inline void acrossRowAvx2(const uint8_t* __restrict row, const Axis& x, int16_t* __restrict out) {
    const int runs = int(x.first.size()) / 16;
    for (int r = 0; r < runs; ++r) {
        const int w0 = x.windows[2 * size_t(r)], w1 = x.windows[2 * size_t(r) + 1];
        if (w0 < 0 || w1 < 0) {
            for (int i = 16 * r; i < 16 * r + 16; ++i) {
                const int a = row[x.first[size_t(i)]];
                out[i] = int16_t(a * weightOne + (row[x.second[size_t(i)]] - a) * x.weight[size_t(i)]);
            }
            continue;
        }
        const __m256i window = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + w0))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + w1)), 1);
        const uint8_t* picks = x.picks.data() + 64 * r;
        const __m256i a =
            _mm256_shuffle_epi8(window, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks)));
        const __m256i b =
            _mm256_shuffle_epi8(window, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks + 32)));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x.weight.data() + 16 * r));
        const __m256i v =
            _mm256_add_epi16(_mm256_slli_epi16(a, 7), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), w));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * r), v);
    }
    acrossRow(row, x, out, 16 * runs);
}

ZR_AVX2 inline __m256i blended16(const int16_t* a, const int16_t* b, __m256i weights, __m256i round) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(va, vb), weights);
    const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(va, vb), weights);
    // The packs undo the unpacks' lane order: 16 values in order.
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(lo, round), 14),
                              _mm256_srai_epi32(_mm256_add_epi32(hi, round), 14));
}

ZR_AVX2 inline void betweenRowsAvx2(const int16_t* __restrict a, const int16_t* __restrict b, int weight,
                                    uint8_t* __restrict out, int count) {
    const __m256i weights =
        _mm256_set1_epi32(int(uint32_t(uint16_t(weightOne - weight)) | uint32_t(uint16_t(weight)) << 16));
    const __m256i round = _mm256_set1_epi32(weightOne * weightOne / 2);
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i packed = _mm256_packus_epi16(blended16(a + i, b + i, weights, round),
                                                   blended16(a + i + 16, b + i + 16, weights, round));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    betweenRows(a, b, weight, out, count, i);
}
#undef ZR_AVX2
#endif

inline bool hasVectorPasses() {
#ifdef ZR_PLANAR_SCALING_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

// The target rows of band `band` (0 ≤ band < bands) in every plane; `vectors` false forces the
// plain loops (for comparisons).
inline void runBand(const Plan& p, int band, bool vectors = true) {
    vectors = vectors && hasVectorPasses();
    const auto across = [vectors](const uint8_t* row, const Axis& x, int16_t* out) {
#ifdef ZR_PLANAR_SCALING_AVX2
        if (vectors) {
            acrossRowAvx2(row, x, out);
            return;
        }
#endif
        acrossRow(row, x, out);
    };
    const auto between = [vectors](const int16_t* a, const int16_t* b, int weight, uint8_t* out, int count) {
#ifdef ZR_PLANAR_SCALING_AVX2
        if (vectors) {
            betweenRowsAvx2(a, b, weight, out, count);
            return;
        }
#endif
        betweenRows(a, b, weight, out, count);
    };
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
            const int weight = plane.y.weight[size_t(y)];
            uint8_t* target = plane.target + ptrdiff_t(y) * plane.targetStride;
            if (weight == 0 && plane.x.shiftOnly) {
                std::memcpy(target, plane.source + ptrdiff_t(y0) * plane.sourceStride + plane.x.first[0],
                            size_t(width));
                continue;
            }
            if (rowA != y0) {
                if (rowB == y0) {
                    std::swap(a, b);
                    std::swap(rowA, rowB);
                } else {
                    across(plane.source + ptrdiff_t(y0) * plane.sourceStride, plane.x, a);
                    rowA = y0;
                }
            }
            // A row of weight 0 reads the first source row alone.
            if (weight != 0 && rowB != y1) {
                across(plane.source + ptrdiff_t(y1) * plane.sourceStride, plane.x, b);
                rowB = y1;
            }
            between(a, weight != 0 ? b : a, weight, target, width);
        }
    }
}

} // namespace PlanarScaling
