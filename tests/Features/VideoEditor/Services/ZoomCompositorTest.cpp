/*
 * Checks how zoomed frames are drawn: pictures turned into luma and chroma planes, a crop scaled
 * into the video area, and a canvas with background, padding and rounded corners around it. The
 * compositor picks the camera for a time and hands the frame to its renderer, or returns nothing
 * if the frame can stay as it is. It has to be prepared with the source size before it composes.
 * Most tests draw flat or computed pictures, so that the expected samples can be worked out by
 * hand. The last ones compare two ways of drawing the same frame, which must agree to the byte.
 */
#include "Features/VideoEditor/Services/ZoomCompositor.h"
#include "Features/VideoEditor/Services/ZoomCalculator.h"
#include "Features/VideoEditor/Services/ZoomFrameRenderer.h"
#include "support/RecordingLogger.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

// Has to equal the logged message word for word, as the entries are looked up by it.
const QString unreadable = QStringLiteral("Zoom background picture could not be read; black canvas");

// Luma from a function of the pixel, flat chroma.
template <typename F> ZoomPlanarFrame planar(QSize size, F luma) {
    // The result of `luma` is cut to a whole byte, so it has to stay within 0 to 255. A test that
    // expects exact values must allow for the cut.
    ZoomPlanarFrame f(size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            f.planes[0][static_cast<size_t>(y) * f.strides[0] + x] = static_cast<uint8_t>(luma(x, y));
    return f;
}

int lumaAt(const ZoomPlanarFrame& f, int x, int y) {
    // Rows are a stride apart, which may be more than the width.
    return f.planes[0][static_cast<size_t>(y) * f.strides[0] + x];
}

ZoomFrameRenderer::Dependencies noWallpaper() {
    return {[](const QUrl&) { return std::optional<QImage>(); }, [](QImage&, double) { return true; }};
}

// Runs from 0 to 10 s, so a time such as 5 lies in the hold, where the level is exactly the one
// given.
ZoomSegment zoom(double level, QPointF center = {0.5, 0.5}, bool enabled = true) {
    return ZoomSegment({.id = QUuid::createUuid(),
                        .startTime = 0,
                        .duration = 10,
                        .zoomLevel = level,
                        .zoomCenter = center,
                        .zoomType = ZoomType::manual,
                        .followSpeed = 0.2,
                        .focusMargin = 0.2,
                        .isEnabled = enabled});
}

// The empty second argument means no camera paths; tests with an automatic zoom build their
// compositor themselves.
ZoomCompositor compositor(QList<ZoomSegment> zooms, QSizeF render, BackgroundStyle style = {},
                          double padding = 0, double radius = 0, double transition = 0.3) {
    return {std::move(zooms), {}, render, 1.0 / 30, transition, std::move(style), padding, radius};
}

const BackgroundStyle gradient{BackgroundStyle::Gradient{GradientPreset{}}};

} // namespace

namespace {

// Limited-range BT.709 of a full-range colour, unrounded.
struct Yuv {
    double y, u, v;
};
Yuv bt709(QColor c) {
    const double r = c.red(), g = c.green(), b = c.blue();
    // White gives 16 + 0.8588 × 255 = 235, the top of the limited range. In both chroma rows the
    // factors add up to 0, so that every grey lands on 128.
    return {16 + 0.1826 * r + 0.6142 * g + 0.0620 * b, 128 - 0.1006 * r - 0.3386 * g + 0.4392 * b,
            128 + 0.4392 * r - 0.3989 * g - 0.0403 * b};
}

} // namespace

