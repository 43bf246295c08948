#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Platform/ImageFilters/ImageFilters.h"
#include "Services/FileAccess/ImageFileEncoding.h"

#include "support/FakeSaveDialogs.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoroTask>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <numbers>

namespace {

SharedImage solidImage(QSize points, double scale, QColor color) {
    QImage image((QSizeF(points) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    image.setDevicePixelRatio(scale);
    return std::make_shared<const QImage>(image);
}

AnnotateRenderSnapshot snapshotOf(SharedImage image) {
    AnnotateRenderSnapshot s;
    s.sourceImage = std::move(image);
    s.backgroundStyle = BackgroundStyle::SolidColor{QColor(Qt::darkCyan)};
    s.aspectRatio = AspectRatioOption::free;
    return s;
}

QImage decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).read();
}

} // namespace

TEST(AnnotateExporter, CanvasSizesPerAlignmentRatioAndCombineLayout) {
    using A = AspectRatioOption;
    struct Case {
        const char* label;
        std::function<void(AnnotateRenderSnapshot&)> edit;
        QSizeF expected;
    };
    const Case cases[] = {
        {"plain", [](auto&) {}, {200, 100}},
        {"padding", [](auto& s) { s.padding = 24; }, {248, 148}},
        {"auto keeps the image's ratio",
         [](auto& s) {
             s.padding = 24;
             s.aspectRatio = A::automatic;
         },
         {296, 148}},
        {"no background ignores padding",
         [](auto& s) {
             s.padding = 24;
             s.backgroundStyle = BackgroundStyle::None{};
         },
         {200, 100}},
        {"alignment adds 40", [](auto& s) { s.imageAlignment = ImageAlignment::topLeft; }, {240, 140}},
        {"16:9", [](auto& s) { s.aspectRatio = A::ratio16x9; }, {200, 112.5}},
        {"16:9 vertical",
         [](auto& s) {
             s.aspectRatio = A::ratio16x9;
             s.aspectRatioOrientation = AspectRatioOrientation::vertical;
         },
         {200, 200 * 16.0 / 9}},
        {"square with crop",
         [](auto& s) {
             s.aspectRatio = A::square;
             s.cropRect = QRectF(10, 10, 50, 30);
         },
         {50, 50}},
        {"combine ignores ratio and alignment",
         [](auto& s) {
             s.isCombineMode = true;
             s.effectiveContentBounds = QRectF(0, 0, 420, 100);
             s.padding = 10;
             s.aspectRatio = A::square;
             s.imageAlignment = ImageAlignment::left;
             s.backgroundStyle = BackgroundStyle::None{};
         },
         {440, 120}},
    };
    for (const Case& c : cases) {
        AnnotateRenderSnapshot s = snapshotOf(solidImage({200, 100}, 2, Qt::red));
        c.edit(s);
        const QSizeF size = AnnotateExporter::flatCanvasSize(s);
        EXPECT_NEAR(size.width(), c.expected.width(), 1e-9) << c.label;
        EXPECT_NEAR(size.height(), c.expected.height(), 1e-9) << c.label;
        const auto image = AnnotateExporter::renderFlatFinalImage(s);
        ASSERT_TRUE(image) << c.label;
        EXPECT_EQ(image->width(), int(std::ceil(c.expected.width() * 2))) << c.label;
        EXPECT_EQ(image->devicePixelRatio(), 2);
    }
}

TEST(AnnotateExporter, PlacesTheImageByAlignmentOverTheBackground) {
    AnnotateRenderSnapshot s = snapshotOf(solidImage({100, 50}, 1, Qt::red));
    s.imageAlignment = ImageAlignment::topLeft;
    s.shadowIntensity = 0;
    const QImage image = *AnnotateExporter::renderFlatFinalImage(s);
    ASSERT_EQ(image.size(), QSize(140, 90));
    EXPECT_EQ(image.pixel(5, 5), QColor(Qt::red).rgb());         // top left is the image
    EXPECT_EQ(image.pixel(135, 85), QColor(Qt::darkCyan).rgb()); // bottom right the background
}

