#include "Features/Annotate/Models/AnnotateCanvasPreset.h"
#include "Features/Annotate/Models/AnnotateQuorDrawSettings.h"
#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Features/Annotate/Models/AnnotateToolSurface.h"
#include "Features/Annotate/Models/CropAspectRatio.h"
#include "Features/Annotate/Models/MockupPreset.h"
#include "Platform/Foundation/UserDefaults.h"

#include "support/EnglishTexts.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(CropAspectRatio, RatiosAndParsing) {
    EXPECT_EQ(effectiveRatio(CropAspectRatio::free, true), 0);
    EXPECT_EQ(effectiveRatio(CropAspectRatio::square, true), 1);
    EXPECT_EQ(effectiveRatio(CropAspectRatio::ratio16x9, true), 0.5625);
    EXPECT_EQ(ratio(CropAspectRatio::ratio21x9), 21.0 / 9.0);
    EXPECT_EQ(fromRaw<CropAspectRatio>(u"21:9"), CropAspectRatio::ratio21x9);
    EXPECT_EQ(fromRaw<CropAspectRatio>(u"free"), std::nullopt);
    EXPECT_EQ(allCases<CropAspectRatio>().size(), 6u);
}

TEST(BackgroundStyle, StoredFormRoundTripsAndFallsBackToNone) {
    const BackgroundStyle gradient = BackgroundStyle::Gradient{GradientPreset::cyanBlue};
    EXPECT_EQ(CodableBackgroundStyle::from(gradient)->toBackgroundStyle(), gradient);
    const BackgroundStyle preset = BackgroundStyle::Wallpaper{QUrl(QStringLiteral("preset://sunsetGlow"))};
    EXPECT_EQ(preset.wallpaperPreset(), WallpaperPreset::sunsetGlow);
    EXPECT_FALSE(
        BackgroundStyle(BackgroundStyle::Wallpaper{QUrl(QStringLiteral("preset://dawn"))}).wallpaperPreset());
    EXPECT_FALSE(BackgroundStyle(BackgroundStyle::Gradient{GradientPreset::cyanBlue})
                     .supportsBlurredBackgroundEffect());

    // A red above 1 in an extended-range colour is stored as 1.
    const auto bright =
        CodableBackgroundStyle::from(BackgroundStyle::SolidColor{QColor::fromRgbF(1.2f, 0.5f, 0.0f)});
    ASSERT_TRUE(bright && bright->solidColorRGBA);
    EXPECT_EQ(bright->solidColorRGBA->red, 1.0);
    EXPECT_FALSE(CodableBackgroundStyle::from(BackgroundStyle::SolidColor{QColor()}));

    const auto read = [](const char* json) { return CodableBackgroundStyle::fromJson(parse(json)); };
    EXPECT_TRUE(read(R"({"kind":"gradient"})")->toBackgroundStyle().isNone());
    EXPECT_TRUE(read(R"({"kind":"wallpaper","urlString":""})")->toBackgroundStyle().isNone());
    EXPECT_TRUE(read(R"({"kind":"solidColor"})")->toBackgroundStyle().isNone());
    EXPECT_FALSE(read(R"({"kind":"image"})"));
    EXPECT_FALSE(read(R"({"kind":"wallpaper","urlString":5})"));
    EXPECT_EQ(read(R"({"kind":"blurred","urlString":"file:///tmp/a.png"})")->toBackgroundStyle(),
              BackgroundStyle(BackgroundStyle::Blurred{QUrl(QStringLiteral("file:///tmp/a.png"))}));
}

TEST(AnnotateCanvasPreset, PayloadDecodingDefaultsAndTolerantComparison) {
    const auto payload = [](const char* extra) {
        const QByteArray json =
            QByteArray(R"({"backgroundStyle":{"kind":"blurred","urlString":"file:///w.png"},"padding":10,)"
                       R"("shadowIntensity":0.3,"cornerRadius":4)") +
            extra + "}";
        return AnnotateCanvasPresetPayload::fromJson(QJsonDocument::fromJson(json).object());
    };
    const auto blurred = payload("");
    ASSERT_TRUE(blurred);
    EXPECT_TRUE(blurred->isBlurredBackgroundEnabled);
    const auto odd = payload(
        R"(,"blurredBackgroundEffect":"glass","aspectRatio":"2:1","aspectRatioOrientation":"portrait")");
    EXPECT_EQ(odd->blurredBackgroundEffect, BlurredBackgroundEffect::soft);
    EXPECT_EQ(odd->aspectRatio, AspectRatioOption::automatic);
    EXPECT_EQ(odd->aspectRatioOrientation, AspectRatioOrientation::horizontal);
    EXPECT_FALSE(payload(R"(,"padding":null)"));
    const auto wallpaper = AnnotateCanvasPresetPayload::fromJson(parse(
        R"({"backgroundStyle":{"kind":"wallpaper","urlString":"file:///w.png"},"padding":0,"shadowIntensity":0,"cornerRadius":0})"));
    EXPECT_FALSE(wallpaper->isBlurredBackgroundEnabled);

    AnnotateCanvasPresetPayload a = *blurred, b = *blurred;
    b.padding += 0.00005;
    EXPECT_TRUE(a.approximatelyEquals(b, 0.0001));
    EXPECT_FALSE(a == b);
    b = a;
    b.blurredBackgroundEffect = BlurredBackgroundEffect::dim;
    EXPECT_FALSE(a.approximatelyEquals(b, 0.0001));
    a.isBlurredBackgroundEnabled = b.isBlurredBackgroundEnabled = false;
    EXPECT_TRUE(a.approximatelyEquals(b, 0.0001));
    b.padding = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(a.approximatelyEquals(b, 0.0001));
}

TEST(AnnotateCanvasPreset, ListRoundTripsAndOneBadPresetSpoilsIt) {
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(978307200000 + 1500, Qt::UTC);
    const AnnotateCanvasPreset preset{QUuid::createUuid(), QStringLiteral("Mine"),
                                      AnnotateCanvasPresetPayload{}, created, created.addSecs(10)};
    const QJsonArray list = AnnotateCanvasPreset::listToJson({preset});
    EXPECT_EQ(list[0].toObject().value(QStringLiteral("createdAt")).toDouble(), 1.5);
    EXPECT_EQ(list[0].toObject().value(QStringLiteral("id")).toString(), JsonCoding::uuidText(preset.id));
    const auto back = AnnotateCanvasPreset::listFromJson(list);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->front(), preset);

    QJsonArray spoiled = list;
    QJsonObject bad = list[0].toObject();
    bad.insert(
        QStringLiteral("payload"),
        parse(R"({"backgroundStyle":{"kind":"image"},"padding":0,"shadowIntensity":0,"cornerRadius":0})"));
    spoiled.append(bad);
    EXPECT_FALSE(AnnotateCanvasPreset::listFromJson(spoiled));
}

TEST(AnnotateQuorDrawSettings, LoadingIsTolerantFieldByField) {
    const auto load = [](const char* json) { return AnnotateQuorDrawSettings::decode(QByteArray(json)); };
    EXPECT_EQ(load(R"({"fontSize":100})")->fontSize, 72);
    EXPECT_EQ(load(R"({"fontSize":8})")->fontSize, 12);
    EXPECT_EQ(load(R"({"mosaicEffect":"hexagonal"})")->mosaicEffect, BlurType::pixelated);
    EXPECT_EQ(load(R"({"mosaicEffect":"gaussian"})")->mosaicEffect, BlurType::gaussian);
    const auto colour = load(R"({"color":"purple","thickness":"large"})");
    EXPECT_EQ(colour->color, AnnotateQuorColor::red);
    EXPECT_EQ(colour->thickness, AnnotateQuorThickness::large);
    EXPECT_EQ(load(R"({"mosaicIntensity":0,"highlightOpacity":1})")->mosaicIntensity, 1);
    EXPECT_EQ(load(R"({"highlightOpacity":1})")->highlightOpacity, 0.65);
    EXPECT_EQ(load(R"({"other":1,"fontSize":"big"})"), AnnotateQuorDrawSettings{});
    EXPECT_FALSE(load("not json"));
    EXPECT_FALSE(load("[]"));

    // Twenty user-perceived characters: the family emoji of several code points counts once.
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString text = family + QStringLiteral("abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(AnnotateQuorDrawSettings::limitedWatermarkText(text),
              family + QStringLiteral("abcdefghijklmnopqrs"));

    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    EXPECT_EQ(AnnotateQuorDrawSettings::load(defaults), AnnotateQuorDrawSettings{});
    AnnotateQuorDrawSettings changed;
    changed.color = AnnotateQuorColor::grey;
    changed.watermarkText = QStringLiteral("Mine");
    changed.save(defaults);
    EXPECT_EQ(AnnotateQuorDrawSettings::load(defaults), changed);
    defaults.set(AnnotateQuorDrawSettings::defaultsKey, QByteArray("{broken"));
    EXPECT_EQ(AnnotateQuorDrawSettings::load(defaults), AnnotateQuorDrawSettings{});
}

TEST(AnnotateQuorDrawSettings, NearestStepsAndPaletteMatching) {
    EXPECT_EQ(nearestThickness(4), AnnotateQuorThickness::small);
    EXPECT_EQ(nearestThickness(6.5), AnnotateQuorThickness::medium);
    EXPECT_EQ(nearestTagSize(16), AnnotateQuorThickness::small);
    EXPECT_EQ(nearestTagSize(100), AnnotateQuorThickness::large);
    EXPECT_EQ(matchingQuorColor(QColor(250, 79, 74)), AnnotateQuorColor::red);
    EXPECT_EQ(matchingQuorColor(QColor(251, 80, 75)), std::nullopt);
    QColor halfRed(245, 74, 69);
    halfRed.setAlphaF(0.5f);
    EXPECT_EQ(matchingQuorColor(halfRed), std::nullopt);
}

TEST(AnnotateQuorDrawSettings, CreationProperties) {
    AnnotationProperties base;
    base.strokeColor = Qt::black;
    base.calloutTailTarget = QPointF(3, 3);
    AnnotateQuorDrawSettings s;
    s.textStyle = AnnotateQuorTextStyle::fill;
    s.color = AnnotateQuorColor::yellow;
    const AnnotationProperties label = s.creationProperties(AnnotationToolType::text, base);
    EXPECT_EQ(label.textPresentation, TextPresentation::label);
    EXPECT_EQ(label.fillColor, QColor(255, 198, 10));
    EXPECT_EQ(label.strokeColor, QColor(31, 35, 41));
    EXPECT_FALSE(label.calloutTailTarget);
    s.color = AnnotateQuorColor::blue;
    EXPECT_EQ(s.creationProperties(AnnotationToolType::text, base).strokeColor, QColor(Qt::white));

    s.tagSize = AnnotateQuorThickness::large;
    s.fontSize = 40;
    const AnnotationProperties tag = s.creationProperties(AnnotationToolType::tag, base);
    EXPECT_EQ(tag.fontSize, 24);
    EXPECT_EQ(tag.calloutTailTarget, QPointF(3, 3));
    EXPECT_EQ(AnnotateQuorDrawSettings::accentColor(tag), QColor(51, 112, 255));

    const AnnotationProperties filled = s.creationProperties(AnnotationToolType::filledRectangle, base);
    EXPECT_EQ(filled.fillColor, filled.strokeColor);
    EXPECT_EQ(filled.strokeWidth, 3);
    EXPECT_EQ(s.creationProperties(AnnotationToolType::counter, base), base);
    EXPECT_FALSE(acceptsToolShortcut(AnnotateToolSurface::inlineCapture, AnnotationToolType::crop));
    EXPECT_TRUE(acceptsToolShortcut(AnnotateToolSurface::inlineCapture, AnnotationToolType::tag));
}

TEST(MockupPreset, BuiltInPresetsKeepTheirIdsWithinARun) {
    EXPECT_EQ(MockupPreset::flat().id, MockupPreset::flat().id);
    const auto& all = DefaultPresets::all();
    ASSERT_EQ(all.size(), 8);
    EXPECT_EQ(all.front(), MockupPreset::flat());
    EXPECT_EQ(all.back().name, QStringLiteral("Dramatic"));
    EXPECT_EQ(MockupPreset::leftTilt().rotationY, -MockupPreset::rightTilt().rotationY);
    const auto back = MockupPreset::fromJson(MockupPreset::heroShot().toJson());
    EXPECT_EQ(*back, MockupPreset::heroShot());
    QJsonObject partial = MockupPreset::flat().toJson();
    partial.remove(QStringLiteral("perspective"));
    EXPECT_FALSE(MockupPreset::fromJson(partial));
}

TEST(AnnotateRenderSnapshot, MockupShadowAndSharedImages) {
    EXPECT_NEAR(AnnotateRenderSnapshot::mockupShadowOffsetXFor(-20), -16, 1e-12);
    EXPECT_NEAR(AnnotateRenderSnapshot::mockupShadowOffsetYFor(10), 13, 1e-12);
    EXPECT_NEAR(AnnotateRenderSnapshot::mockupShadowRadiusFor(0.1, 0.5), 20, 1e-12);
    // A copied snapshot shares its images and its annotation list until one of them is edited.
    AnnotateRenderSnapshot snapshot;
    snapshot.sourceImage = std::make_shared<const QImage>(4, 4, QImage::Format_ARGB32_Premultiplied);
    snapshot.annotations.append(AnnotationItem{QUuid::createUuid(), AnnotationType::Oval{}, {}, {}});
    AnnotateRenderSnapshot copy = snapshot;
    EXPECT_EQ(copy.sourceImage.get(), snapshot.sourceImage.get());
    snapshot.annotations[0].bounds = QRectF(1, 1, 1, 1);
    EXPECT_TRUE(copy.annotations[0].bounds.isNull());
}