// Pictures become planes in BT.709 as the writer's frames do, within a step of the exact values
// (alpha over black, odd sizes included), and come back to their colours.
TEST(ZoomPlanarFrame, ConvertsColoursByTheBt709MatrixBothWays) {
    struct Case {
        QColor colour;
        // The half transparent colour is scaled by 128/255: 200, 100, 50 becomes 100, 50, 25.
        QColor seen; // over black
    };
    const Case cases[] = {
        {Qt::white, Qt::white},
        {Qt::black, Qt::black},
        {QColor(255, 0, 0), QColor(255, 0, 0)},
        {QColor(0, 255, 0), QColor(0, 255, 0)},
        {QColor(0, 0, 255), QColor(0, 0, 255)},
        {QColor(0x3a, 0x7b, 0xd5), QColor(0x3a, 0x7b, 0xd5)},
        {QColor(200, 100, 50, 128), QColor(100, 50, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour.name(QColor::HexArgb).toStdString());
        // Odd sides do not divide into the 2 × 2 blocks that share a chroma sample, so the last
        // column and row take the path for edges.
        QImage image(QSize(33, 17), QImage::Format_ARGB32);
        image.fill(c.colour);
        const auto frame = ZoomPlanarFrame::fromImage(image);
        ASSERT_EQ(frame.size, image.size());
        const Yuv expected = bt709(c.seen);
        const double want[3] = {expected.y, expected.u, expected.v};
        for (int p = 0; p < 3; ++p) {
            const QSize ps = frame.planeSize(p);
            // First and last sample of the plane; a wrong size or stride shows at the far corner
            // first.
            for (const QPoint at : {QPoint(0, 0), QPoint(ps.width() - 1, ps.height() - 1)})
                EXPECT_NEAR(frame.planes[p][size_t(at.y()) * frame.strides[p] + at.x()], want[p], 1.0)
                    << "plane " << p;
        }
        const QImage back = frame.toImage();
        ASSERT_EQ(back.size(), image.size());
        // The last pixel of the 33 × 17 picture. The tolerance of 2 covers rounding on the way to
        // planes and back.
        const QColor corner = back.pixelColor(32, 16);
        EXPECT_NEAR(corner.red(), c.seen.red(), 2);
        EXPECT_NEAR(corner.green(), c.seen.green(), 2);
        EXPECT_NEAR(corner.blue(), c.seen.blue(), 2);
    }
    // A horizontal ramp: every luma sample within a step, chroma within two of its pixels' mean.
    QImage ramp(QSize(256, 8), QImage::Format_RGB32);
    // The colour depends on x alone, so averaging two rows changes nothing and the chroma check
    // below can read a single row.
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixelColor(x, y, QColor(x, 255 - x, 64 + x / 2));
    const auto frame = ZoomPlanarFrame::fromImage(ramp);
    for (int x = 0; x < ramp.width(); ++x)
        EXPECT_NEAR(frame.planes[0][size_t(3) * frame.strides[0] + x], bt709(ramp.pixelColor(x, 3)).y, 1.0)
            << x;
    for (int cx = 0; cx < 40; ++cx) {
        // Chroma sample `cx` in row 1 stands for pixels 2cx and 2cx + 1 of rows 2 and 3.
        const Yuv a = bt709(ramp.pixelColor(2 * cx, 2)), b = bt709(ramp.pixelColor(2 * cx + 1, 2));
        EXPECT_NEAR(frame.planes[1][size_t(1) * frame.strides[1] + cx], (a.u + b.u) / 2, 2.0) << cx;
        EXPECT_NEAR(frame.planes[2][size_t(1) * frame.strides[2] + cx], (a.v + b.v) / 2, 2.0) << cx;
    }
}

// A picture back from the pool is drawn only where the video goes: it must equal a fresh one,
// letterboxed with rounded corners on a background as much as plain, and may outlive the renderer.
TEST(ZoomFrameRenderer, APooledPictureDrawnAgainEqualsAFreshOne) {
    // First the plain case, where the video fills the canvas; then 160 × 90 on a taller canvas
    // with padding 8 and radius 12, where background and corners must survive the reuse.
    const ZoomFrameRenderer::Settings settings[] = {{{160, 90}, {}, 0, 0}, {{160, 120}, gradient, 8, 12}};
    // A busy pattern, so that samples left over from the earlier camera would differ from the new
    // ones.
    const auto source = planar({160, 90}, [](int x, int y) { return 16 + (x * 7 + y * 3) % 200; });
    for (const auto& s : settings) {
        SCOPED_TRACE(s.backgroundPadding);
        auto renderer = std::make_unique<ZoomFrameRenderer>(s, QSize(160, 90), noWallpaper());
        const uint8_t* reused = nullptr;
        {
            // Released at the end of this block, which lets the pool hand it out again.
            const auto first = renderer->renderPooled(source.view(), {3, {0.2, 0.3}});
            const auto fresh = renderer->render(source.view(), {3, {0.2, 0.3}});
            for (int p = 0; p < 3; ++p)
                EXPECT_EQ(first->planes[p], fresh.planes[p]) << "plane " << p;
            // Kept for comparing addresses and not read through, since the picture goes back to
            // the pool.
            reused = first->planes[0].data();
        }
        const auto again = renderer->renderPooled(source.view(), {2, {0.7, 0.6}});
        // Without this check the test could pass on a picture that was never reused.
        ASSERT_EQ(again->planes[0].data(), reused);
        const auto fresh = renderer->render(source.view(), {2, {0.7, 0.6}});
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(again->planes[p], fresh.planes[p]) << "plane " << p;
        // From here on `again` has to keep its own memory alive.
        renderer.reset();
        EXPECT_EQ(lumaAt(*again, 80, 60), lumaAt(fresh, 80, 60));
    }
}

TEST(ZoomFrameRenderer, LevelTwoAtCentreCropsTheMiddleAndScalesItBackBilinearly) {
    // Half of each side, centred: (160 - 80) / 2 = 40 and (90 - 45) / 2 = 22.5.
    EXPECT_EQ(ZoomCalculator::calculateCropRect({0.5, 0.5}, 2, {160, 90}), QRectF(40, 22.5, 80, 45));
    // A linear ramp survives bilinear resampling exactly, so every pixel has a known value.
    const auto source = planar({160, 90}, [](int x, int y) { return 16 + x / 2.0 + y; });
    ZoomFrameRenderer renderer({{160, 90}, {}, 0, 0}, {160, 90}, noWallpaper());
    const auto out = renderer.render(source.view(), {2, {0.5, 0.5}});
    ASSERT_EQ(out.size, QSize(160, 90));
    int worst = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x) {
            // Goes from output pixel centres to source samples: half a pixel is added, scaled by
            // 80/160, moved to the crop, and half a pixel is taken off again. Output x = 0 reads
            // source 39.75, a blend of samples 39 and 40.
            const double u = 40 + (x + 0.5) * 0.5 - 0.5, v = 22.5 + (y + 0.5) * 0.5 - 0.5;
            // The reference of the ramp's integer steps: floor of x/2 linearly interpolated.
            const double ux0 = std::floor(u), vy0 = std::floor(v);
            auto ramp = [](double px, double py) { return 16 + std::floor(px / 2) + py; };
            // Downwards the ramp rises by exactly 1 per row, so that part of the blend is simply
            // the fraction of v.
            const double ref =
                (ramp(ux0, vy0) * (1 - (u - ux0)) + ramp(ux0 + 1, vy0) * (u - ux0)) + (v - vy0);
            // Rounded to the nearest step, so the limit of 1 below accepts differences under 1.5.
            worst = std::max(worst, static_cast<int>(std::abs(lumaAt(out, x, y) - ref) + 0.5));
        }
    EXPECT_LE(worst, 1);
}