TEST(AnnotateExporter, WritesDensityAndFlattensJpegOntoWhite) {
    const SharedImage twoX = solidImage({20, 10}, 2, Qt::blue);
    const SharedImage clear = solidImage({20, 10}, 1, Qt::transparent);
    struct Case {
        SharedImage image;
        const char* extension;
        int dotsPerInch;
        int pngPixelsPerMeter; // 0: not a PNG
    };
    const Case cases[] = {{twoX, "png", 144, 5669},
                          {twoX, "PNG", 144, 5669},
                          {twoX, "jpg", 144, 0},
                          {clear, "jpeg", 72, 0},
                          {clear, "tiff", 72, 2835}};
    for (const Case& c : cases) {
        const auto bytes = ImageFileEncoding::imageData(*c.image, c.extension);
        ASSERT_TRUE(bytes) << c.extension;
        const QImage read = decode(*bytes);
        // JPEG keeps whole dots per inch; PNG keeps the pixels per metre themselves.
        EXPECT_EQ(std::lround(read.dotsPerMeterX() * 0.0254), c.dotsPerInch) << c.extension;
        EXPECT_EQ(std::lround(read.dotsPerMeterY() * 0.0254), c.dotsPerInch) << c.extension;
        if (c.pngPixelsPerMeter) {
            EXPECT_EQ(read.dotsPerMeterX(), c.pngPixelsPerMeter) << c.extension;
        }
        EXPECT_EQ(bytes->startsWith("\x89PNG"), c.pngPixelsPerMeter != 0) << c.extension;
    }
    const QImage jpeg = decode(*ImageFileEncoding::imageData(*clear, "jpg"));
    EXPECT_GT(qRed(jpeg.pixel(5, 5)), 250);
    EXPECT_GT(qBlue(jpeg.pixel(5, 5)), 250);
    const auto webp = ImageFileEncoding::imageData(*twoX, "webp");
    ASSERT_TRUE(webp);
    EXPECT_TRUE(webp->startsWith("RIFF"));
}

TEST(AnnotateExporter, SavesAtomicallyAndSuggestsNames) {
    TempHome home;
    const QString target = home.filePath("out/Shot.PNG");
    QDir().mkpath(home.filePath("out"));
    EXPECT_TRUE(
        AnnotateExporter::saveToFile(*solidImage({10, 10}, 2, Qt::green), QUrl::fromLocalFile(target)));
    EXPECT_EQ(QImage(target).dotsPerMeterX(), 5669);
    EXPECT_FALSE(AnnotateExporter::saveToFile(*solidImage({10, 10}, 1, Qt::green),
                                              QUrl::fromLocalFile(home.filePath("missing/dir/x.png"))));
    EXPECT_EQ(AnnotateExporter::generateFileName(QUrl::fromLocalFile("/tmp/shot.png"), false),
              "shot_annotated");
    EXPECT_EQ(AnnotateExporter::generateFileName(std::nullopt, false), "annotated_image");
    EXPECT_TRUE(AnnotateExporter::generateFileName(std::nullopt, true).startsWith("combined-"));
    EXPECT_TRUE(AnnotateExporter::generateFileName(std::nullopt, true).endsWith(".png"));

    // Only a cut-out going into a JPEG asks, whatever the case of the extension.
    struct Case {
        bool cutout;
        const char* target;
        bool answer;
        int warnings;
        bool proceeds;
    };
    for (const Case& c : {Case{false, "/a.jpg", false, 0, true}, Case{true, "/a.webp", false, 0, true},
                          Case{true, "/a.png", false, 0, true}, Case{true, "/a.JPEG", false, 1, false},
                          Case{true, "/a.jpg", true, 1, true}}) {
        FakeSaveDialogs dialogs;
        dialogs.acceptsFlattening = c.answer;
        std::optional<bool> proceeds;
        AnnotateExporter::confirmTransparencyLossIfNeeded(
            c.cutout, QUrl::fromLocalFile(c.target), dialogs, nullptr,
            EditorDoor::answer(nullptr, nullptr, [&proceeds](bool go) { proceeds = go; }));
        EXPECT_EQ(proceeds, c.proceeds) << c.target;
        EXPECT_EQ(dialogs.warnings, c.warnings) << c.target;
    }
}

