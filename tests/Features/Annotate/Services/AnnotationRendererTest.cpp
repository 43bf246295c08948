/*
 * Draws small annotation scenes off screen and compares them with stored reference images.
 * render() paints the source image, then one overlay for all the spotlights together, then the
 * items through the renderer, in a canvas whose y axis points up. scenes() supplies the items, and
 * expectMatchesGolden() compares the result or writes a new reference. Separate tests look at
 * single pixels, alignment to the pixel grid, halo colours and the spotlight overlay by itself.
 */
#include "Features/Annotate/Services/AnnotationRenderer.h"
#include "Features/Annotate/Services/CanvasPainting.h"
#include "Features/Annotate/Services/SpotlightCompositor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

namespace {

// In points; the images are this size times the scale in pixels.
constexpr int sceneWidth = 96, sceneHeight = 64;

// A soft gradient with a checker, so that blurs and mosaics show on it.
SharedImage sceneSource(double scale) {
    QImage image(int(sceneWidth * scale), int(sceneHeight * scale), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Dividing by the scale first keeps the squares 8 points wide: at scale 2, pixel 16 is
            // point 8 and starts the second square.
            const bool check = (int(x / scale) / 8 + int(y / scale) / 8) % 2;
            image.setPixel(x, y, check ? qRgb(40, 90, 200) : qRgb(250, 220 - y * 100 / image.height(), 80));
        }
    // Makes the larger image count as the same 96 by 64 points.
    image.setDevicePixelRatio(scale);
    return std::make_shared<const QImage>(image);
}

AnnotationItem item(AnnotationType type, QRectF bounds,
                    std::function<void(AnnotationProperties&)> style = {}) {
    AnnotationProperties props;
    props.strokeColor = QColor(230, 40, 60);
    props.strokeWidth = 3;
    // Runs after the shared values are set, so a scene can override them.
    if (style)
        style(props);
    // The id is the same for every item built here, so two items of one scene can't be told apart
    // by it.
    return {QUuid::fromString(u"11111111-2222-4333-8444-555555555555"), std::move(type), bounds, props};
}

QImage render(const QList<AnnotationItem>& items, double scale, bool withSource = true) {
    const SharedImage source = sceneSource(scale);
    QImage canvas(int(sceneWidth * scale), int(sceneHeight * scale), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    // Has to be set before the painter is opened on the canvas, since the painter takes its scale
    // from it. From then on coordinates are in points at either scale.
    canvas.setDevicePixelRatio(scale);
    QPainter p(&canvas);
    // Annotations count y upwards and images count it downwards, so y = 10 lands at 64 - 10 = 54.
    p.setTransform(CanvasPainting::flipTransform(sceneHeight, 1));
    if (withSource)
        CanvasPainting::drawImageUpright(p, QRectF(0, 0, sceneWidth, sceneHeight), *source);
    AnnotationRenderer renderer;
    // The renderer holds a plain pointer to the painter, so p must stay active until the last
    // draw.
    renderer.context = &p;
    if (withSource)
        renderer.sourceImage = source;
    // The id is ignored, so the random one in the embedded image scene can't change the picture.
    // The pale top left quarter makes a flipped or mirrored tile show.
    renderer.embeddedImageProvider = [](const QUuid&) {
        QImage tile(24, 16, QImage::Format_ARGB32_Premultiplied);
        tile.fill(QColor(20, 160, 90));
        QPainter t(&tile);
        t.fillRect(0, 0, 12, 8, QColor(250, 250, 250));
        return std::make_shared<const QImage>(tile);
    };
    // The regions are collected first because the overlay needs them all at once; drawn one by
    // one, each would dim the area the others keep clear.
    QList<SpotlightRegion> spotlights;
    for (const auto& a : items)
        if (a.type.kind() == AnnotationType::Kind::spotlight)
            spotlights.append({a.bounds, a.properties.cornerRadius, a.properties.spotlightOpacity,
                               a.properties.strokeColor, a.properties.strokeWidth, a.properties.lineStyle});
    // Comes before the items, so that annotations lie on top of the dimming.
    SpotlightCompositor::drawOverlay(spotlights, std::nullopt, QRectF(0, 0, sceneWidth, sceneHeight), p);
    for (const auto& a : renderOrdered(items))
        renderer.draw(a);
    p.end();
    return canvas;
}

QString goldenPath(const QString& name) {
    // ZR_SOURCE_DIR must name the source root; when it is unset, the path starts at the root of
    // the file system.
    return qEnvironmentVariable("ZR_SOURCE_DIR") + "/tests/fixtures/annotate-render/" + name + ".png";
}

// Compares with a small tolerance for font and antialiasing noise; ZR_UPDATE_GOLDEN=1 writes the
// reference instead (look at it before committing).
void expectMatchesGolden(const QImage& actualIn, const QString& name) {
    const QImage actual = actualIn.convertToFormat(QImage::Format_ARGB32);
    const QString path = goldenPath(name);
    // Being set is enough, so a value of 0 also writes the reference. Nothing is compared in that
    // case.
    if (qEnvironmentVariableIsSet("ZR_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(actual.save(path));
        return;
    }
    const QImage golden = QImage(path).convertToFormat(QImage::Format_ARGB32);
    // A missing reference is a failure and is not created. The assertion leaves only this
    // function, so the caller goes on to its next scene.
    ASSERT_FALSE(golden.isNull()) << "missing reference " << path.toStdString();
    // The loops below read both images at the same coordinates, so the sizes must agree first.
    ASSERT_EQ(golden.size(), actual.size()) << name.toStdString();
    qint64 off = 0;
    for (int y = 0; y < golden.height(); ++y)
        for (int x = 0; x < golden.width(); ++x) {
            const QRgb a = actual.pixel(x, y), g = golden.pixel(x, y);
            // The largest difference in one channel decides, so a shift in a single colour is not
            // averaged away.
            const int d = std::max({std::abs(qRed(a) - qRed(g)), std::abs(qGreen(a) - qGreen(g)),
                                    std::abs(qBlue(a) - qBlue(g)), std::abs(qAlpha(a) - qAlpha(g))});
            // Adds 1 for a pixel that is off by more than 24. At scale 1 there are 96 × 64 = 6144
            // pixels, so up to 61 of them may be off.
            off += d > 24;
        }
    EXPECT_LE(double(off) / (golden.width() * golden.height()), 0.01) << name.toStdString();
}

using T = AnnotationType;

struct Scene {
    // Null for the blur scenes, whose name is made from their blur type when the test runs.
    const char* name;
    QList<AnnotationItem> items;
};

QList<Scene> scenes() {
    // Shapes fill this box. The line, pencil, highlight and arrow scenes carry points of their
    // own, which reach beyond it.
    const QRectF box(14, 12, 68, 40);
    QList<Scene> all{
        {"rectangle-dashed",
         {item(T(T::Rectangle{}), box,
               [](auto& p) {
                   p.lineStyle = LineDashStyle::dashed;
                   p.cornerRadius = 8;
               })}},
        {"filled-rectangle",
         {item(T(T::FilledRectangle{}), box, [](auto& p) { p.fillColor = QColor(255, 255, 255, 160); })}},
        {"oval-dotted", {item(T(T::Oval{}), box, [](auto& p) { p.lineStyle = LineDashStyle::dotted; })}},
        {"line", {item(T(T::Line{{10, 10}, {86, 54}}), box)}},
        {"pencil", {item(T(T::Path{{{10, 20}, {30, 50}, {50, 18}, {70, 46}, {86, 30}}}), box)}},
        {"highlight",
         {item(T(T::Highlight{{{10, 32}, {86, 32}}}), box, [](auto& p) { p.strokeColor = Qt::yellow; })}},
        {"highlight-shape",
         {item(T(T::HighlightShapeFill{HighlightShape::ellipse}), box,
               [](auto& p) {
                   p.strokeColor = Qt::yellow;
                   p.opacity = 0.5;
               })}},
        {"arrow-classic",
         {item(T(T::Arrow{ArrowGeometry({12, 12}, {84, 52}, ArrowStyle::straight, ArrowBendDirection::primary,
                                        std::nullopt, ArrowType::classic, ArrowEndpointStyle::circle,
                                        ArrowEndpointStyle::arrow)}),
               box)}},
        {"arrow-tapered-curved",
         {item(T(T::Arrow{ArrowGeometry({12, 12}, {84, 52}, ArrowStyle::curvedRight,
                                        ArrowBendDirection::primary, std::nullopt, ArrowType::tapered)}),
               box, [](auto& p) { p.strokeWidth = 6; })}},
        {"arrow-outlined",
         {item(T(T::Arrow{ArrowGeometry({12, 32}, {84, 32})}), box, [](auto& p) { p.strokeWidth = 6; })}},
        {"text-plain", {item(T(T::Text{"Hello text wraps"}), box, [](auto& p) { p.fontSize = 14; })}},
        {"text-outline",
         {item(T(T::Text{"Outline"}), box,
               [](auto& p) {
                   p.fontSize = 16;
                   p.strokeColor = Qt::white;
                   p.textPresentation = TextPresentation::outline;
               })}},
        {"text-callout",
         {item(T(T::Text{"Callout"}), QRectF(12, 30, 60, 24),
               [](auto& p) {
                   p.fontSize = 12;
                   p.strokeColor = Qt::white;
                   p.fillColor = QColor(40, 40, 200);
                   p.textPresentation = TextPresentation::callout;
                   // Outside the text box, which ends at x = 72 and starts at y = 30, so the tail
                   // has to reach right and down.
                   p.calloutTailTarget = QPointF(80, 8);
               })}},
        {"text-tag",
         {item(T(T::Text{"Tag"}), QRectF(40, 24, 44, 20),
               [](auto& p) {
                   p.fontSize = 12;
                   p.strokeColor = Qt::white;
                   p.fillColor = QColor(200, 40, 120);
                   p.textPresentation = TextPresentation::tag;
                   // Left of the tag's box and level with its middle, 24 + 20 / 2 = 34.
                   p.calloutTailTarget = QPointF(20, 34);
               })}},
        {"counter", {item(T(T::Counter{7}), QRectF(32, 16, 32, 32))}},
        {"watermark-tiled",
         {item(T(T::Watermark{"DRAFT"}), QRectF(0, 0, sceneWidth, sceneHeight),
               [](auto& p) {
                   p.fontSize = 12;
                   p.opacity = 0.6;
                   p.rotationDegrees = -24;
                   p.watermarkStyle = WatermarkStyle::tiled;
               })}},
        {"embedded-image", {item(T(T::EmbeddedImage{QUuid::createUuid()}), QRectF(20, 16, 48, 32))}},
        {"spotlight",
         {item(T(T::Spotlight{}), QRectF(20, 14, 40, 30),
               [](auto& p) {
                   // Only the first spotlight is styled. The two overlap from x = 44 to 60 and y =
                   // 24 to 44, so the picture also shows how they merge.
                   p.cornerRadius = 6;
                   p.spotlightOpacity = 0.6;
                   p.strokeWidth = 2;
               }),
          item(T(T::Spotlight{}), QRectF(44, 24, 40, 30))}},
        {"blur-stroke",
         {item(T(T::BlurStroke{BlurType::pixelated, {{10, 20}, {50, 44}, {86, 30}}}),
               QRectF(0, 10, 96, 44))}},
    };
    // Adds a scene for each type listed, so a new blur type needs its own references before the
    // test can pass. The fractional bounds make the result depend on how edges are fitted to
    // source pixels.
    for (BlurType type : allCases<BlurType>())
        all.append({nullptr, {item(T(T::Blur{type}), QRectF(10.3, 8.6, 74.2, 46.1), [](auto& p) {
                        p.strokeWidth = 4;
                    })}});
    return all;
}

} // namespace

TEST(AnnotationRenderer, EveryKindMatchesItsReferenceAtOneAndTwoTimes) {
    for (const Scene& scene : scenes()) {
        // A scene without a name must start with a blur item, because the result of as() is used
        // without a check.
        const QString name = scene.name ? QString::fromLatin1(scene.name)
                                        : "blur-" + toRaw(scene.items.first().type.as<T::Blur>()->type);
        // The scale is cut to a whole number in the file name, as in line@2x, so a scale of 1.5
        // would share the file of scale 1.
        for (double scale : {1.0, 2.0})
            expectMatchesGolden(render(scene.items, scale),
                                QStringLiteral("%1@%2x").arg(name).arg(int(scale)));
    }
}

TEST(AnnotationRenderer, WithoutASourceImageBlursShowTheirOutline) {
    const QImage image = render({item(T(T::Blur{BlurType::gaussian}), QRectF(10, 10, 40, 40))}, 1, false);
    // The grey half-transparent fill over white.
    EXPECT_NEAR(qRed(image.pixel(30, 30)), 191, 3);
}

TEST(AnnotationRenderer, EffectRectanglesCoverWholeSourcePixels) {
    AnnotationRenderer renderer;
    renderer.sourceImage = sceneSource(2);
    // The edges are rounded outwards, not the size. At scale 2 a pixel is half a point: the right
    // edge 13.4 becomes 13.5 and the other y edge 9.2 becomes 9.5, which gives 3.5 by 4.5.
    EXPECT_EQ(renderer.alignToSourcePixelGrid({10.3, 5.2, 3.1, 4}), QRectF(10, 5, 3.5, 4.5));
    renderer.sourceImage = sceneSource(1);
    // At scale 1 the same edges go to 14 and 10.
    EXPECT_EQ(renderer.alignToSourcePixelGrid({10.3, 5.2, 3.1, 4}), QRectF(10, 5, 4, 5));
    // The halo has to contrast with the colour: dark around white, white around black.
    EXPECT_EQ(AnnotationRenderer::outlineHaloColor(Qt::white), QColor(31, 35, 41));
    EXPECT_EQ(AnnotationRenderer::outlineHaloColor(Qt::black), QColor(Qt::white));
}

SpotlightRegion region(QRectF rect, double opacity) {
    SpotlightRegion r;
    r.rect = rect;
    r.opacity = opacity;
    return r;
}

TEST(SpotlightCompositor, OverlappingSpotlightsAreOneClearAreaDimmedOnce) {
    QImage canvas(100, 100, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.setTransform(CanvasPainting::flipTransform(100, 1));
    SpotlightCompositor::drawOverlay(
        {region(QRectF(10, 10, 40, 40), 0.5), region(QRectF(30, 30, 40, 40), 0.3)}, std::nullopt,
        QRectF(0, 0, 100, 100), p);
    p.end();
    // Half of 255 is about 128. A second pass at 0.3 would bring it down to about 89.
    EXPECT_NEAR(qRed(canvas.pixel(90, 5)), 128, 2);       // dimmed once at the first region's opacity
    // Rows count from the top here, so row 60 is y = 40, which both regions cover. The next pixel
    // is at y = 60, inside the second region only.
    EXPECT_EQ(canvas.pixel(40, 60), qRgb(255, 255, 255)); // the overlap stays clear
    EXPECT_EQ(canvas.pixel(60, 40), qRgb(255, 255, 255));

    QImage none(10, 10, QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::white);
    QPainter q(&none);
    SpotlightCompositor::drawOverlay({}, std::nullopt, QRectF(0, 0, 10, 10), q);
    // A region with zero opacity must draw nothing, just like an empty list. The pixel read below
    // lies outside the region, where dimming would show.
    SpotlightCompositor::drawOverlay({region(QRectF(1, 1, 2, 2), 0)}, std::nullopt, QRectF(0, 0, 10, 10), q);
    q.end();
    EXPECT_EQ(none.pixel(8, 8), qRgb(255, 255, 255));
}