// At one zoom level, cameras a fraction of a pixel apart give frames that are whole output pixels
// shifted from each other, sample for sample: each crop starts on an output pixel.
TEST(ZoomFrameRenderer, ACameraMovingAtOneLevelGivesWholePixelShifts) {
    // Steep jumps between neighbours: a crop starting at a different fraction of a pixel would
    // blend them differently and change many samples.
    const auto source = planar({160, 90}, [](int x, int y) { return 16 + (x * 37 + y * 91) % 200; });
    ZoomFrameRenderer renderer({{160, 90}, {}, 0, 0}, {160, 90}, noWallpaper());
    const auto at = [&](double x) { return renderer.render(source.view(), {2, {x, 0.5}}); };
    // 0.7 and 1.3 output pixels to the right of the first (0.35 and 0.65 of a source pixel).
    const auto first = at(0.5), near = at(0.5 + 0.35 / 160), far = at(0.5 + 0.65 / 160);
    // At level 2 a source pixel is two output pixels wide, so the offsets are 0.7 and 1.3, and
    // both snap to 1.
    for (const auto& [moved, shift] : {std::pair{&near, 1}, std::pair{&far, 1}}) {
        int differing = 0;
        // The camera moves right, so the content moves left: column x matches column x + 1 of the
        // first frame. The last column is left out, having no partner.
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x + shift < 160; ++x)
                differing += lumaAt(*moved, x, y) != lumaAt(first, x + shift, y);
        EXPECT_EQ(differing, 0) << "shifted by " << shift;
    }
}