TEST(AnnotateExporter, SavesOffTheMainThreadAndLogsFailures) {
    TempHome home;
    RecordingLogger logger;
    const QString target = home.filePath("shot.jpg");
    writeTestFile(target, "old");
    ASSERT_TRUE(QCoro::waitFor(AnnotateExporter::saveToFileOffMain(*solidImage({10, 10}, 2, Qt::green),
                                                                   QUrl::fromLocalFile(target))));
    QImageReader reader(target);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.read().dotsPerMeterX(), 5669);
    ASSERT_EQ(logger.entries("Background save").size(), 1u);
    EXPECT_EQ(logger.entries("Background save")[0].context->value("file"), "shot.jpg");

    // A folder in the way: false, logged, and nothing of the old file is lost.
    const QString blocked = home.filePath("blocked.png");
    QDir().mkpath(blocked);
    EXPECT_FALSE(QCoro::waitFor(AnnotateExporter::saveToFileOffMain(*solidImage({10, 10}, 1, Qt::green),
                                                                    QUrl::fromLocalFile(blocked))));
    EXPECT_EQ(logger.entriesWithPrefix("Background save failed").size(), 1u);
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_FALSE(QCoro::waitFor(
        AnnotateExporter::saveToFileOffMain(QImage(), QUrl::fromLocalFile(home.filePath("none.png")))));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("none.png")));
}

TEST(AnnotateExporter, TheSavePanelOffersPngJpegAndWebpInOrder) {
    TempHome home;
    const auto panel = SaveDialogs::makeSavePanel(
        {{"image/png", "image/jpeg", "image/webp"}, QStringLiteral("shot_annotated"), home.path()});
    EXPECT_EQ(QFileInfo(panel->directory().absolutePath()), QFileInfo(home.path()))
        << "opens where it was asked";
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    ASSERT_EQ(panel->nameFilters().size(), 3);
    EXPECT_TRUE(panel->nameFilters()[0].contains("*.png"));
    EXPECT_TRUE(panel->nameFilters()[1].contains("*.jpg"));
    EXPECT_TRUE(panel->nameFilters()[2].contains("*.webp"));
    EXPECT_EQ(panel->defaultSuffix(), "png");
    EXPECT_FALSE(panel->testOption(QFileDialog::ReadOnly));
    EXPECT_FALSE(panel->testOption(QFileDialog::DontConfirmOverwrite));
}

// Save As starts in the source's folder while it exists, else in the export folder.
TEST(AnnotateExporter, SaveAsStartsInTheSourcesFolder) {
    TempHome home;
    const QUrl exports = QUrl::fromLocalFile(home.filePath("Exports"));
    QDir().mkpath(home.filePath("shots"));
    EXPECT_EQ(SaveDialogs::initialDirectory(QUrl::fromLocalFile(home.filePath("shots/a.png")), exports),
              QFileInfo(home.filePath("shots")).absoluteFilePath());
    EXPECT_EQ(SaveDialogs::initialDirectory(QUrl::fromLocalFile(home.filePath("gone/a.png")), exports),
              exports.toLocalFile());
    EXPECT_EQ(SaveDialogs::initialDirectory(std::nullopt, exports), exports.toLocalFile());
}

