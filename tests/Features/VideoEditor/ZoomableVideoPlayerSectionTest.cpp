/*
 * Checks the zoom preview in three ways: its layout numbers against a table, its painted pixels
 * against the frame renderer's output, and its badge with the frame size it asks of the player.
 * Section opens a document with one zoom segment and a fake player holding a known picture. The
 * pixel and badge tests then move the camera, grab the view and compare. The view is built on a
 * reference to Section's document, so the Section has to be declared first and outlive it.
 */
#include "Features/VideoEditor/ZoomableVideoPlayerSection.h"
#include "DocumentFixture.h"
#include "Features/VideoEditor/ZoomFrameRenderer.h"
#include "support/ViewRendering.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A player that shows one picture.
class PicturePlayer : public FakeVideoEditorPlayer {
public:
    QImage picture;
    // The latest size asked for, kept so that a test can compare it with the zoomed size.
    QSize requested;
    QImage frame() const override { return picture; }
    void setOutputSize(QSize s) override { requested = s; }
};

// Smooth detail, so two bilinear scalers agree closely.
QImage pattern(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // Each channel stays between 28 and 228, so nothing clips. Red varies along x, green along y
    // and blue along the diagonal, so a shift in either direction changes the picture.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb(128 + 100 * std::sin(x / 9.0), 128 + 100 * std::cos(y / 7.0),
                                128 + 100 * std::sin((x + y) / 13.0)));
    return image;
}

// Over everything but `skip`.
double psnr(const QImage& a, const QImage& b, QRect skip = {}) {
    // Pixels are read from `b` at the coordinates of `a`, so `b` must be at least as large. The
    // default `skip` is an empty rectangle, which contains no point, so the whole picture counts.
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
    // Each counted pixel adds three channel differences. If `skip` covers everything, n is 0 and
    // the max keeps the division defined.
    const double mse = sum / (3.0 * std::max(n, 1));
    // Equal pictures would divide by zero, so they score a fixed 99. A score of 35 means a mean
    // squared error of about 20.6, or roughly 4.5 levels per channel.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct Section {
    Opened o;
    PicturePlayer* player = nullptr;
    std::unique_ptr<VideoEditorState> doc;
    QUuid zoom;

    explicit Section(QSize natural) {
        // The factory has to be in place before open(), because `player` is filled in here and
        // used right after. It captures this, so a Section must stay where it was built. Ownership
        // leaves with the returned pointer; `player` only observes.
        o.makePlayer = [this](const QUrl&) {
            auto p = std::make_unique<PicturePlayer>();
            player = p.get();
            return p;
        };
        doc = o.open(o.movie);
        doc->setMediaFacts(MediaTime::fromSeconds(20), QSizeF(natural), {});
        player->picture = pattern(natural);
        zoom = doc->addZoom(1);
        doc->updateZoom(zoom, {.duration = 8.0});
    }
    // The segment's camera, held past its transition.
    void camera(double level, QPointF center) {
        doc->updateZoom(zoom, {.zoomLevel = level, .zoomCenter = center});
        // The time must lie inside the segment set up by the constructor and beyond its
        // transition; only there does the current level equal the level given, which the tests
        // compare exactly.
        doc->playbackState().setCurrentTime(MediaTime::fromSeconds(5));
    }
};

} // namespace

TEST(ZoomableVideoPlayerSection, GeometryFollowsTheExportAndTheOfferedSize) {
    const BackgroundStyle none, colour{BackgroundStyle::SolidColor{Qt::red}};
    // In the padded case the padding is added to the export on both sides: 1920 + 120 = 2040 and
    // 1080 + 120 = 1200, so a width of 1000 gives a height of about 588.2. The padding itself
    // scales by 1000 / 1920, so 62.5 comes off each side and about 937.5 by 525.7 is left. Padding
    // of 60 in a 100 square would leave -20, which becomes 0.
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
        const auto g = zoomPreviewGeometry(c.exportSize, {1920, 1080}, c.offered, c.padding, 0, 0, c.style);
        EXPECT_DOUBLE_EQ(g.scale, c.scale) << c.name;
        EXPECT_NEAR(g.canvas.width(), c.canvas.width(), 1e-9) << c.name;
        EXPECT_NEAR(g.canvas.height(), c.canvas.height(), 1e-9) << c.name;
        EXPECT_NEAR(g.available.width(), c.available.width(), 1e-9) << c.name;
        EXPECT_NEAR(g.available.height(), c.available.height(), 1e-9) << c.name;
        // The neutral canvas is expected only where there is no background style and the export's
        // aspect differs from the video's.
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
    ZoomFrameRenderer renderer({QSizeF(natural), {}, 0, 0}, natural,
                               {[](const QUrl&) { return std::optional<QImage>(); }, {}});
    const auto source = ZoomPlanarFrame::fromImage(s.player->picture);
    const QRect badge(200, 0, 120, 40); // drawn over the video in the top-right corner
    for (const auto& c : cases) {
        s.camera(c.level, c.center);
        // The grab comes first, and the renderer then gets the level and centre the view reports,
        // so both pictures are made with the same camera.
        const QImage shown = view.grab().toImage();
        ASSERT_EQ(view.videoRect(), QRectF(QPointF(0, 0), QSizeF(natural)));
        const QImage exported =
            renderer.render(source.view(), {view.currentZoomLevel(), view.currentZoomCenter()}).toImage();
        EXPECT_DOUBLE_EQ(view.currentZoomLevel(), c.level);
        // The grab can have more pixels than the widget's logical size, so the export is scaled to
        // it. The badge exists only in the preview and is left out.
        EXPECT_GE(psnr(shown, exported.scaled(shown.size()), badge), 35)
            << c.level << " " << c.center.x() << "," << c.center.y();
    }
}

TEST(ZoomableVideoPlayerSection, BadgeFromJustAboveOnePercentAndFramesAskedAtTheZoomedSize) {
    Section s({320, 180});
    s.player->picture.fill(QColor(128, 128, 128));
    ZoomableVideoPlayerSection view(*s.doc);
    view.resize(320, 180);
    // The badge sits in the top-right corner, purple over the grey video.
    auto purpleCorner = [&] {
        // The point lies inside the badge. The grey video has equal red and green, so a lead of
        // more than 40 in red can only come from something drawn over it.
        const QColor c = view.grab().toImage().pixelColor(300, 16);
        return c.red() > c.green() + 40;
    };
    s.camera(1.01, {0.5, 0.5});
    EXPECT_FALSE(view.showsZoomBadge());
    EXPECT_FALSE(purpleCorner());
    s.camera(1.02, {0.5, 0.5});
    EXPECT_TRUE(view.showsZoomBadge());
    EXPECT_TRUE(purpleCorner());
    ViewRendering::saveArtifact(view.grab().toImage(), QStringLiteral("zoom-preview-badge"));
    // Fractions round up: 326.4 by 183.6 becomes 327 by 184.
    EXPECT_EQ(s.player->requested, QSize(std::ceil(320 * 1.02), std::ceil(180 * 1.02)));

    // Editing the segment while paused shows at once.
    s.doc->updateZoom(s.zoom, {.zoomLevel = 3.0});
    // Neither the playhead moves nor a grab is made in between, so the new level must reach the
    // view from the document's change alone.
    EXPECT_DOUBLE_EQ(view.currentZoomLevel(), 3);
}