TEST(ZoomFrameRenderer, WideSourceInASquareExportIsFittedOnBlack) {
    const auto source = planar({1920, 1080}, [](int, int) { return 150; });
    ZoomFrameRenderer renderer({{1080, 1080}, {}, 0, 40}, {1920, 1080}, noWallpaper());
    // Scaled by 1080/1920 the height is 607.5, with (1080 - 607.5) / 2 = 236.25 left above. The
    // drawn area is snapped to whole pixels, rows 236 to 843.
    EXPECT_EQ(renderer.fittedRect(), QRectF(0, 236.25, 1080, 607.5));
    EXPECT_EQ(renderer.videoRect(), QRect(0, 236, 1080, 608));
    const auto out = renderer.render(source.view(), {1, {0.5, 0.5}});
    ASSERT_EQ(out.size, QSize(1080, 1080));
    struct Probe {
        // The rows lie a few pixels off the edges at 236 and 844, so resampling at the border
        // cannot disturb them; 16 is black in limited range.
        int y, luma;
    } probes[] = {{0, 16}, {230, 16}, {240, 150}, {540, 150}, {840, 150}, {850, 16}, {1079, 16}};
    for (const auto& p : probes)
        EXPECT_EQ(lumaAt(out, 540, p.y), p.luma) << p.y;
    // Without a background the radius leaves the corners alone.
    EXPECT_EQ(lumaAt(out, 0, 237), 150);
}

TEST(ZoomFrameRenderer, PaddingWidensTheCanvasAndGradientRunsCornerToCorner) {
    const auto source = planar({1920, 1080}, [](int, int) { return 200; });
    ZoomFrameRenderer renderer({{1920, 1080}, gradient, 24, 0}, {1920, 1080}, noWallpaper());
    // The padding is added on both sides: 1920 + 2 × 24 = 1968 and 1080 + 2 × 24 = 1128. The video
    // keeps its size and covers columns 24 to 1943 and rows 24 to 1103.
    EXPECT_EQ(renderer.canvasSize(), QSize(1968, 1128));
    EXPECT_EQ(renderer.fittedRect().topLeft(), QPointF(24, 24));
    const auto out = renderer.render(source.view(), {1, {0.5, 0.5}});
    EXPECT_EQ(lumaAt(out, 24, 24), 200);
    EXPECT_EQ(lumaAt(out, 1943, 1103), 200);
    EXPECT_NE(lumaAt(out, 23, 500), 200);
    const QImage picture = out.toImage();
    const auto expected = colors(GradientPreset{});
    // Leaves 8 steps per channel for the conversion to planes and back and for the gradient's
    // change within a pixel of the corner.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
               std::abs(a.blue() - b.blue()) <= 8;
    };
    EXPECT_TRUE(near(picture.pixelColor(1, 1), expected[0])) << picture.pixelColor(1, 1).name().toStdString();
    EXPECT_TRUE(near(picture.pixelColor(1966, 1126), expected[1]))
        << picture.pixelColor(1966, 1126).name().toStdString();
}

TEST(ZoomFrameRenderer, CornerRadiusFollowsTheFittedRectangle) {
    // The radius shrinks with the shorter side of the fitted video: 40 × 607.5 / 1080 = 22.5. It
    // stops at half that side, so 1000 gives 303.75 and not 562.5.
    EXPECT_DOUBLE_EQ(ZoomFrameRenderer::effectiveCornerRadius(40, {1080, 607.5}, {1080, 1080}), 22.5);
    EXPECT_DOUBLE_EQ(ZoomFrameRenderer::effectiveCornerRadius(1000, {1080, 607.5}, {1080, 1080}), 303.75);

    // Video luma 235 against red at about 63, far enough apart for the limits 200 and 80 to tell
    // them from each other.
    const auto source = planar({1920, 1080}, [](int, int) { return 235; });
    const BackgroundStyle red{BackgroundStyle::SolidColor{QColor(255, 0, 0)}};
    ZoomFrameRenderer renderer({{1080, 1080}, red, 10, 40}, {1920, 1080}, noWallpaper());
    ASSERT_DOUBLE_EQ(renderer.cornerRadius(), 22.5);
    const auto out = renderer.render(source.view(), {1, {0.5, 0.5}});
    // The top-left arc's centre is at (32.5, 268.75); probe 3 px inside and outside along the diagonal.
    const double c = std::sqrt(0.5);
    // 19.5 and 25.5 are the radius 22.5 less and plus 3. The centre follows from the canvas of
    // 1100: the video starts at (10, 246.25), and 22.5 is added to both.
    const int inside = lumaAt(out, int(32.5 - 19.5 * c), int(268.75 - 19.5 * c));
    const int outside = lumaAt(out, int(32.5 - 25.5 * c), int(268.75 - 25.5 * c));
    EXPECT_GT(inside, 200);
    EXPECT_LT(outside, 80);
    EXPECT_GT(lumaAt(out, 540, 250), 200) << "the straight edge is not rounded";
}

