#include "Platform/ImageFilters/ImageFilters.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace {

using Interpolation = ImageFilters::Interpolation;
using Border = ImageFilters::Border;

// Left half black, right half white, opaque.
QImage halves(QSize size, QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    QImage image(size, format);
    image.fill(Qt::black);
    const int bytes = format == QImage::Format_Grayscale8 ? 1 : 4;
    for (int y = 0; y < size.height(); ++y)
        std::fill(image.scanLine(y) + size.width() / 2 * bytes, image.scanLine(y) + size.width() * bytes,
                  uchar(255));
    return image;
}

ImageFilters& filters() {
    return ImageFilters::shared();
}

} // namespace

// The first test to run loads the module.
TEST(ImageFilters, LoadWithTheirFirstUse) {
    EXPECT_FALSE(ImageFiltersModule::isLoaded());
    const auto out = filters().resized(halves(QSize(4, 2)), QSize(2, 1), Interpolation::area);
    ASSERT_TRUE(out);
    EXPECT_TRUE(ImageFiltersModule::isLoaded());
    EXPECT_EQ(out->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(out->pixel(0, 0), 0xff000000u);
    EXPECT_EQ(out->pixel(1, 0), 0xffffffffu);
}

TEST(ImageFilters, ResizeAveragesInTheFormatOfTheInput) {
    // Area reduction of a 4-pixel row of 0, 0, 255, 255 to one pixel is their mean.
    for (const auto format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_Grayscale8}) {
        const auto out = filters().resized(halves(QSize(4, 1), format), QSize(1, 1), Interpolation::area);
        ASSERT_TRUE(out) << format;
        EXPECT_EQ(out->format(), format);
        EXPECT_NEAR(qGray(out->pixel(0, 0)), 128, 1) << format;
    }
    // Lanczos keeps a uniform image uniform at any scale; a width of 7 one-byte pixels has padded
    // rows, which the filter must step over.
    QImage flat(7, 5, QImage::Format_Grayscale8);
    flat.fill(90);
    const auto big = filters().resized(flat, QSize(13, 9), Interpolation::lanczos);
    ASSERT_TRUE(big);
    for (int y = 0; y < big->height(); ++y)
        for (int x = 0; x < big->width(); ++x)
            ASSERT_NEAR(big->constScanLine(y)[x], 90, 1) << x << "," << y;
}

TEST(ImageFilters, BordersReplicateOrFadeToZero) {
    // A uniform opaque image stays so under a replicated edge, and loses coverage at a zero edge.
    QImage alpha(9, 9, QImage::Format_Alpha8);
    alpha.fill(0);
    for (int y = 0; y < 9; ++y)
        std::fill_n(alpha.scanLine(y), 9, uchar(255));
    QImage replicated = alpha;
    ASSERT_TRUE(filters().gaussianBlur(replicated, 2, 0, Border::replicate));
    EXPECT_EQ(replicated.constScanLine(0)[0], 255);
    ASSERT_TRUE(filters().gaussianBlur(alpha, 2, 0, Border::zero));
    EXPECT_LT(alpha.constScanLine(0)[0], 128);
    EXPECT_GT(alpha.constScanLine(4)[4], alpha.constScanLine(0)[0]);

    const auto padded = filters().padded(halves(QSize(4, 2)), 3);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->size(), QSize(10, 8));
    EXPECT_EQ(padded->pixel(0, 0), 0xff000000u);
    EXPECT_EQ(padded->pixel(9, 7), 0xffffffffu);
}

TEST(ImageFilters, ConvolutionWithTheIdentityKernelKeepsThePixels) {
    const QImage source = halves(QSize(5, 3));
    const auto same = filters().convolved3x3(source, {0, 0, 0, 0, 1, 0, 0, 0, 0});
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, source);
    // A sharpening kernel pushes the edge apart and leaves flat areas alone (edges replicated).
    const float e = -1.0f / 6, c = 10.0f / 6;
    const auto sharp =
        filters().convolved3x3(halves(QSize(6, 1), QImage::Format_Grayscale8), {0, e, 0, e, c, e, 0, e, 0});
    ASSERT_TRUE(sharp);
    EXPECT_EQ(qGray(sharp->pixel(0, 0)), 0);
    EXPECT_EQ(qGray(sharp->pixel(5, 0)), 255);
    EXPECT_EQ(qGray(sharp->pixel(2, 0)), 0);   // saturates below
    EXPECT_EQ(qGray(sharp->pixel(3, 0)), 255); // and above
}

