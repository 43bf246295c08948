#include "Platform/ImageFilters/ImageFilters.h"
#include "Platform/ImageFilters/PlanarScaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <random>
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

namespace {

// A 4:2:0 picture whose planes hold linear ramps, which bilinear sampling reproduces exactly.
struct Ramp420 {
    QSize size;
    std::vector<uint8_t> planes[3];
    int strides[3];

    Ramp420(QSize s, int fill = -1) : size(s), strides{s.width(), (s.width() + 1) / 2, (s.width() + 1) / 2} {
        for (int p = 0; p < 3; ++p) {
            const int w = strides[p], h = p ? (s.height() + 1) / 2 : s.height();
            planes[p].resize(size_t(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    planes[p][size_t(y) * w + x] = uint8_t(fill >= 0 ? fill : value(p, x, y));
        }
    }
    // Steep enough that a quarter of a sample off shows.
    static double value(int plane, double x, double y) {
        return plane ? 10 * plane + 5 * x + 4 * y : 5 + 3 * x + 2 * y;
    }
    ImageFilters::Planes420 source() const {
        return {size,
                {planes[0].data(), planes[1].data(), planes[2].data()},
                {strides[0], strides[1], strides[2]}};
    }
    // The rectangle `r` (even origin) of this picture as a target.
    ImageFilters::MutablePlanes420 target(QRect r) {
        ImageFilters::MutablePlanes420 t{r.size(), {}, {strides[0], strides[1], strides[2]}};
        for (int p = 0; p < 3; ++p) {
            const int d = p ? 2 : 1;
            t.planes[p] = planes[p].data() + size_t(r.y() / d) * strides[p] + r.x() / d;
        }
        return t;
    }
    int at(int plane, int x, int y) const { return planes[plane][size_t(y) * strides[plane] + x]; }
};

} // namespace

TEST(ImageFilters, CropAndScaleOfPlanesSamplesBetweenPixelsInsideItsRectangle) {
    const Ramp420 source(QSize(60, 34));
    const QRect area(4, 2, 40, 24);
    // Crops at a fraction of a pixel, enlarged 2×, and at 1× past the edges, where the edge repeats.
    for (const QRectF crop :
         {QRectF(10.3, 5.7, 20, 12), QRectF(-4, -3.5, 20, 12), QRectF(30.25, 20.5, 40, 24)}) {
        Ramp420 picture(QSize(50, 30), 7);
        ASSERT_TRUE(filters().croppedScaled420(source.source(), crop, picture.target(area))) << crop.x();
        const double sx = crop.width() / area.width(), sy = crop.height() / area.height();
        int worst = 0;
        for (int p = 0; p < 3; ++p) {
            const int d = p ? 2 : 1;
            const QRect plane(area.x() / d, area.y() / d, (area.width() + d - 1) / d,
                              (area.height() + d - 1) / d);
            const double limitX = (source.size.width() + d - 1) / d - 1,
                         limitY = (source.size.height() + d - 1) / d - 1;
            for (int y = 0; y < picture.size.height() / d; ++y)
                for (int x = 0; x < picture.strides[p]; ++x) {
                    if (!plane.contains(x, y)) {
                        ASSERT_EQ(picture.at(p, x, y), 7)
                            << "outside the rectangle: " << p << " " << x << "," << y;
                        continue;
                    }
                    // Sample centres: i + 0.5 on the target's grid of this plane, d·k + d/2 in luma units.
                    const double u = (crop.x() + (x - plane.x() + 0.5) * d * sx - d / 2.0) / d;
                    const double v = (crop.y() + (y - plane.y() + 0.5) * d * sy - d / 2.0) / d;
                    const double expected =
                        Ramp420::value(p, std::clamp(u, 0.0, limitX), std::clamp(v, 0.0, limitY));
                    worst = std::max(worst, int(std::abs(picture.at(p, x, y) - expected) + 0.5));
                }
        }
        EXPECT_LE(worst, 1) << crop.x() << "," << crop.y();
    }
}

TEST(ImageFilters, CropAndScaleOfPlanesAnswersTheSameFromSeveralThreadsAndRefusesBadInput) {
    const Ramp420 source(QSize(641, 361));
    const QRectF crop(100.37, 50.81, 320.5, 180.25);
    Ramp420 first(QSize(642, 362), 0);
    ASSERT_TRUE(filters().croppedScaled420(source.source(), crop, first.target(QRect(0, 0, 641, 361))));
    std::vector<Ramp420> others(4, Ramp420(QSize(642, 362), 0));
    std::vector<std::future<bool>> calls;
    for (auto& other : others)
        calls.push_back(std::async(std::launch::async, [&] {
            return filters().croppedScaled420(source.source(), crop, other.target(QRect(0, 0, 641, 361)));
        }));
    for (size_t i = 0; i < others.size(); ++i) {
        ASSERT_TRUE(calls[i].get());
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(others[i].planes[p], first.planes[p]) << p;
    }

    Ramp420 target(QSize(8, 8), 0);
    auto noPlane = target.target(QRect(0, 0, 8, 8));
    noPlane.planes[2] = nullptr;
    auto narrow = target.target(QRect(0, 0, 8, 8));
    narrow.strides[1] = 3;
    const struct {
        const char* name;
        QRectF crop;
        ImageFilters::MutablePlanes420 to;
    } refused[] = {
        {"empty target", {0, 0, 4, 4}, target.target(QRect(0, 0, 0, 8))},
        {"missing plane", {0, 0, 4, 4}, noPlane},
        {"stride under the width", {0, 0, 4, 4}, narrow},
        {"empty crop", {2, 2, 0, 4}, target.target(QRect(0, 0, 8, 8))},
        {"crop not a number", {std::nan(""), 2, 4, 4}, target.target(QRect(0, 0, 8, 8))},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(filters().croppedScaled420(source.source(), c.crop, c.to)) << c.name;
    EXPECT_FALSE(filters().croppedScaled420(Ramp420(QSize(0, 0)).source(), {0, 0, 4, 4},
                                            target.target(QRect(0, 0, 8, 8))));
}

// The vector passes against the plain loops, byte for byte, on a noisy picture (a ramp would hide a
// sample picked from the wrong place): enlargements whose runs fit their windows, crops reaching the
// right edge (windows past the row's end), shrinking past the windows' reach, whole-sample shifts
// (copies) and widths that leave a remainder.
TEST(ImageFilters, CropAndScaleVectorPassesGiveThePlainLoopsBytes) {
    Ramp420 source(QSize(203, 117));
    std::mt19937 random(7);
    for (auto& plane : source.planes)
        for (uint8_t& v : plane)
            v = uint8_t(random());
    const struct {
        QRectF crop;
        QSize target;
    } cases[] = {
        {{10.3, 5.7, 60.5, 40.25}, {121, 81}},     // about 2×, at fractions
        {{150.75, 80.5, 52.25, 36.5}, {200, 110}}, // to the right and bottom edges
        {{-3.5, -2, 90, 50}, {97, 53}},            // past the top-left edge
        {{0, 0, 203, 117}, {203, 117}},            // the whole picture: copies
        {{12, 8, 64, 48}, {64, 48}},               // a whole-sample shift
        {{1.5, 3, 200, 100}, {66, 33}},            // shrunk 3×
        {{40.2, 20.9, 17.3, 9.1}, {160, 96}},      // about 9×
    };
    for (const auto& c : cases) {
        Ramp420 plain(c.target, 0), vector(c.target, 0);
        const QRect whole(QPoint(0, 0), c.target);
        const auto p = PlanarScaling::plan(source.source(), c.crop, plain.target(whole));
        const auto v = PlanarScaling::plan(source.source(), c.crop, vector.target(whole));
        ASSERT_TRUE(p && v);
        for (int band = 0; band < PlanarScaling::bands; ++band) {
            PlanarScaling::runBand(*p, band, false);
            PlanarScaling::runBand(*v, band, true);
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(vector.planes[i], plain.planes[i]) << c.crop.x() << " plane " << i;
    }
}