TEST(ZoomFrameRenderer, WallpaperFillsTheCanvasCroppedAboutItsCentre) {
    // Rows 200...239 of the picture land at canvas rows 0...40 once scaled by 1.92 and cropped from 420.
    QImage wallpaper(1000, 1000, QImage::Format_RGB32);
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1000; ++x)
            wallpaper.setPixel(x, y, y < 200 ? qRgb(255, 0, 0) : y < 240 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
    // The loader returns the picture above whatever the address says, so no file has to exist. It
    // holds a reference, and `wallpaper` has to outlive the renderer's use of it.
    ZoomFrameRenderer::Dependencies deps{[&](const QUrl&) { return std::optional(wallpaper); },
                                         [](QImage&, double) { return true; }};
    const BackgroundStyle style{BackgroundStyle::Wallpaper{QUrl::fromLocalFile("/w.png")}};
    // With 10 of padding on each side the canvas becomes 1920 × 1080.
    ZoomFrameRenderer renderer({{1900, 1060}, style, 10, 0}, {1900, 1060}, deps);
    const QImage& canvas = renderer.canvasImage();
    ASSERT_EQ(canvas.size(), QSize(1920, 1080));
    // Canvas row 0 shows picture row 420 / 1.92 = 218.75, inside the green band. A crop from the
    // top would show red here. Row 38 is still green at about 238.5, and row 44 is blue at about
    // 241.7.
    EXPECT_EQ(canvas.pixelColor(960, 0), QColor(0, 255, 0));
    EXPECT_EQ(canvas.pixelColor(960, 38), QColor(0, 255, 0));
    EXPECT_EQ(canvas.pixelColor(960, 44), QColor(0, 0, 255));
    EXPECT_EQ(canvas.pixelColor(960, 1079), QColor(0, 0, 255));
}

