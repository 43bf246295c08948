/*
 * Exercises region blurring at two levels: the renderer that paints an effect into a QPainter, and
 * the cache that runs renders and keeps their images. The renderer tests draw synthetic images
 * onto a transparent canvas through a flip transform, then read single pixels back. The cache
 * tests depend on the order of calls: a request starts a render, the event loop has to turn before
 * its completion is seen, and invalidating an id must silence whatever is still running for it.
 */
#include "Features/Annotate/Services/BlurCacheManager.h"
#include "Features/Annotate/Services/BlurEffectRenderer.h"
#include "Features/Annotate/Services/CanvasPainting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>

#include <opencv2/imgproc.hpp>

namespace {

// Stripes of pure red and blue every 4 pixels, so a blur shows as purple.
QImage stripes(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // For x from 0 to 3 the quotient is 0 and the pixel blue, for 4 to 7 it is 1 and the pixel
    // red. The colours are opaque, so their premultiplied values equal the plain ones.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, (x / 4) % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

QImage transparentCanvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels. Without this fill, the checks for alpha 0 would read
    // random memory.
    image.fill(Qt::transparent);
    return image;
}

// Pumps this thread's event loop until the condition holds or 20 seconds have passed. The
// condition is evaluated once more at the end, so a timeout returns false unless it has just come
// true.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

} // namespace

TEST(BlurEffectRenderer, AdaptiveRadiusAndSampling) {
    using R = BlurRenderQuality;
    EXPECT_EQ(BlurEffectRenderer::effectiveGaussianRadiusPixels(12, 1, {40, 20}), 12);
    EXPECT_EQ(BlurEffectRenderer::effectiveGaussianRadiusPixels(88, 2, {1000, 800}), 120);
    EXPECT_EQ(BlurEffectRenderer::effectiveGaussianRadiusPixels(50, 1, {10, 10}), 24);
    // The factor applies to each side, hence the root: 0.21 of 2,000,000 pixels leaves about
    // 420,000. Export stays at full resolution, and the huge settled region comes out at exactly
    // 0.05.
    EXPECT_NEAR(BlurEffectRenderer::samplingFactor({2000, 1000}, R::interactive), std::sqrt(0.21), 1e-12);
    EXPECT_EQ(BlurEffectRenderer::samplingFactor({2000, 1000}, R::export_), 1);
    EXPECT_EQ(BlurEffectRenderer::samplingFactor({100000, 100000}, R::settled), 0.05);
    EXPECT_EQ(BlurEffectRenderer::tornTapePath({0, 0, 100, 10}, 0).elementCount(), 2 + 3 + 1 + 3 + 1);
}

TEST(BlurEffectRenderer, ARegionHalfOutsideTheImageDrawsOnlyItsInsideHalf) {
    const QImage source = stripes(40, 40);
    for (BlurType type : {BlurType::gaussian, BlurType::pixelated, BlurType::hexagonal}) {
        QImage canvas = transparentCanvas(80, 40);
        QPainter p(&canvas);
        // Regions are given with y growing upwards, while image rows grow downwards. The flip maps
        // y = 0 to the bottom row of the 40-pixel canvas.
        p.setTransform(CanvasPainting::flipTransform(40, 1));
        // The region spans x from 20 to 60, but the image ends at 40. Pixel 45 is therefore inside
        // the region without any source, pixel 10 lies left of the region, and only pixel 30 has
        // both.
        BlurEffectRenderer::drawEffect(p, type, source, {40, 40}, {20, 0, 40, 40}, {20, 0, 40, 40}, 12,
                                       BlurRenderQuality::export_);
        p.end();
        EXPECT_EQ(qAlpha(canvas.pixel(45, 20)), 0) << toRaw(type).toStdString();
        EXPECT_EQ(qAlpha(canvas.pixel(10, 20)), 0);
        EXPECT_EQ(qAlpha(canvas.pixel(30, 20)), 255);
        // Column 30 is red in the source (30 / 4 = 7, odd), so its blue can only come from
        // neighbouring stripes. The mosaics are left out, as one of their cells need not mix both
        // colours.
        if (type == BlurType::gaussian) {
            const QRgb c = canvas.pixel(30, 20);
            EXPECT_GT(qRed(c), 60);
            EXPECT_GT(qBlue(c), 60);
        }
    }
    // Wholly outside: the opaque grey fallback.
    QImage canvas = transparentCanvas(40, 40);
    QPainter p(&canvas);
    p.setTransform(CanvasPainting::flipTransform(40, 1));
    // The source region starts at x = 50 of a 40-wide image. The target is y from 0 to 10, which
    // the flip puts in rows 30 to 39, so the pixel at (5, 35) lies inside it.
    BlurEffectRenderer::drawGaussianRegion(p, source, {40, 40}, {50, 0, 10, 10}, {0, 0, 10, 10}, 12,
                                           BlurRenderQuality::export_);
    p.end();
    EXPECT_EQ(qAlpha(canvas.pixel(5, 35)), 255);
}

