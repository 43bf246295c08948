/*
 * Tests the conversion between a live annotation session and its JSON manifest. Writing goes from
 * session data through PersistedAnnotationSession to a JSON object, and reading runs the same way
 * back, with image bytes handed to sessionData separately because the manifest holds file names.
 * Two kinds of trouble are told apart: an item that lacks needed data is left out while the rest
 * survives, whereas an unknown kind or a malformed field of the manifest makes the conversion fail
 * as a whole. One sample session and one JSON fixture on disk supply most of the input.
 */
#include "Services/Annotation/PersistedAnnotationSession.h"

#include "support/RecordingLogger.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>

#include <functional>
#include <limits>

namespace {

// ZR_SOURCE_DIR has to point at the source tree, or the fixture does not open. The check is an
// EXPECT because ASSERT needs a function that returns void; after a failure the caller gets an
// empty object.
QJsonObject fixture() {
    QFile file(qEnvironmentVariable("ZR_SOURCE_DIR") +
               QStringLiteral("/tests/fixtures/annotate/manifest.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

AnnotationItem sessionItem(AnnotationType type, QRectF bounds = {0, 0, 10, 10}) {
    AnnotationProperties p;
    p.strokeColor = QColor::fromRgbF(0.25f, 0.5f, 0.75f);
    return {QUuid::createUuid(), std::move(type), bounds, p};
}

// Gives the fields distinctive values so that a lost one shows after the round trip. Two items are
// there for their edge cases: the curved arrow is given no control point, and the blur stroke at
// index 3 has no points.
AnnotationSessionData sampleSession() {
    AnnotationSessionData s;
    s.originalImageData = "png";
    s.annotations = {
        sessionItem(AnnotationType::Rectangle{}),
        sessionItem(AnnotationType::Arrow{ArrowGeometry({0, 0}, {100, 0}, ArrowStyle::curvedLeft)}),
        sessionItem(AnnotationType::Path{{{1, 2}, {3, 4}}}),
        sessionItem(AnnotationType::BlurStroke{BlurType::washi, {}}),
        sessionItem(AnnotationType::Counter{7}),
        sessionItem(AnnotationType::Text{QStringLiteral("Hello")})};
    s.annotations[5].properties.textPresentation = TextPresentation::callout;
    s.annotations[5].properties.calloutTailTarget = QPointF(5, -20);
    s.annotations[5].properties.lineStyle = LineDashStyle::dotted;
    s.canvasEffects.backgroundStyle = BackgroundStyle::Wallpaper{QUrl(QStringLiteral("preset://sunsetGlow"))};
    s.canvasEffects.padding = 32;
    s.canvasEffects.imageAlignment = ImageAlignment::bottomRight;
    s.canvasEffects.aspectRatio = AspectRatioOption::ratio16x9;
    s.canvasEffects.aspectRatioOrientation = AspectRatioOrientation::vertical;
    s.selectedCanvasPresetId = QUuid::createUuid();
    s.cropRect = QRectF(1, 2, 3, 4);
    s.cutoutImageData = QByteArray("cut");
    const QUuid asset = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    s.embeddedImageAssetsData.insert(asset, "asset");
    s.combineSession = CombineSessionSnapshot{
        CombineImagesMode::freeCanvas, CombineImagesDirection::vertical, 12, {{asset, QRectF(0, 0, 50, 60)}}};
    s.sourceLogicalSize = QSizeF(800, 600);
    return s;
}

// Dates, path, hash and signature are fixed, so the manifest varies with the session alone. The
// dates are in UTC and whole seconds, which lets the round trip compare the exact text.
PersistedAnnotationSession manifestOf(const AnnotationSessionData& s) {
    const QDateTime created = QDateTime::fromString(QStringLiteral("2025-05-01T10:00:00Z"), Qt::ISODate);
    return PersistedAnnotationSession::from(s, QStringLiteral("/tmp/a.png"), QStringLiteral("hash"),
                                            PersistedFileSignature{10, 20, QStringLiteral("png")}, created,
                                            created.addSecs(60));
}

} // namespace

TEST(PersistedAnnotationSession, RoundTripThroughJson) {
    const AnnotationSessionData live = sampleSession();
    const auto json = manifestOf(live).toJson();
    ASSERT_TRUE(json);
    // Written as the store writes it, with sorted keys, and read back.
    const QByteArray text = QJsonDocument(*json).toJson(QJsonDocument::Compact);
    // Decoding starts from the text, not from the object in memory, so that anything lost in
    // writing JSON would show.
    const auto decoded = PersistedAnnotationSession::fromJson(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(decoded) << decoded.error().description().toStdString();
    EXPECT_EQ(decoded->createdAt, QDateTime::fromString(QStringLiteral("2025-05-01T10:00:00Z"), Qt::ISODate));
    EXPECT_TRUE(text.contains("\"createdAt\":\"2025-05-01T10:00:00Z\""));
    // UUIDs are written in upper case without braces, although the sample spelled this one in
    // lower case; the asset's file name is the same text plus .bin.
    EXPECT_TRUE(text.contains(
        "\"6F9619FF-8B86-D011-B42D-00C04FC964FF\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF.bin\""));
    EXPECT_TRUE(text.contains("\"cutoutFileName\":\"cutout.png\""));
    EXPECT_TRUE(text.contains("\"urlString\":\"preset://sunsetGlow\""));

    const AnnotationSessionData back =
        decoded->sessionData(live.originalImageData, live.cutoutImageData, live.embeddedImageAssetsData);
    // The blur stroke without points is gone; the others keep their order and values.
    ASSERT_EQ(back.annotations.size(), 5);
    // These are the indices in the live session that survive. Index 3 is skipped, so restored item
    // 3 is compared with live item 4, the counter.
    const QList<qsizetype> kept{0, 1, 2, 4, 5};
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const AnnotationItem& original = live.annotations[kept[i]];
        EXPECT_EQ(back.annotations[i].id, original.id);
        EXPECT_EQ(back.annotations[i].type, original.type) << i;
        EXPECT_EQ(back.annotations[i].properties, original.properties) << i;
    }
    // The curved arrow now holds its default bend explicitly.
    const auto* arrow = back.annotations[1].type.as<AnnotationType::Arrow>();
    ASSERT_TRUE(arrow->geometry.controlPoint());
    // The chord is 100 long, so the default control point lies 22 from its middle, (50, 0).
    EXPECT_EQ(*arrow->geometry.controlPoint(), QPointF(50, 22));
    EXPECT_EQ(back.canvasEffects, live.canvasEffects);
    EXPECT_EQ(back.selectedCanvasPresetId, live.selectedCanvasPresetId);
    EXPECT_EQ(back.cropRect, live.cropRect);
    EXPECT_EQ(back.combineSession, live.combineSession);
    EXPECT_EQ(back.sourceLogicalSize, live.sourceLogicalSize);
}

TEST(PersistedAnnotationSession, HandWrittenManifestDecodesWithItsFallbacks) {
    const auto decoded = PersistedAnnotationSession::fromJson(fixture());
    ASSERT_TRUE(decoded) << decoded.error().description().toStdString();
    EXPECT_FALSE(decoded->selectedCanvasPresetId); // null reads as absent
    EXPECT_FALSE(decoded->cutoutFileName);
    // This number does not fit in 32 bits, but it is below 2^53, so a JSON number held as a double
    // keeps it exactly.
    EXPECT_EQ(decoded->sourceSignature.modifiedAtMilliseconds, 1733000000123);
    const AnnotationSessionData s = decoded->sessionData("img", std::nullopt, {});

    // The line without its end is left out; the items around it keep their order.
    ASSERT_EQ(s.annotations.size(), 3);
    EXPECT_EQ(s.annotations[0].type.kind(), AnnotationType::Kind::rectangle);
    EXPECT_EQ(s.annotations[0].properties.lineStyle, LineDashStyle::dashed);
    EXPECT_EQ(s.annotations[0].properties.spotlightOpacity, 0.5);
    const auto& arrow = s.annotations[1].type.as<AnnotationType::Arrow>()->geometry;
    // Inside an item, words such as "elbow" and "Tiled" get a substitute value and the item stays.
    // An unknown look in the canvas effects is treated differently: it rejects the manifest, as
    // WholeManifestFailures shows.
    EXPECT_EQ(arrow.style(), ArrowStyle::curvedRight); // "elbow"
    EXPECT_EQ(arrow.arrowType(), ArrowType::outlined);
    EXPECT_EQ(arrow.startHead(), ArrowEndpointStyle::none);
    EXPECT_EQ(arrow.endHead(), ArrowEndpointStyle::arrow);
    EXPECT_EQ(s.annotations[1].properties.watermarkStyle, WatermarkStyle::single); // "Tiled"
    EXPECT_EQ(s.annotations[1].properties.textPresentation, TextPresentation::plain);
    EXPECT_EQ(s.annotations[2].type.as<AnnotationType::Counter>()->value, 1);
    EXPECT_EQ(s.annotations[2].properties.spotlightOpacity, 0.7);

    EXPECT_EQ(s.canvasEffects.backgroundStyle,
              BackgroundStyle(BackgroundStyle::Gradient{GradientPreset::cyanBlue}));
    EXPECT_EQ(s.canvasEffects.blurredBackgroundEffect, BlurredBackgroundEffect::frosted);
    EXPECT_EQ(s.canvasEffects.imageAlignment, ImageAlignment::center);
    EXPECT_EQ(s.canvasEffects.aspectRatio, AspectRatioOption::automatic);
    EXPECT_EQ(s.canvasEffects.aspectRatioOrientation, AspectRatioOrientation::horizontal);

    ASSERT_TRUE(s.combineSession);
    EXPECT_EQ(s.combineSession->mode, CombineImagesMode::autoStitch);
    EXPECT_EQ(s.combineSession->direction, CombineImagesDirection::smart);
    EXPECT_EQ(s.combineSession->gap, -4);
    EXPECT_EQ(s.combineSession->freeBoundsByAnnotationID.keys(),
              QList<QUuid>{QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"))});
}

// Each case applies its edit to a fresh fixture and says whether the manifest still decodes.
// Together they show that an optional field may be missing, but that a value of the wrong shape is
// not taken as missing.
TEST(PersistedAnnotationSession, WholeManifestFailures) {
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> edit;
        bool decodes;
    };
    // toObject returns a copy, so the edited inner object has to be put back under its key;
    // without the last insert the manifest would not change.
    const auto setIn = [](QJsonObject& o, const QString& key, const QString& inner, const QJsonValue& v) {
        QJsonObject nested = o.value(key).toObject();
        nested.insert(inner, v);
        o.insert(key, nested);
    };
    // Replaces the whole type of the first item, so that kind is its single key. The array and the
    // object are copies as well and are stored back from the inside out.
    const auto firstItemType = [](QJsonObject& o, const QJsonValue& kind) {
        QJsonArray items = o.value(QStringLiteral("annotations")).toArray();
        QJsonObject first = items[0].toObject();
        first.insert(QStringLiteral("type"), QJsonObject{{QStringLiteral("kind"), kind}});
        items[0] = first;
        o.insert(QStringLiteral("annotations"), items);
    };
    const Case cases[] = {
        {"capitalised kind", [&](QJsonObject& o) { firstItemType(o, QStringLiteral("Rectangle")); }, false},
        {"unknown look",
         [&](QJsonObject& o) {
             setIn(o, QStringLiteral("canvasEffects"), QStringLiteral("blurredBackgroundEffect"),
                   QStringLiteral("glass"));
         },
         false},
        {"unknown background kind",
         [&](QJsonObject& o) {
             setIn(o, QStringLiteral("canvasEffects"), QStringLiteral("backgroundStyle"),
                   QJsonObject{{QStringLiteral("kind"), QStringLiteral("image")}});
         },
         false},
        {"no asset map", [](QJsonObject& o) { o.remove(QStringLiteral("embeddedAssetFileNames")); }, false},
        {"null asset map",
         [](QJsonObject& o) { o.insert(QStringLiteral("embeddedAssetFileNames"), QJsonValue()); }, false},
        {"empty asset map",
         [](QJsonObject& o) { o.insert(QStringLiteral("embeddedAssetFileNames"), QJsonObject()); }, true},
        {"flat rectangle",
         [](QJsonObject& o) {
             o.insert(QStringLiteral("cropRect"), QJsonArray{1, 2, 3, 4});
         },
         false},
        {"bad preset id",
         [](QJsonObject& o) { o.insert(QStringLiteral("selectedCanvasPresetId"), QStringLiteral("abc")); },
         false},
        {"date with fraction",
         [](QJsonObject& o) {
             // Half a second is enough to refuse the date; whole seconds with a Z are what the
             // round trip writes.
             o.insert(QStringLiteral("createdAt"), QStringLiteral("2025-01-02T03:04:05.5Z"));
         },
         false},
        {"fractional schema version", [](QJsonObject& o) { o.insert(QStringLiteral("schemaVersion"), 1.5); },
         false},
        {"optional keys missing",
         [](QJsonObject& o) {
             // Removing all six together still decodes, in contrast to embeddedAssetFileNames,
             // which must be an object, even if an empty one.
             for (const char* key : {"combineSession", "sourceLogicalSize", "cutoutFileName",
                                     "selectedCanvasPresetId", "cropRect", "cutoutAutoAppliedCropRect"})
                 o.remove(QLatin1StringView(key));
         },
         true},
    };
    for (const Case& c : cases) {
        QJsonObject manifest = fixture();
        c.edit(manifest);
        EXPECT_EQ(PersistedAnnotationSession::fromJson(manifest).has_value(), c.decodes) << c.name;
    }
}

TEST(PersistedAnnotationSession, WritesOnlyThePayloadOfEachKind) {
    const auto rectangle = PersistedAnnotationType::from(AnnotationType::Rectangle{}).toJson();
    EXPECT_EQ(rectangle.keys(), QStringList{QStringLiteral("kind")});
    const auto counter = PersistedAnnotationType::from(AnnotationType::Counter{3}).toJson();
    EXPECT_EQ(counter.keys(), (QStringList{QStringLiteral("counterValue"), QStringLiteral("kind")}));

    AnnotationSessionData empty;
    const auto json = manifestOf(empty).toJson();
    ASSERT_TRUE(json);
    // An empty asset map is still written, because a manifest without one would not decode.
    EXPECT_TRUE(json->value(QStringLiteral("embeddedAssetFileNames")).toObject().isEmpty());
    EXPECT_FALSE(json->contains(QStringLiteral("cutoutFileName")));
    EXPECT_FALSE(json->contains(QStringLiteral("combineSession")));

    // Cut-out bytes name the file even when the cut-out is not applied.
    empty.cutoutImageData = QByteArray("x");
    EXPECT_EQ(manifestOf(empty).cutoutFileName, QStringLiteral("cutout.png"));
}

TEST(PersistedAnnotationSession, KindConversionsRoundTripWithTheirReadingFallbacks) {
    using T = AnnotationType;
    // The list mixes kinds with and without a payload. The blur stroke has one point because one
    // without any would not come back.
    const QList<AnnotationType> types{T::Path{{{1, 1}}},
                                      T::Line{{0, 0}, {3, 4}},
                                      T::Text{QStringLiteral("a")},
                                      T::Highlight{{}},
                                      T::HighlightShapeFill{HighlightShape::roundedRectangle},
                                      T::Blur{BlurType::halftone},
                                      T::BlurStroke{BlurType::tape, {{2, 2}}},
                                      T::Counter{-5},
                                      T::Watermark{QStringLiteral("w")},
                                      T::EmbeddedImage{QUuid::createUuid()},
                                      T::FilledRectangle{},
                                      T::Oval{},
                                      T::Spotlight{}};
    for (const AnnotationType& type : types) {
        const auto back = PersistedAnnotationType::fromJson(PersistedAnnotationType::from(type).toJson());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->annotationType(), type) << toRaw(type.kind()).toStdString();
    }
    // annotationType is empty when the payload lacks something that has no substitute. The result
    // of fromJson is dereferenced directly, so the objects passed in must have a known kind.
    const auto read = [](const QJsonObject& o) {
        return PersistedAnnotationType::fromJson(o)->annotationType();
    };
    const auto k = [](const char* kind) {
        return QJsonObject{{QStringLiteral("kind"), QLatin1StringView(kind)}};
    };
    // Missing or unknown details that have a substitute are filled in: no blur type gives
    // pixelated, the shape "circle" gives rectangle, and no watermark text gives the default
    // Watermark.
    EXPECT_EQ(read(k("blur")), AnnotationType(T::Blur{BlurType::pixelated}));
    QJsonObject circle = k("highlightShape");
    circle.insert(QStringLiteral("highlightShape"), QStringLiteral("circle"));
    EXPECT_EQ(read(circle), AnnotationType(T::HighlightShapeFill{HighlightShape::rectangle}));
    EXPECT_EQ(read(k("watermark")), AnnotationType(T::Watermark{}));
    // An image UUID or the ends of an arrow cannot be made up, so these two yield no annotation
    // type at all.
    EXPECT_FALSE(read(k("embeddedImage")));
    EXPECT_FALSE(read(k("arrow")));
    QJsonObject emptyStroke = k("blurStroke");
    emptyStroke.insert(QStringLiteral("points"), QJsonArray());
    EXPECT_FALSE(read(emptyStroke));
}

TEST(PersistedAnnotationSession, NonFiniteNumbersDropTheItemOrFailLoudly) {
    RecordingLogger logger;
    AnnotationSessionData s = sampleSession();
    // JSON has no NaN, so this item is dropped during writing: 6 items become 5. The blur stroke
    // without points is among those 5, as it is left out on reading.
    s.annotations[0].bounds = QRectF(std::numeric_limits<double>::quiet_NaN(), 0, 1, 1);
    const auto json = manifestOf(s).toJson();
    ASSERT_TRUE(json);
    EXPECT_EQ(json->value(QStringLiteral("annotations")).toArray().size(), s.annotations.size() - 1);
    EXPECT_TRUE(logger.contains(QStringLiteral("Annotation left out of the session")));

    // The padding belongs to no item that could be dropped, so the whole encoding fails and the
    // error names the field by its path.
    s.canvasEffects.padding = std::numeric_limits<double>::infinity();
    const auto failed = manifestOf(s).toJson();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().path, QStringLiteral("canvasEffects.padding"));
    EXPECT_TRUE(logger.contains(QStringLiteral("Annotation session encoding failed")));
}
