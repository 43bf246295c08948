/*
 * Checks BGRA to YUV 4:2:0 conversion in three ways: against the BT.709 formula worked out in
 * floating point, the vector loop against the plain one byte for byte, and chroma for colour
 * leaking between blocks. Planes owns the three output buffers and hands them to the converter.
 * Each case builds its pixels, converts them and reads the planes back.
 */
#include "Platform/Media/Ffmpeg/Yuv420Conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Width and height must be even, since chroma has half of each: 2 x 6 pixels need 12 luma bytes
// and 3 bytes each of u and v.
struct Planes {
    int width, height;
    std::vector<uint8_t> y, u, v;
    Planes(int w, int h)
        : width(w), height(h), y(size_t(w * h)), u(size_t(w * h / 4)), v(size_t(w * h / 4)) {}
    void convert(const std::vector<uint8_t>& pixels, bool vector) {
        uint8_t* const planes[3] = {y.data(), u.data(), v.data()};
        const int strides[3] = {width, width / 2, width / 2};
        Yuv420Conversion::convert(pixels.data(), width * 4, width, height, planes, strides, vector);
    }
};

} // namespace

TEST(Yuv420Conversion, PlainColoursGetTheirLimitedRangeBt709Values) {
    struct Case {
        int r, g, b;
    };
    for (const Case c :
         {Case{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 64, 200}}) {
        // B, G, R and a padding byte that must not count.
        std::vector<uint8_t> pixels;
        // 37 is odd, so over the 256 pixels the padding byte takes each value from 0 to 255 once.
        for (int i = 0; i < 64 * 4; ++i)
            pixels.insert(pixels.end(), {uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), uint8_t(i * 37)});
        const double y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
        // White has y = 255 and so expects 16 + 219 = 235 with u and v at 128; pure red expects
        // about 62.6, 102.3 and 240.
        const double expectedY = 16 + y * 219 / 255;
        const double expectedU = 128 + (c.b - y) / 1.8556 * 224 / 255;
        const double expectedV = 128 + (c.r - y) / 1.5748 * 224 / 255;
        for (const bool vector : {true, false}) {
            Planes out(64, 4);
            out.convert(pixels, vector);
            for (int i = 0; i < 64 * 4; ++i)
                ASSERT_NEAR(out.y[size_t(i)], expectedY, 1.0) << c.r << "," << c.g << "," << c.b;
            for (size_t i = 0; i < out.u.size(); ++i) {
                ASSERT_NEAR(out.u[i], expectedU, 1.0) << c.r << "," << c.g << "," << c.b;
                ASSERT_NEAR(out.v[i], expectedV, 1.0) << c.r << "," << c.g << "," << c.b;
            }
        }
    }
}

TEST(Yuv420Conversion, TheVectorLoopGivesThePlainLoopsBytesAtEveryWidth) {
    if (!Yuv420Conversion::hasVectorLoop())
        GTEST_SKIP() << "no vector loop on this processor";
    std::mt19937 random(7);
    for (const int width : {2, 30, 32, 34, 96, 1282, 1920}) {
        const int height = 6;
        std::vector<uint8_t> pixels(size_t(width * height * 4));
        for (uint8_t& p : pixels)
            p = uint8_t(random());
        Planes vector(width, height), plain(width, height);
        vector.convert(pixels, true);
        plain.convert(pixels, false);
        // No tolerance here, unlike the test against the formula: both loops must round alike.
        EXPECT_EQ(vector.y, plain.y) << width;
        EXPECT_EQ(vector.u, plain.u) << width;
        EXPECT_EQ(vector.v, plain.v) << width;
    }
}

TEST(Yuv420Conversion, ChromaIsEachTwoByTwoBlocksOwn) {
    // Blocks of alternating red and blue: no block's colour reaches its neighbour.
    const int width = 64, height = 4;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool red = (x / 2 + y / 2) % 2 == 0;
            pixels.insert(pixels.end(), {uint8_t(red ? 0 : 255), 0, uint8_t(red ? 255 : 0), 0});
        }
    Planes out(width, height);
    out.convert(pixels, true);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) {
            const bool red = (x + y) % 2 == 0;
            // Red blocks give u = 102 and blue ones 240; a value averaged over two neighbours
            // would be 171, far outside the tolerance of 1.
            EXPECT_NEAR(out.u[size_t(y * width / 2 + x)], red ? 102 : 240, 1) << x << "," << y;
            EXPECT_NEAR(out.v[size_t(y * width / 2 + x)], red ? 240 : 118, 1) << x << "," << y;
        }
}