TEST(BlurEffectRenderer, AStrongBlurMatchesAnExactGaussian) {
    // Hard stripes, a gradient and noise, not premultiplied: the content a coarse grid would show first.
    const int w = 400, h = 300;
    QImage source(w, h, QImage::Format_RGB32);
    quint32 noise = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A fixed seed gives the same noise on every run. The unsigned arithmetic wraps by
            // definition, and the shift keeps the top eight bits, a value from 0 to 255.
            noise = noise * 1664525u + 1013904223u;
            source.setPixel(x, y, qRgb((x / 3) % 2 ? 255 : 0, y * 255 / h, int(noise >> 24)));
        }
    {
        const double strength = 12;
        // The reference takes its sigma from the renderer's own radius function, so the comparison
        // judges the shape of the blur and not the mapping from strength to radius.
        const double sigma = BlurEffectRenderer::effectiveGaussianRadiusPixels(strength, 1, {w, h});
        QImage canvas = transparentCanvas(w, h);
        QPainter p(&canvas);
        p.setTransform(CanvasPainting::flipTransform(h, 1));
        BlurEffectRenderer::drawGaussianRegion(p, source, QSizeF(w, h), QRectF(0, 0, w, h),
                                               QRectF(0, 0, w, h), strength, BlurRenderQuality::export_);
        p.end();
        // Wraps the pixels of the QImage without copying, so the source has to outlive this
        // matrix. The cast only satisfies the constructor: the data is read here and the converted
        // result goes to another matrix. The row stride is passed because it belongs to the
        // QImage.
        const cv::Mat in(h, w, CV_8UC4, const_cast<uchar*>(source.constBits()),
                         size_t(source.bytesPerLine()));
        // In floating point: the 8-bit kernel of OpenCV rounds weights this small to a few levels.
        cv::Mat exact, expected;
        in.convertTo(exact, CV_32F);
        // A size of zero lets OpenCV derive the kernel from sigma. Replicated borders repeat the
        // outermost pixels, so the margins of the image are compared as well.
        cv::GaussianBlur(exact, exact, cv::Size(0, 0), sigma, 0, cv::BORDER_REPLICATE);
        exact.convertTo(expected, CV_8U);
        double total = 0;
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb got = canvas.pixel(x, y);
                const auto& want = expected.at<cv::Vec4b>(y, x);
                // Channel 0 is blue because a 32-bit QImage pixel lies in memory as B, G, R, A on
                // little-endian machines. Alpha is not compared.
                for (const int d : {qBlue(got) - want[0], qGreen(got) - want[1], qRed(got) - want[2]}) {
                    total += std::abs(d);
                    worst = std::max(worst, std::abs(d));
                }
            }
        // The mean over 3 × 400 × 300 = 360,000 channel values catches a slight overall shift, and
        // the worst value catches a local artefact that the mean would hide.
        EXPECT_LT(total / (3.0 * w * h), 1.0) << sigma;
        EXPECT_LE(worst, 6) << sigma;
    }
}