TEST(AnnotateExporter, MockupTiltProjection) {
    // Flat: the rectangle itself.
    const auto flat = AnnotateExporter::mockupQuad({200, 100}, 0, 0, 0, 0.5);
    EXPECT_EQ(flat[0], QPointF(-100, -50));
    EXPECT_EQ(flat[2], QPointF(100, 50));
    // Turned about the vertical axis by 15° with perspective 0.5 (camera 400 away): the right
    // edge recedes and shrinks, the left edge comes nearer and grows.
    const auto tilt = AnnotateExporter::mockupQuad({200, 100}, 0, 15, 0, 0.5);
    const double c = std::cos(15 * std::numbers::pi / 180), s = std::sin(15 * std::numbers::pi / 180);
    EXPECT_NEAR(tilt[1].x(), 100 * c * 400 / (400 + 100 * s), 1e-9);
    EXPECT_NEAR(tilt[1].y(), -50 * 400 / (400 + 100 * s), 1e-9);
    EXPECT_NEAR(tilt[0].y(), -50 * 400 / (400 - 100 * s), 1e-9);
    // Without perspective the view is orthographic.
    const auto ortho = AnnotateExporter::mockupQuad({200, 100}, 0, 15, 0, 0);
    EXPECT_NEAR(ortho[1].y(), -50, 1e-9);

    AnnotateRenderSnapshot snapshot = snapshotOf(solidImage({100, 60}, 1, Qt::red));
    snapshot.editorMode = AnnotateEditorMode::mockup;
    snapshot.padding = 20;
    snapshot.mockupRotationY = -15;
    snapshot.mockupPerspective = 0.5;
    const auto mockup = AnnotateExporter::renderFinalImage(snapshot);
    ASSERT_TRUE(mockup);
    EXPECT_EQ(mockup->size(), QSize(2 * 240, 2 * 200));
    EXPECT_EQ(mockup->devicePixelRatio(), 2);
}

namespace {

// Lines of black text on white, so a blur that samples the wrong place shows other pixels.
SharedImage textImage(QSize points, double scale) {
    QImage image((QSizeF(points) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    QFont font;
    font.setPixelSize(11);
    p.setFont(font);
    for (int row = 0; row < points.height(); row += 14)
        p.drawText(QPointF(4 + row % 9, row + 11), QStringLiteral("Secret %1 token").arg(row * 37));
    p.end();
    return std::make_shared<const QImage>(image);
}

AnnotationItem blurItem(BlurType type, const QRectF& bounds) {
    AnnotationProperties p;
    p.strokeWidth = 10;
    return {QUuid::createUuid(), AnnotationType::Blur{type}, bounds, p};
}

} // namespace

// Padding, crop, alignment, ratio and combine move the image on the canvas: the blurred pixels
// must stay those of the same blur on the bare image.
TEST(AnnotateExporter, BlursSampleTheImageUnderThemWhereverTheImageLands) {
    const QSize points(144, 90);
    // y up: rows 20 to 50 from the top.
    const QRectF blur(20, 40, 100, 30);
    const QRect blurTopDown(20, 20, 100, 30);
    struct Case {
        const char* label;
        std::function<void(AnnotateRenderSnapshot&)> edit;
        QPoint imageOrigin; // where the image's top-left pixel lands, in points, y down
    };
    const Case cases[] = {
        {"padding", [](auto& s) { s.padding = 40; }, {40, 40}},
        {"crop", [](auto& s) { s.cropRect = QRectF(10, 30, 120, 50); }, {-10, -10}},
        {"alignment", [](auto& s) { s.imageAlignment = ImageAlignment::topLeft; }, {0, 0}},
        {"16:9", [](auto& s) { s.aspectRatio = AspectRatioOption::ratio16x9; }, {8, 0}},
        {"combine",
         [points](auto& s) {
             s.isCombineMode = true;
             s.effectiveContentBounds = QRectF(QPointF(0, 0), QSizeF(points));
             s.padding = 10;
         },
         {10, 10}},
    };
    for (const double scale : {1.0, 2.0}) {
        const SharedImage source = textImage(points, scale);
        for (const BlurType type : {BlurType::gaussian, BlurType::pixelated}) {
            AnnotateRenderSnapshot bare = snapshotOf(source);
            bare.backgroundStyle = BackgroundStyle::None{};
            bare.annotations = {blurItem(type, blur)};
            const QImage reference = *AnnotateExporter::renderFlatFinalImage(bare);
            const QRect area(blurTopDown.topLeft() * scale, blurTopDown.size() * scale);
            const QImage expected = reference.copy(area);
            // The blur really covers the text.
            ASSERT_NE(expected, source->copy(area));
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(scale) + "x " +
                             toRaw(type).toStdString());
                AnnotateRenderSnapshot s = snapshotOf(source);
                s.annotations = bare.annotations;
                c.edit(s);
                const QImage image = *AnnotateExporter::renderFlatFinalImage(s);
                EXPECT_EQ(image.copy(area.translated(c.imageOrigin * scale)), expected);
                if (qEnvironmentVariableIsSet("ZR_SHOT_DIR") && scale == 2)
                    image.save(QStringLiteral("%1/blur-%2-%3.png")
                                   .arg(qEnvironmentVariable("ZR_SHOT_DIR"),
                                        QString::fromLatin1(c.label).remove(u':'), toRaw(type)));
            }
        }
    }
}