TEST(ZoomFrameRenderer, UnreadableWallpaperGivesBlackOnceForTheWholeExport) {
    QTemporaryDir dir;
    const QString notAnImage = dir.filePath("w.png");
    {
        // The file closes at the end of this block, so its text is on disk before the renderer
        // tries to read it.
        QFile f(notAnImage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    for (const BackgroundStyle& style :
         {BackgroundStyle{BackgroundStyle::Wallpaper{QUrl::fromLocalFile(notAnImage)}},
          BackgroundStyle{BackgroundStyle::Blurred{QUrl::fromLocalFile(notAnImage)}}}) {
        RecordingLogger log;
        // The padding of 4 leaves background at (0, 0); without it the video would cover the
        // canvas.
        auto comp = compositor({zoom(2)}, {64, 36}, style, 4);
        // Called without replacements, so that the real loader meets the broken file.
        ASSERT_TRUE(comp.prepare({64, 36}));
        const auto source = planar({64, 36}, [](int, int) { return 120; });
        for (double t : {0.0, 1.0, 2.0}) {
            const auto out = comp.compose(source.view(), t);
            ASSERT_TRUE(out);
            // Luma 16 with chroma 128 is black in limited range. A failed wallpaper still gives a
            // complete frame and does not stop the export.
            EXPECT_EQ(lumaAt(*out, 0, 0), 16);
            EXPECT_EQ(out->planes[1][0], 128);
        }
        // Three composed frames, one message: the failure is not repeated per frame.
        EXPECT_EQ(log.entries(unreadable).size(), 1u);
    }
}

TEST(ZoomCompositor, PassesThroughOnlyFramesWithNothingToDo) {
    struct Case {
        const char* name;
        // The first two rows enclose the tolerance around 1: a level 0.00005 above it counts as no
        // zoom, one 0.0002 above it is drawn.
        double level;
        QSizeF render;
        BackgroundStyle style;
        double padding;
        bool rendered;
    } cases[] = {
        {"level 1.00005 passes", 1.00005, {1920, 1080}, {}, 0, false},
        {"level 1.0002 renders", 1.0002, {1920, 1080}, {}, 0, true},
        {"width differs renders", 1, {1080, 1080}, {}, 0, true},
        {"background renders", 1, {1920, 1080}, gradient, 20, true},
        {"style none ignores padding", 1, {1920, 1080}, {}, 20, false},
        {"no padding, no background", 1, {1920, 1080}, gradient, 0, false},
    };
    const auto source = planar({1920, 1080}, [](int, int) { return 90; });
    for (const auto& c : cases) {
        auto comp = compositor({zoom(c.level)}, c.render, c.style, c.padding);
        ASSERT_TRUE(comp.prepare({1920, 1080})) << c.name;
        // An empty pointer means that the source frame can be used unchanged, so callers have to
        // test the result before reading it.
        const auto out = comp.compose(source.view(), 5);
        EXPECT_EQ(out != nullptr, c.rendered) << c.name;
        if (out) {
            EXPECT_EQ(QSizeF(out->size), comp.paddedRenderSize()) << c.name;
        }
    }
    // Padding without a background widens nothing, and a background without padding does not count
    // as one.
    EXPECT_EQ(compositor({}, {1920, 1080}, {}, 20).paddedRenderSize(), QSizeF(1920, 1080));
    EXPECT_FALSE(compositor({}, {1920, 1080}, gradient, 0).hasBackground());
}

TEST(ZoomCompositor, DropsDisabledZoomsAndClampsTheTransition) {
    // The disabled zoom is dropped on construction, and the transition of 0.01 is raised to 0.15.
    const auto comp = compositor({zoom(2, {0.5, 0.5}, false), zoom(3)}, {160, 90}, {}, 0, 0, 0.01);
    ASSERT_EQ(comp.zooms().size(), 1);
    EXPECT_EQ(comp.zooms().front().zoomLevel, 3);
    EXPECT_DOUBLE_EQ(comp.transitionDuration(), 0.15);
    EXPECT_DOUBLE_EQ(comp.cameraState(5).zoomLevel, 3);
}

TEST(ZoomCompositor, RefusesACanvasBeyondTheEncoderAtTheStart) {
    // With padding the canvas would be 16384 + 600 = 16984 wide.
    auto comp = compositor({zoom(2)}, {16384, 9216}, gradient, 300);
    RecordingLogger log;
    // The size is refused here, before a frame is composed, and no renderer is left behind.
    const auto prepared = comp.prepare({16384, 9216}, noWallpaper());
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), ZoomCompositorError::compositionFailed);
    EXPECT_EQ(localizedDescription(prepared.error()),
              "Failed to apply zoom effects. The video may be corrupted or in an unsupported format.");
    EXPECT_EQ(comp.renderer(), nullptr);
}

// Each case combines sizes that round badly: odd sources, a video of 1 × 1 inside padding, a 1 × 1
// source enlarged four times. Reading one sample past a crop at the edge would leave the plane.
TEST(ZoomFrameRenderer, AwkwardSizesStayInsideThePlanes) {
    // Odd sources, a camera at the corner and a video area of one pixel: the sanitizer build reads each
    // plane.
    struct Case {
        QSize source;
        QSizeF render;
        double padding, radius, level;
        QPointF center;
    } cases[] = {
        {{641, 361}, {641, 361}, 0, 0, 3, {0.99, 0.99}}, {{641, 361}, {640, 360}, 7, 30, 4, {0, 1}},
        {{641, 361}, {1, 1}, 5, 40, 2, {0.5, 0.5}},      {{1, 1}, {4, 4}, 2, 10, 2, {1, 0}},
        {{3, 5}, {9, 3}, 1, 1, 1, {0.5, 0.5}},
    };
    for (const auto& c : cases) {
        const auto source = planar(c.source, [](int x, int y) { return 16 + (x + y) % 200; });
        ZoomFrameRenderer renderer({c.render, gradient, c.padding, c.radius}, c.source, noWallpaper());
        const auto out = renderer.render(source.view(), {c.level, c.center});
        EXPECT_EQ(out.size, renderer.canvasSize());
        // Snapping the video area to whole pixels must not push it over the edge of the canvas.
        EXPECT_TRUE(QRect(QPoint(), out.size).contains(renderer.videoRect())) << c.source.width();
    }
}