TEST(BlurEffectRenderer, SquareMosaicSpansTheRegionInEqualBlocks) {
    // 45 pixels wide with 20-pixel blocks: three columns of 15.
    QImage source(45, 10, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 45; ++x)
        for (int y = 0; y < 10; ++y)
            source.setPixel(x, y, x < 15 ? qRgb(255, 0, 0) : x < 30 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
    QImage canvas = transparentCanvas(45, 10);
    QPainter p(&canvas);
    p.setTransform(CanvasPainting::flipTransform(10, 1));
    BlurEffectRenderer::drawPixelatedRegion(p, source, {45, 10}, {0, 0, 45, 10}, {0, 0, 45, 10}, 20);
    p.end();
    // Pixels 14 and 15 lie on either side of the first boundary. Columns of a full 20 pixels would
    // put both into one block, and they could not differ.
    EXPECT_EQ(canvas.pixel(14, 5), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(15, 5), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(30, 5), qRgb(0, 0, 255));
}

TEST(BlurCacheManager, RendersInTheBackgroundOnceAndReportsCompletion) {
    const QImage source = stripes(200, 200);
    BlurCacheManager cache;
    QList<QUuid> completed;
    cache.onRenderCompleted = [&](const QUuid& id, const QRectF&) { completed.append(id); };
    const QUuid id = QUuid::createUuid();
    auto ask = [&](QRectF bounds, double value, bool approximate) {
        return cache.getCachedBlur(id, bounds, source, {200, 200}, BlurType::gaussian, value, approximate,
                                   false, BlurRenderQuality::settled);
    };
    // No events are processed between these calls, so all ten meet the same unfinished render.
    // They must join it: one start, and nothing queued behind it.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(ask({10, 10, 50, 50}, 20, false));
    EXPECT_EQ(cache.rendersStarted(), 1);
    EXPECT_FALSE(cache.hasPendingRequest(id));
    ASSERT_TRUE(waitFor([&] { return !completed.isEmpty(); }));
    EXPECT_TRUE(ask({10, 10, 50, 50}, 20, false));

    // Dragging: the old bitmap comes back stretched while only the newest position waits.
    EXPECT_TRUE(ask({20, 10, 50, 50}, 20, true));
    EXPECT_TRUE(ask({30, 10, 50, 50}, 20, true));
    EXPECT_TRUE(ask({40, 10, 50, 50}, 20, true));
    // The first moved request occupies the renderer and the later ones share a single waiting
    // slot, so both states hold at once.
    EXPECT_TRUE(cache.isRendering(id));
    EXPECT_TRUE(cache.hasPendingRequest(id));
    // Another strength matches nothing, not even approximately.
    EXPECT_FALSE(ask({40, 10, 50, 50}, 24, true));
    cache.invalidate(id);
    EXPECT_FALSE(cache.isRendering(id));
    // The count is taken after the invalidation. The pause and the two event rounds then give the
    // abandoned render a chance to deliver, and it must neither call back nor leave an entry.
    const int before = int(completed.size());
    QCoreApplication::processEvents();
    QThread::msleep(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(int(completed.size()), before);
    EXPECT_FALSE(cache.hasEntry(id));
}

TEST(BlurCacheManager, ScaleAndPixelBudgets) {
    // 4000 pixels over 2000 points give a scale of 2, and 500 × 400 points then need 800,000
    // pixels. The whole image would need 8 million at that scale, so it drops to 1. A source
    // without width also yields 1.
    EXPECT_EQ(BlurCacheManager::renderScale({4000, 2000}, {2000, 1000}, {0, 0, 500, 400}), 2);
    EXPECT_EQ(BlurCacheManager::renderScale({4000, 2000}, {2000, 1000}, {0, 0, 2000, 1000}), 1);
    EXPECT_EQ(BlurCacheManager::renderScale({100, 100}, {0, 100}, {0, 0, 10, 10}), 1);

    const QImage source(2000, 1000, QImage::Format_ARGB32_Premultiplied);
    BlurCacheManager cache;
    QList<QUuid> ids;
    for (int i = 0; i < 6; ++i) {
        ids.append(QUuid::createUuid());
        ASSERT_TRUE(cache.getCachedBlur(ids.last(), {0, 0, 1600, 1000}, source, {2000, 1000}, BlurType::solid,
                                        1, false, true, BlurRenderQuality::settled));
    }
    // 9.6 million pixels: the least recently used goes, never the newest.
    EXPECT_EQ(cache.entryCount(), 5);
    EXPECT_FALSE(cache.hasEntry(ids.first()));
    EXPECT_TRUE(cache.hasEntry(ids.last()));
    const QImage huge(4000, 2500, QImage::Format_ARGB32_Premultiplied);
    const QUuid big = QUuid::createUuid();
    const auto image = cache.getCachedBlur(big, {0, 0, 4000, 2500}, huge, {4000, 2500}, BlurType::solid, 1,
                                           false, true, BlurRenderQuality::settled);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(10, 10), qRgb(0, 0, 0));
    // At one pixel per point this image has 10 million pixels, more than the six before it
    // together. It is still kept, and the other five make room.
    EXPECT_EQ(cache.entryCount(), 1);
    // Clearing drops the images but must not set the access counter back.
    const quint64 clock = cache.accessCounter();
    cache.clearAll();
    EXPECT_EQ(cache.accessCounter(), clock);
}
