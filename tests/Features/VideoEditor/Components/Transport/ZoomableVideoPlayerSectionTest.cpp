/*
 * Compares the editor's zoom preview with what the export code produces for the same picture and
 * camera. A fake player supplies one still image, the document supplies the zoom segment and the
 * current time, and the view is grabbed as pixels. The same image then goes through the export
 * renderer or compositor, and the two results must be close by signal-to-noise ratio. Layout
 * arithmetic, the zoom badge and the frame size asked of the player are checked separately. The
 * document must be set up before a view or compositor is built on it.
 */
#include "Features/VideoEditor/Components/Transport/ZoomableVideoPlayerSection.h"
#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "Features/VideoEditor/Services/ZoomCompositor.h"
#include "Features/VideoEditor/Services/ZoomFrameRenderer.h"
#include "support/ViewRendering.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A player that shows one picture.
class PicturePlayer : public FakeVideoEditorPlayer {
public:
    QImage picture;
    // Keeps the last size the view asked for, so a test can check it.
    QSize requested;
    QImage frame() const override { return picture; }
    void setOutputSize(QSize s) override { requested = s; }
};

// Smooth detail, so two bilinear scalers agree closely.
QImage pattern(QSize size) {
    // Each channel swings by 100 around 128, so values stay within 28 to 228 and are not clipped.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb(128 + 100 * std::sin(x / 9.0), 128 + 100 * std::cos(y / 7.0),
                                128 + 100 * std::sin((x + y) / 13.0)));
    return image;
}

// Over everything but `skip`.
double psnr(const QImage& a, const QImage& b, QRect skip = {}) {
    // Mean squared difference over the three colour channels, turned into decibels. Both images
    // must have the same size, since the loops follow the first one. Identical images would divide
    // by zero, so they score 99. The limit of 35 used below means a mean square of about 20.6, or
    // some 4.5 levels out of 255.
    double sum = 0;
    int n = 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            if (skip.contains(c, r))
                continue;
            ++n;
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += d * d;
        }
    const double mse = sum / (3.0 * std::max(n, 1));
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// An opened document with a known picture and one zoom segment. The player pointer only observes:
// ownership passes on when the factory returns, so it is valid only while its owner lives.
struct Section {
    Opened o;
    PicturePlayer* player = nullptr;
    std::unique_ptr<VideoEditorState> doc;
    QUuid zoom;

    explicit Section(QSize natural, std::optional<RecordingMetadata> recording = std::nullopt) {
        // The recording has to be stored before the document is opened, and so does the player
        // factory below.
        if (recording)
            o.stored[o.movie] = *recording;
        o.makePlayer = [this](const QUrl&) {
            auto p = std::make_unique<PicturePlayer>();
            player = p.get();
            return p;
        };
        doc = o.open(o.movie);
        doc->setMediaFacts(MediaTime::fromSeconds(20), QSizeF(natural), {});
        // The pointer is set by the factory during open(), so this line cannot move above it.
        player->picture = pattern(natural);
        zoom = doc->addZoom(1);
        doc->updateZoom(zoom, {.duration = 8.0});
    }
    // The segment's camera, held past its transition.
    void camera(double level, QPointF center) {
        // Only the fields named here change; the 8 s duration set earlier stays, which keeps 5 s
        // clear of both transitions.
        doc->updateZoom(zoom, {.zoomLevel = level, .zoomCenter = center});
        doc->playbackState().setCurrentTime(MediaTime::fromSeconds(5));
    }
};

} // namespace