TEST(ZoomFrameRenderer, WithoutTheFiltersThreadsTheFramesAreTheSame) {
    // Smooth detail in all three planes, a canvas with padding and corners, crops at fractions of a pixel.
    ZoomPlanarFrame source(QSize(320, 180));
    for (int p = 0; p < 3; ++p) {
        const QSize s = source.planeSize(p);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                source.planes[p][size_t(y) * source.strides[p] + x] =
                    uint8_t(128 + 90 * std::sin(x / (7.0 + p)) * std::cos(y / 5.0));
    }
    int filterCalls = 0;
    auto withFilters = noWallpaper();
    // Counts the call and passes it on to the standard filters, so this renderer behaves as usual.
    withFilters.cropAndScale = [&](const auto& from, QRectF crop, const auto& to) {
        ++filterCalls;
        return ZoomFrameRenderer::standardCropAndScale(from, crop, to);
    };
    auto withoutFilters = noWallpaper();
    // Returning false reports that the filters did nothing, and the renderer then has to draw the
    // frame by its own code.
    withoutFilters.cropAndScale = [](const auto&, QRectF, const auto&) { return false; };
    const ZoomFrameRenderer::Settings settings{{300, 170}, gradient, 6, 20};
    const ZoomFrameRenderer filtered(settings, source.size, withFilters);
    const ZoomFrameRenderer own(settings, source.size, withoutFilters);
    // The whole frame, a centred crop, odd fractions, a crop pressed into a corner and one at the
    // opposite corner.
    for (const VideoEditorCameraState state : {VideoEditorCameraState{1, {0.5, 0.5}},
                                               {2, {0.5, 0.5}},
                                               {2.37, {0.313, 0.771}},
                                               {3.9, {0.02, 0.98}},
                                               {1.5, {1, 0}}}) {
        const auto a = filtered.render(source.view(), state), b = own.render(source.view(), state);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(a.planes[p], b.planes[p])
                << state.zoomLevel << " at " << state.center.x() << "," << state.center.y() << " plane " << p;
    }
    // One call per frame for five cameras. If the filters had not run, both renderers would have
    // used the same code and the comparison would prove nothing.
    EXPECT_EQ(filterCalls, 5) << "the filters ran";
}

TEST(ZoomCompositor, ComposesFromSeveralThreadsAtOnceAsFromOne) {
    // An automatic zoom whose camera moves on every frame, on a padded canvas with rounded corners.
    ZoomSegment moving = zoom(2.5);
    // An automatic zoom takes its centre from the path stored under its id, so the key in the map
    // below has to be this segment's.
    moving.zoomType = ZoomType::auto_;
    AutoFocusCameraPath path;
    for (int i = 0; i <= 100; ++i)
        path.push_back({i * 0.1, QPointF(0.1 + 0.008 * i, 0.9 - 0.008 * i)});
    ZoomCompositor comp({moving}, {{moving.id, path}}, {160, 90}, 1.0 / 30, 0.3, gradient, 8, 16);
    ASSERT_TRUE(comp.prepare({160, 90}, noWallpaper()));
    const auto source = planar({160, 90}, [](int x, int y) { return 16 + (x * 3 + y * 7) % 220; });
    constexpr int frames = 60;
    std::vector<ZoomPlanarFrame> alone;
    // The reference frames, made one after another. The last is at 59 / 6 = 9.83 s, still inside
    // the zoom.
    for (int i = 0; i < frames; ++i) {
        auto out = comp.compose(source.view(), i / 6.0);
        ASSERT_TRUE(out);
        // Stores a copy, so the reference does not depend on what becomes of the composed picture.
        alone.push_back(*out);
    }
    // Frames 10 and 50 are at 1.67 s and 8.33 s, both in the hold, so a difference comes from the
    // camera and not from the level.
    EXPECT_NE(alone[10].planes[0], alone[50].planes[0]) << "the camera moves";
    // Sized beforehand: every thread writes to its own elements and nothing is moved, so no lock
    // is needed.
    std::vector<std::shared_ptr<const ZoomPlanarFrame>> together(frames);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Thread 0 takes frames 0, 4, 8, thread 1 takes 1, 5, 9, and so on. Neighbouring
            // frames with different cameras are thus likely to be drawn at the same time through
            // the one renderer.
            for (int i = t; i < frames; i += 4)
                together[size_t(i)] = comp.compose(source.view(), i / 6.0);
        });
    // All threads have to end before the results are read, and destroying a thread that is not
    // joined would terminate the program.
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < frames; ++i) {
        ASSERT_TRUE(together[size_t(i)]) << i;
        for (int p = 0; p < 3; ++p)
            ASSERT_EQ(together[size_t(i)]->planes[p], alone[size_t(i)].planes[p])
                << "frame " << i << " plane " << p;
    }
}