TEST(ImageFilters, AnswerNothingForFormatsTheyDoNotFilter) {
    const QImage rgb = halves(QSize(4, 4)).convertToFormat(QImage::Format_RGB888);
    QImage copy = rgb;
    EXPECT_FALSE(filters().resized(rgb, QSize(2, 2), Interpolation::linear));
    EXPECT_FALSE(filters().gaussianBlur(copy, 1, 0, Border::replicate));
    EXPECT_FALSE(filters().convolved3x3(rgb, {}));
    EXPECT_FALSE(filters().padded(rgb, 1));
    EXPECT_FALSE(filters().resized(QImage(), QSize(2, 2), Interpolation::linear));
    EXPECT_FALSE(filters().resized(halves(QSize(4, 4)), QSize(0, 2), Interpolation::linear));
}

namespace {

QImage noisePage(int width, int height) {
    QImage page(width, height, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            page.setPixel(x, y, qRgb(int(state >> 24), int((state >> 16) & 0xff), int((state >> 8) & 0xff)));
        }
    return page;
}

} // namespace

TEST(ImageFilters, TranslationFindsShiftsPastHalfTheHeightAndRepeatsItself) {
    // Wider than the 256 columns the correlation keeps, and shifts on both sides of half the height.
    const QImage page = noisePage(400, 600);
    for (int shift : {12, 90, 130}) {
        const QImage reference = page.copy(0, shift, 400, 200);
        const QImage moving = page.copy(0, 0, 400, 200);
        const auto first = ImageFilters::shared().translation(reference, moving);
        ASSERT_TRUE(first) << shift;
        EXPECT_NEAR(std::abs(first->dy), shift, 0.5) << shift;
        EXPECT_NEAR(first->dx, 0, 0.5);
        EXPECT_GT(first->response, 0.05);
        // Transforms made once answer as the images do.
        const auto referenceSpectrum = ImageFilters::shared().spectrum(reference);
        const auto movingSpectrum = ImageFilters::shared().spectrum(moving);
        ASSERT_TRUE(referenceSpectrum && movingSpectrum);
        const auto bySpectra = ImageFilters::shared().translation(*referenceSpectrum, *movingSpectrum);
        ASSERT_TRUE(bySpectra);
        EXPECT_EQ(bySpectra->dy, first->dy);
        EXPECT_EQ(bySpectra->response, first->response);
        const auto again = ImageFilters::shared().translation(reference, moving);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->dy, first->dy);
        EXPECT_EQ(again->response, first->response);
        // Nothing is kept between calls: calls at the same time answer the same.
        std::vector<std::future<std::optional<ImageFilters::Translation>>> side;
        for (int i = 0; i < 3; ++i)
            side.push_back(std::async(std::launch::async,
                                      [&] { return ImageFilters::shared().translation(reference, moving); }));
        for (auto& other : side) {
            const auto answer = other.get();
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->dx, first->dx);
            EXPECT_EQ(answer->dy, first->dy);
            EXPECT_EQ(answer->response, first->response);
        }
    }
    EXPECT_FALSE(ImageFilters::shared().translation(page.copy(0, 0, 10, 10), page.copy(0, 0, 10, 12)));
    const auto small = ImageFilters::shared().spectrum(page.copy(0, 0, 10, 10));
    const auto taller = ImageFilters::shared().spectrum(page.copy(0, 0, 10, 12));
    ASSERT_TRUE(small && taller);
    EXPECT_FALSE(ImageFilters::shared().translation(*small, *taller));
    EXPECT_FALSE(ImageFilters::shared().spectrum(QImage()));
}