TEST(ZoomableVideoPlayerSection, GeometryFollowsTheExportAndTheOfferedSize) {
    const BackgroundStyle none, colour{BackgroundStyle::SolidColor{Qt::red}};
    // For the padded canvas, 1920 × 1080 with 60 on each side is 2040 × 1200. Fitted into 1000 ×
    // 1000 it becomes 1000 × 588.2. The scale is taken from the unpadded width, 1000 / 1920, so
    // the padding shrinks to 31.25 a side and leaves 937.5 × 525.7 for the video. In the cases
    // without a usable size the scale falls back to 1, and space used up by padding stops at 0
    // instead of going negative.
    struct Case {
        const char* name;
        QSizeF exportSize, offered;
        double padding;
        BackgroundStyle style;
        double scale;
        QSizeF canvas, available;
        bool neutral, layer;
    } cases[] = {
        {"no export side", {0, 1080}, {400, 300}, 20, colour, 1, {400, 300}, {360, 260}, false, true},
        {"no offered height", {1920, 1080}, {400, 0}, 20, colour, 1, {400, 0}, {360, 0}, false, true},
        {"padding past half", {100, 100}, {100, 100}, 60, colour, 1, {100, 100}, {0, 0}, false, true},
        {"none, same aspect", {1920, 1080}, {960, 540}, 0, none, 0.5, {960, 540}, {960, 540}, false, false},
        {"none, square export", {1080, 1080}, {540, 540}, 0, none, 0.5, {540, 540}, {540, 540}, true, true},
        {"padded canvas",
         {1920, 1080},
         {1000, 1000},
         60,
         colour,
         1000.0 / 1920,
         {1000, 1200.0 / 2040 * 1000},
         {1000 - 2 * 60 * 1000.0 / 1920, 1200.0 / 2040 * 1000 - 2 * 60 * 1000.0 / 1920},
         false,
         true},
    };
    for (const auto& c : cases) {
        // The source stays 1920 × 1080 throughout, so the square export without a background is
        // the case that leaves bars, and there a neutral canvas is expected.
        const auto g = zoomPreviewGeometry(c.exportSize, {1920, 1080}, c.offered, c.padding, 0, 0, c.style);
        EXPECT_DOUBLE_EQ(g.scale, c.scale) << c.name;
        EXPECT_NEAR(g.canvas.width(), c.canvas.width(), 1e-9) << c.name;
        EXPECT_NEAR(g.canvas.height(), c.canvas.height(), 1e-9) << c.name;
        EXPECT_NEAR(g.available.width(), c.available.width(), 1e-9) << c.name;
        EXPECT_NEAR(g.available.height(), c.available.height(), 1e-9) << c.name;
        EXPECT_EQ(g.neutralCanvas, c.neutral) << c.name;
        EXPECT_EQ(g.backgroundLayer, c.layer) << c.name;
    }
}

TEST(ZoomableVideoPlayerSection, PreviewShowsTheRegionTheExportWrites) {
    const QSize natural(320, 180);
    Section s(natural);
    ZoomableVideoPlayerSection view(*s.doc);
    view.resize(natural);
    struct Case {
        double level;
        QPointF center;
    } cases[] = {{1, {0.5, 0.5}}, {2, {0.5, 0.5}},   {2, {0.25, 0.25}}, {2, {0, 0}},     {3, {0.95, 0.1}},
                 {4, {1, 1}},     {1.5, {0.1, 0.9}}, {2.5, {0.8, 0.2}}, {3.5, {0.5, 0}}, {1.2, {0.02, 0.5}}};
    // Same size as the view and no padding, so preview and export can be compared pixel for pixel.
    ZoomFrameRenderer renderer({QSizeF(natural), {}, 0, 0}, natural,
                               {[](const QUrl&) { return std::optional<QImage>(); }, {}});
    const auto source = ZoomPlanarFrame::fromImage(s.player->picture);
    const QRect badge(200, 0, 120, 40); // drawn over the video in the top-right corner
    for (const auto& c : cases) {
        s.camera(c.level, c.center);
        const QImage shown = view.grab().toImage();
        ASSERT_EQ(view.videoRect(), QRectF(QPointF(0, 0), QSizeF(natural)));
        // The camera is read from the view, so a difference in the picture comes from the drawing
        // and not from two camera calculations.
        const QImage exported =
            renderer.render(source.view(), {view.currentZoomLevel(), view.currentZoomCenter()}).toImage();
        EXPECT_DOUBLE_EQ(view.currentZoomLevel(), c.level);
        EXPECT_GE(psnr(shown, exported.scaled(shown.size()), badge), 35)
            << c.level << " " << c.center.x() << "," << c.center.y();
    }
}

