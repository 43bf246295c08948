#include "Platform/Foundation/PngPreview.h"
#include "support/InterlacedPng.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

QImage noise(int width, int height, bool alpha) {
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator rng(11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgba(int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256)),
                                 alpha ? int(rng.bounded(256)) : 255));
    return image;
}

// Every `step`-th pixel of the picture, as the preview must hold it.
QImage everyNth(const QImage& image, int step) {
    QImage grid(image.width() / step, image.height() / step, QImage::Format_ARGB32);
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            grid.setPixel(x, y, image.pixel(x * step, y * step));
    return grid;
}

QByteArray plainPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The preview is the exact grid of every step-th pixel, for the coarsest step that fills the
// window and divides both sides, at 8 bits whatever the file's depth and alpha.
TEST(PngPreview, IsTheSubSampledGridOfTheFirstPasses) {
    struct Case {
        QSize size;
        int depth;
        bool alpha;
        QSize display;
        int step;
    } cases[] = {
        {{320, 240}, 16, false, {40, 30}, 8},  // the first pass alone
        {{320, 240}, 16, true, {60, 60}, 4},   // width 80 ≥ 60
        {{320, 240}, 8, false, {100, 100}, 2}, // height 120 ≥ 100
        {{324, 240}, 16, false, {40, 30}, 4},  // 324 is no multiple of 8
    };
    for (const Case& c : cases) {
        const QImage picture = noise(c.size.width(), c.size.height(), c.alpha);
        const auto preview =
            PngPreview::interlacedPreview(interlacedPng(picture, c.depth, c.alpha), c.display);
        ASSERT_TRUE(preview) << c.step;
        EXPECT_EQ(preview->format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        EXPECT_EQ(preview->convertToFormat(QImage::Format_ARGB32), everyNth(picture, c.step)) << c.step;
    }
}

// What only the whole decode can show has no preview: a plain PNG, a window the grid of every
// second pixel cannot fill, odd sides, no PNG at all, a file cut off or broken inside its data.
TEST(PngPreview, NoneWhereTheWholeDecodeIsNeeded) {
    const QImage picture = noise(320, 240, false);
    const QByteArray interlaced = interlacedPng(picture);
    EXPECT_FALSE(PngPreview::interlacedPreview(plainPng(picture), {40, 30}));
    EXPECT_FALSE(PngPreview::interlacedPreview(interlaced, {200, 200}));
    EXPECT_FALSE(PngPreview::interlacedPreview(interlacedPng(noise(321, 241, false)), {40, 30}));
    EXPECT_FALSE(PngPreview::interlacedPreview(QByteArray("\x89PNG\r\n\x1a\ngarbage", 15), {40, 30}));
    EXPECT_FALSE(PngPreview::interlacedPreview(interlaced.left(interlaced.size() - 20), {40, 30}));
    EXPECT_FALSE(PngPreview::chunksComplete(interlaced.left(interlaced.size() / 2)));
    EXPECT_TRUE(PngPreview::chunksComplete(interlaced));
    // The first bytes of the compressed data flipped: the first pass does not inflate.
    QByteArray broken = interlaced;
    const qsizetype data = broken.indexOf("IDAT") + 4;
    for (qsizetype i = data + 2; i < data + 40; ++i)
        broken[i] = char(~broken[i]);
    EXPECT_FALSE(PngPreview::interlacedPreview(broken, {40, 30}));

    const auto header = PngPreview::header(interlaced);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->size, QSize(320, 240));
    EXPECT_EQ(header->bitDepth, 16);
    EXPECT_TRUE(header->interlaced);
    EXPECT_FALSE(PngPreview::header(plainPng(picture))->interlaced);
}
