#pragma once

// 32-bit screen pixels (bytes B, G, R and an ignored fourth) to limited-range BT.709 4:2:0: luma
// per pixel, chroma from each 2×2 block's mean. A general scaler spends ten times as long on a
// 1080p frame as the vector loop below, which at 60 frames a second is a core of its own. Free of
// FFmpeg: only plain memory goes in and out.

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZR_YUV420_AVX2 1
#endif

namespace Yuv420Conversion {

// The matrix's rows scaled by 128 (B, G, R), as the vector loop multiplies bytes by them.
constexpr int kYB = 8, kYG = 79, kYR = 23;
constexpr int kUB = 56, kUG = -43, kUR = -13;
constexpr int kVB = -5, kVG = -51, kVR = 56;

inline uint8_t mean2(int a, int b) {
    return uint8_t((a + b + 1) >> 1);
}

inline uint8_t luma(const uint8_t* p) {
    return uint8_t(((kYB * p[0] + kYG * p[1] + kYR * p[2] + 64) >> 7) + 16);
}

// Two pixel rows `a` and `b` from pixel `from` (even) to `width` (even): their luma rows and one
// chroma row each of U and V. The block means are taken as the vector loop takes them (rows first,
// then neighbours, each rounded up), so both give the same bytes.
inline void scalarRows(const uint8_t* a, const uint8_t* b, int from, int width, uint8_t* lumaA,
                       uint8_t* lumaB, uint8_t* u, uint8_t* v) {
    for (int x = from; x < width; ++x) {
        lumaA[x] = luma(a + 4 * x);
        lumaB[x] = luma(b + 4 * x);
    }
    for (int x = from / 2; x < width / 2; ++x) {
        const uint8_t* p = a + 8 * x;
        const uint8_t* q = b + 8 * x;
        const int blue = mean2(mean2(p[0], q[0]), mean2(p[4], q[4]));
        const int green = mean2(mean2(p[1], q[1]), mean2(p[5], q[5]));
        const int red = mean2(mean2(p[2], q[2]), mean2(p[6], q[6]));
        u[x] = uint8_t(((kUB * blue + kUG * green + kUR * red + 64) >> 7) + 128);
        v[x] = uint8_t(((kVB * blue + kVG * green + kVR * red + 64) >> 7) + 128);
    }
}

#ifdef ZR_YUV420_AVX2
#define ZR_AVX2 __attribute__((target("avx2")))

ZR_AVX2 inline __m256i coefficients(int b, int g, int r) {
    return _mm256_set1_epi32(
        int(uint32_t(uint8_t(b)) | uint32_t(uint8_t(g)) << 8 | uint32_t(uint8_t(r)) << 16));
}

ZR_AVX2 inline __m256i load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// 32 pixels' luma, in order.
ZR_AVX2 inline __m256i luma32(const uint8_t* p) {
    const __m256i k = coefficients(kYB, kYG, kYR);
    const __m256i round = _mm256_set1_epi16(64), offset = _mm256_set1_epi16(16);
    // Each lane pairs pixels 0–3 with 8–11 (and 4–7 with 12–15): the last step puts them in order.
    const __m256i first =
        _mm256_hadd_epi16(_mm256_maddubs_epi16(load(p), k), _mm256_maddubs_epi16(load(p + 32), k));
    const __m256i second =
        _mm256_hadd_epi16(_mm256_maddubs_epi16(load(p + 64), k), _mm256_maddubs_epi16(load(p + 96), k));
    const __m256i y0 = _mm256_add_epi16(_mm256_srli_epi16(_mm256_add_epi16(first, round), 7), offset);
    const __m256i y1 = _mm256_add_epi16(_mm256_srli_epi16(_mm256_add_epi16(second, round), 7), offset);
    return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(y0, y1),
                                       _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// The means of neighbouring pixels of two registers of 8 pixels each.
ZR_AVX2 inline __m256i neighbourMeans(__m256i l, __m256i r) {
    const __m256 fl = _mm256_castsi256_ps(l), fr = _mm256_castsi256_ps(r);
    return _mm256_avg_epu8(_mm256_castps_si256(_mm256_shuffle_ps(fl, fr, 0x88)),
                           _mm256_castps_si256(_mm256_shuffle_ps(fl, fr, 0xDD)));
}

ZR_AVX2 inline void avx2Rows(const uint8_t* a, const uint8_t* b, int width, uint8_t* lumaA, uint8_t* lumaB,
                             uint8_t* u, uint8_t* v) {
    const __m256i ku = coefficients(kUB, kUG, kUR), kv = coefficients(kVB, kVG, kVR);
    const __m256i round = _mm256_set1_epi16(64), offset = _mm256_set1_epi16(128);
    const __m256i words = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9,
                                           2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const uint8_t* p = a + 4 * x;
        const uint8_t* q = b + 4 * x;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lumaA + x), luma32(p));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lumaB + x), luma32(q));
        __m256i rows[4];
        for (int i = 0; i < 4; ++i)
            rows[i] = _mm256_avg_epu8(load(p + 32 * i), load(q + 32 * i));
        const __m256i blocks0 = neighbourMeans(rows[0], rows[1]), blocks1 = neighbourMeans(rows[2], rows[3]);
        const __m256i su =
            _mm256_hadd_epi16(_mm256_maddubs_epi16(blocks0, ku), _mm256_maddubs_epi16(blocks1, ku));
        const __m256i sv =
            _mm256_hadd_epi16(_mm256_maddubs_epi16(blocks0, kv), _mm256_maddubs_epi16(blocks1, kv));
        const __m256i u16 = _mm256_add_epi16(_mm256_srai_epi16(_mm256_add_epi16(su, round), 7), offset);
        const __m256i v16 = _mm256_add_epi16(_mm256_srai_epi16(_mm256_add_epi16(sv, round), 7), offset);
        // U's sixteen bytes in the low half, V's in the high one, each in order.
        const __m256i uv =
            _mm256_shuffle_epi8(_mm256_permute4x64_epi64(_mm256_packus_epi16(u16, v16), 0xD8), words);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(uv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm256_extracti128_si256(uv, 1));
    }
    scalarRows(a, b, x, width, lumaA, lumaB, u, v);
}
#undef ZR_AVX2
#endif

inline bool hasVectorLoop() {
#ifdef ZR_YUV420_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

// A whole picture of even size; `vector` false forces the plain loop (for comparisons).
inline void convert(const uint8_t* pixels, int stride, int width, int height, uint8_t* const planes[3],
                    const int strides[3], bool vector = true) {
    vector = vector && hasVectorLoop();
    for (int y = 0; y + 1 < height; y += 2) {
        const uint8_t* a = pixels + ptrdiff_t(stride) * y;
        uint8_t* lumaA = planes[0] + ptrdiff_t(strides[0]) * y;
        uint8_t* u = planes[1] + ptrdiff_t(strides[1]) * (y / 2);
        uint8_t* v = planes[2] + ptrdiff_t(strides[2]) * (y / 2);
#ifdef ZR_YUV420_AVX2
        if (vector) {
            avx2Rows(a, a + stride, width, lumaA, lumaA + strides[0], u, v);
            continue;
        }
#endif
        scalarRows(a, a + stride, 0, width, lumaA, lumaA + strides[0], u, v);
    }
}

} // namespace Yuv420Conversion