// A stroke whose first and last points lie outside the crop still crosses it.
TEST(AnnotateExporter, CroppedExportsKeepStrokesThatCrossTheCrop) {
    AnnotateRenderSnapshot s = snapshotOf(solidImage({200, 100}, 1, Qt::white));
    const QList<QPointF> zigzag{{10, 10}, {100, 50}, {190, 10}};
    AnnotationProperties p;
    p.strokeColor = Qt::blue;
    p.strokeWidth = 6;
    s.annotations = {{QUuid::createUuid(), AnnotationType::Path{zigzag}, QRectF(10, 10, 180, 0), p}};
    s.cropRect = QRectF(80, 30, 40, 40);
    for (const auto& render :
         {AnnotateExporter::renderFlatFinalImage, AnnotateExporter::renderMockupFlatImage}) {
        const QImage image = *render(s);
        bool blue = false;
        for (int y = 0; y < image.height() && !blue; ++y)
            for (int x = 0; x < image.width() && !blue; ++x)
                blue = QColor(image.pixel(x, y)).blue() > 200 && QColor(image.pixel(x, y)).red() < 80;
        EXPECT_TRUE(blue);
    }
}

namespace {

// Filters whose module could not be loaded: every filter answers nothing.
struct UnloadableImageFilters : ImageFilters {
    std::optional<QImage> resized(const QImage&, QSize, Interpolation) override { return std::nullopt; }
    bool gaussianBlur(QImage&, double, double, Border) override { return false; }
    std::optional<QImage> convolved3x3(const QImage&, const std::array<float, 9>&) override {
        return std::nullopt;
    }
    std::optional<QImage> padded(const QImage&, int) override { return std::nullopt; }
    std::optional<QString> unavailableReason() override {
        return QStringLiteral("libopencv_imgproc.so.406: cannot open shared object file");
    }
};

} // namespace

TEST(AnnotateExporter, BlursWithoutFiltersCoverTheirTextAndSayWhyOnce) {
    RecordingLogger logger;
    UnloadableImageFilters filters;
    ImageFilters::setSharedOverride(&filters);
    const SharedImage source = textImage({144, 90}, 2);
    AnnotateRenderSnapshot s = snapshotOf(source);
    s.backgroundStyle = BackgroundStyle::SolidColor{QColor(Qt::white)};
    s.padding = 20;
    // Both blurs together cover every line of text.
    s.annotations = {blurItem(BlurType::gaussian, {0, 45, 144, 45}),
                     blurItem(BlurType::pixelated, {0, 0, 144, 45})};
    const QImage image = AnnotateExporter::renderFlatFinalImage(s)->convertToFormat(QImage::Format_RGB32);
    (void)AnnotateExporter::renderFlatFinalImage(s);
    ImageFilters::setSharedOverride(nullptr);
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    // The text is black; the cover and the background are far lighter.
    EXPECT_GT(darkest, 100);
    const auto lines = logger.entries("Blur effects unavailable; regions drawn as opaque covers");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines.front().context->value("reason").contains("libopencv_imgproc"));
}