TEST(ZoomableVideoPlayerSection, PreviewOfAnAutomaticZoomShowsWhatTheCompositorWrites) {
    // The pointer rests at ten places, most at an edge or a corner, for 1.8 s each.
    const QPointF rests[] = {{0.02, 0.5},  {0.98, 0.03}, {0.5, 0.99}, {0.01, 0.01}, {0.7, 0.3},
                             {0.99, 0.99}, {0.3, 0.02},  {0.5, 0.5},  {0.05, 0.95}, {0.96, 0.6}};
    RecordingMetadata recording;
    recording.captureSize = {320, 180};
    recording.samplesPerSecond = 60;
    // 108 samples at 60 a second make one rest of 1.8 s, and ten rests run from 0.5 s to about
    // 18.5 s of the 20 s movie.
    for (int i = 0; i < 10 * 108; ++i)
        recording.mouseSamples.push_back({0.5 + i / 60.0, rests[i / 108].x(), rests[i / 108].y(), true});
    const QSize natural(320, 180);
    Section s(natural, recording);
    // With pointer samples stored, the added zoom follows the pointer. The test would prove
    // nothing about automatic zooms otherwise.
    ASSERT_EQ(s.doc->zoomSegments().front().zoomType, ZoomType::auto_);
    // The segment runs from 0.3 to 19.3 s, so 0.45 and 19.15 each lie 0.15 s inside one of its
    // ends.
    s.doc->updateZoom(s.zoom, {.startTime = 0.3, .duration = 19.0, .zoomLevel = 2.5});
    ZoomableVideoPlayerSection view(*s.doc);
    view.resize(natural);
    // Built after the update above because it takes its own copy of the segments; a later edit of
    // the document would not reach it.
    ZoomCompositor compositor(QList<ZoomSegment>(s.doc->zoomSegments().begin(), s.doc->zoomSegments().end()),
                              s.doc->autoFocusPaths(), QSizeF(natural), 1.0 / 30,
                              s.doc->zoomTransitionDuration(), {}, 0, 0);
    ASSERT_TRUE(compositor.prepare(natural, {[](const QUrl&) { return std::optional<QImage>(); }, {}}));
    const auto source = ZoomPlanarFrame::fromImage(s.player->picture);
    const QRect badge(200, 0, 120, 40);
    int nearAnEdge = 0;
    // The end of each rest, once the camera has settled, and two times inside the transitions.
    std::vector<double> times{0.45, 19.15};
    // Gives 2.2, 4.0 and so on up to 14.8 s, each 0.1 s before the pointer jumps to its next
    // place.
    for (int k = 0; k < 8; ++k)
        times.push_back(0.5 + 1.8 * (k + 1) - 0.1);
    for (const double t : times) {
        s.doc->playbackState().setCurrentTime(MediaTime::fromSeconds(t));
        const auto camera = compositor.cameraState(t);
        // Must match before the pictures are compared, or a low score could not be told from a
        // wrong camera.
        ASSERT_DOUBLE_EQ(view.currentZoomLevel(), camera.zoomLevel) << t;
        ASSERT_EQ(view.currentZoomCenter(), camera.center) << t;
        // The camera path keeps its centre 0.5 / z from the edges: it comes up to that limit.
        const double margin = 0.5 / camera.zoomLevel + 1e-3;
        const QPointF c = camera.center;
        // At level 2.5 the margin is 0.201, so a centre at 0.2 counts. Near level 1 it approaches
        // 0.5, and nearly every centre counts.
        if (std::min({c.x(), c.y(), 1 - c.x(), 1 - c.y()}) <= margin)
            ++nearAnEdge;
        const auto composed = compositor.compose(source.view(), t);
        // No composed frame means the source is written unchanged, so the source itself is what
        // the preview has to match.
        const QImage exported = (composed ? *composed : source).toImage();
        EXPECT_GE(psnr(view.grab().toImage(), exported.scaled(natural), badge), 35)
            << t << ": " << camera.zoomLevel << " at " << c.x() << "," << c.y();
    }
    // Six of the eight sampled rests lie within 0.02 of an edge, so five is reached only if the
    // camera really follows the pointer outwards.
    EXPECT_GE(nearAnEdge, 5) << "the camera reached the edges' limit";
}

TEST(ZoomableVideoPlayerSection, BadgeFromJustAboveOnePercentAndFramesAskedAtTheZoomedSize) {
    Section s({320, 180});
    // Flat grey has equal red and green, so a clear lead of red in the corner can only come from
    // the badge.
    s.player->picture.fill(QColor(128, 128, 128));
    ZoomableVideoPlayerSection view(*s.doc);
    view.resize(320, 180);
    // The badge sits in the top-right corner, purple over the grey video.
    auto purpleCorner = [&] {
        const QColor c = view.grab().toImage().pixelColor(300, 16);
        return c.red() > c.green() + 40;
    };
    // Exactly 1.01 is still without a badge; the limit itself is excluded.
    s.camera(1.01, {0.5, 0.5});
    EXPECT_FALSE(view.showsZoomBadge());
    EXPECT_FALSE(purpleCorner());
    s.camera(1.02, {0.5, 0.5});
    EXPECT_TRUE(view.showsZoomBadge());
    EXPECT_TRUE(purpleCorner());
    ViewRendering::saveArtifact(view.grab().toImage(), QStringLiteral("zoom-preview-badge"));
    // 320 × 1.02 is 326.4 and 180 × 1.02 is 183.6, so rounding up asks for 327 × 184.
    EXPECT_EQ(s.player->requested, QSize(std::ceil(320 * 1.02), std::ceil(180 * 1.02)));

    // Editing the segment while paused shows at once.
    s.doc->updateZoom(s.zoom, {.zoomLevel = 3.0});
    // The time is not set again after the edit, so the view has to react to the document change
    // alone.
    EXPECT_DOUBLE_EQ(view.currentZoomLevel(), 3);
}
