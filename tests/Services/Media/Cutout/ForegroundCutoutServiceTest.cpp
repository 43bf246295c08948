/*
 * Checks how a foreground cutout is made from a segmenter's mask and how a crop around the subject
 * is suggested. The static helpers are tested first, on painted images: finding the alpha bounds,
 * padding them and choosing a decision. The later tests run the whole service with a fake
 * segmenter that returns a chosen mask or error, so pixels and rectangles can be compared with
 * known numbers. RecordingLogger is not passed to the service, so it is created before the call
 * whose entries it is to hold.
 */
#include "Services/Media/Cutout/ForegroundCutoutService.h"

#include "support/FakeForegroundSegmenter.h"
#include "support/LogMatching.h"
#include "support/RecordingLogger.h"

#include <QCoroTask>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using D = ForegroundAutoCropDecision;

// A transparent image with the rectangle painted at the given alpha.
QImage withSubject(QSize size, QRect subject, int alpha = 255) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!subject.isEmpty()) {
        QPainter painter(&image);
        // Source mode stores the alpha as given instead of blending, so limits such as 8 against 9
        // are tested exactly.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(subject, QColor(200, 40, 40, alpha));
    }
    return image;
}

// One row of the table; rect has a value just when the decision is suggested.
struct DecisionCase {
    const char* name;
    QSize size;
    QRect subject;
    int alpha;
    D decision;
    std::optional<QRect> rect;
};

} // namespace

// Where a crop is suggested, the bounds grow by about 1% of the image's shorter side, at most 16:
// 1000 gives 10, 200 gives 2, 2000 gives 20 and so 16. A subject from column 3 would then start at
// -7; it is clipped to 0 and ends at 403 + 10, hence the width of 413.
TEST(ForegroundCutoutServiceTest, AutoCropDecisionTable) {
    // A subject needs three clear pixels at the border: starting at column 2, or ending at row 997
    // of 1000, counts as touching. The subject of 994 pixels passes that check, but its padded
    // bounds fill the image and a crop would remove nothing. That holds for the fully opaque image
    // too, yet it is reported as touching, so the edge check comes first.
    const DecisionCase cases[] = {
        {"centred subject", {1000, 1000}, {300, 300, 400, 400}, 255, D::suggested, QRect(290, 290, 420, 420)},
        {"padding clipped to the image", {1000, 1000}, {3, 3, 994, 994}, 255, D::skippedNotMeaningful, {}},
        {"starts at column 2", {1000, 1000}, {2, 300, 400, 400}, 255, D::skippedTouchesEdge, {}},
        {"starts at column 3", {1000, 1000}, {3, 300, 400, 400}, 255, D::suggested, QRect(0, 290, 413, 420)},
        {"ends at the bottom inset", {1000, 1000}, {300, 300, 400, 698}, 255, D::skippedTouchesEdge, {}},
        {"23 pixels wide", {1000, 1000}, {300, 300, 23, 400}, 255, D::skippedSubjectTooSmall, {}},
        {"area ratio 0.0025", {1000, 1000}, {300, 300, 50, 50}, 255, D::skippedSubjectTooSmall, {}},
        {"fully transparent", {200, 200}, {}, 0, D::skippedNoOpaquePixels, {}},
        {"alpha never above 8", {200, 200}, {50, 50, 100, 100}, 8, D::skippedNoOpaquePixels, {}},
        {"alpha 9 counts", {200, 200}, {50, 50, 100, 100}, 9, D::suggested, QRect(48, 48, 104, 104)},
        {"small image: margin 2",
         {300, 200},
         {100, 50, 100, 100},
         255,
         D::suggested,
         QRect(98, 48, 104, 104)},
        {"large image: margin 20 limited to 16",
         {3000, 2000},
         {1000, 500, 1000, 1000},
         255,
         D::suggested,
         QRect(984, 484, 1032, 1032)},
        {"opaque everywhere", {100, 100}, {0, 0, 100, 100}, 255, D::skippedTouchesEdge, {}},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto suggestion =
            ForegroundCutoutService::evaluateAutoCropSuggestion(withSubject(c.size, c.subject, c.alpha), {});
        EXPECT_EQ(suggestion.decision, c.decision);
        EXPECT_EQ(suggestion.rect, c.rect);
    }
}

TEST(ForegroundCutoutServiceTest, BoundsAndPadding) {
    EXPECT_EQ(ForegroundCutoutService::alphaBounds(QImage(), 8), std::nullopt);
    QImage image = withSubject({40, 30}, {});
    image.setPixelColor(5, 7, QColor(0, 0, 0, 255));
    image.setPixelColor(31, 20, QColor(0, 0, 0, 255));
    // Both end pixels count: 31 - 5 + 1 is 27 wide and 20 - 7 + 1 is 14 high.
    EXPECT_EQ(ForegroundCutoutService::alphaBounds(image, 8), QRect(5, 7, 27, 14));
    // An image without alpha is opaque everywhere.
    QImage rgb(10, 6, QImage::Format_RGB32);
    rgb.fill(Qt::black);
    EXPECT_EQ(ForegroundCutoutService::alphaBounds(rgb, 8), QRect(0, 0, 10, 6));

    const QRect bounds(10, 10, 20, 20);
    EXPECT_EQ(ForegroundCutoutService::expanded(bounds, 0, 100, 100), bounds);
    EXPECT_EQ(ForegroundCutoutService::expanded(bounds, 5, 100, 100), QRect(5, 5, 30, 30));
    // Left and top would be -5 and stop at 0. The right edge, 30 + 15, stops at the image width of
    // 35, while the bottom edge of 45 fits in 100.
    EXPECT_EQ(ForegroundCutoutService::expanded(bounds, 15, 35, 100), QRect(0, 0, 35, 45));
    // Bounds outside the image clip to nothing: the unpadded bounds stand.
    EXPECT_EQ(ForegroundCutoutService::expanded(QRect(200, 200, 5, 5), 3, 100, 100), QRect(200, 200, 5, 5));
}

TEST(ForegroundCutoutServiceTest, DecisionRawValues) {
    QStringList raws;
    // Each value must survive the trip through JSON, and the list below fixes both the spelling
    // and the order of the cases.
    for (D d : allCases<D>()) {
        raws << toRaw(d);
        EXPECT_EQ(decisionFromJson(toJson(d)), d);
    }
    EXPECT_EQ(raws, (QStringList{"suggested", "skippedNoOpaquePixels", "skippedTouchesEdge",
                                 "skippedSubjectTooSmall", "skippedNotMeaningful"}));
    // Input that is no string, or an unknown one, gives no decision instead of a default.
    EXPECT_EQ(decisionFromJson(QJsonValue(3)), std::nullopt);
    EXPECT_EQ(decisionFromJson(QJsonValue(QStringLiteral("suggest"))), std::nullopt);
}

TEST(ForegroundCutoutServiceTest, CutsOutTheSubjectAtFullSizeAndLogsTheDecision) {
    RecordingLogger logger;
    FakeForegroundSegmenter segmenter(
        [](const QImage& image) { return FakeForegroundSegmenter::rectangle(image, QRect(40, 30, 60, 50)); });
    ForegroundCutoutService service(segmenter);
    QImage input(200, 150, QImage::Format_RGB32);
    input.fill(QColor(10, 120, 250));

    const auto result = QCoro::waitFor(service.extractForegroundResult(input));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->fullCanvasImage.size(), input.size());
    EXPECT_EQ(qAlpha(result->fullCanvasImage.pixel(0, 0)), 0);
    EXPECT_EQ(result->fullCanvasImage.pixelColor(50, 40), QColor(10, 120, 250));
    EXPECT_EQ(result->autoCropDecision, D::suggested);
    // The mask's rectangle grown by 2 on each side: 40 - 2, 30 - 2, 60 + 4, 50 + 4.
    EXPECT_EQ(result->suggestedAutoCropRect, QRect(38, 28, 64, 54));
    EXPECT_EQ(result->segmenter, QStringLiteral("fake"));

    const auto started = logger.entries(QStringLiteral("Foreground cutout started"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].context->value(QStringLiteral("mode")),
              QStringLiteral("full-canvas+auto-crop-eval"));
    const auto completed = logger.entries(QStringLiteral("Foreground cutout completed"));
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].context->value(QStringLiteral("decision")), QStringLiteral("suggested"));
    EXPECT_EQ(completed[0].context->value(QStringLiteral("hasSuggestedCrop")), QStringLiteral("true"));
    EXPECT_EQ(completed[0].context->value(QStringLiteral("width")), QStringLiteral("200"));
}

TEST(ForegroundCutoutServiceTest, SoftMaskScalesPremultipliedPixels) {
    FakeForegroundSegmenter segmenter([](const QImage& image) {
        auto mask = FakeForegroundSegmenter::rectangle(image, QRect(0, 0, 4, 4));
        mask->mask.fill(128);
        return mask;
    });
    ForegroundCutoutService service(segmenter);
    QImage input(4, 4, QImage::Format_RGB32);
    input.fill(QColor(200, 100, 0));
    const auto image = service.extractForegroundSync(input, false);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
    // pixel() gives this format's stored, premultiplied value: 200 * 128 / 255 is about 100.
    // pixelColor() divides the alpha out again, and the rounding in between is why the checks
    // allow a tolerance.
    const QRgb stored = image->pixel(1, 1);
    EXPECT_EQ(qAlpha(stored), 128);
    EXPECT_NEAR(qRed(stored), 100, 1);
    const QColor straight = image->pixelColor(1, 1);
    EXPECT_NEAR(straight.red(), 200, 2);
    EXPECT_NEAR(straight.green(), 100, 2);
    // The subject reaches all four edges, so asking for a crop still gives the full canvas.
    const auto cropped = service.extractForegroundSync(input, true);
    ASSERT_TRUE(cropped.has_value());
    EXPECT_EQ(cropped->size(), QSize(4, 4));
}

TEST(ForegroundCutoutServiceTest, FailuresAreLoggedAndNamed) {
    RecordingLogger logger;
    QImage input(64, 64, QImage::Format_RGB32);
    input.fill(Qt::white);

    FakeForegroundSegmenter nothing(
        [](const QImage& image) { return FakeForegroundSegmenter::rectangle(image, {}); });
    // The temporary service lives until the end of this statement, and waitFor returns after the
    // coroutine is done, so the coroutine does not outlive it.
    auto result = QCoro::waitFor(ForegroundCutoutService(nothing).extractForegroundResult(input));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ForegroundCutoutError::noSubjectDetected());
    EXPECT_EQ(result.error().localizedDescription(),
              QStringLiteral("No foreground subject was detected in the selected area."));

    FakeForegroundSegmenter broken([](const QImage&) -> FakeForegroundSegmenter::Result {
        return std::unexpected(
            ForegroundSegmenterError{ForegroundSegmenterError::Code::failed, "out of memory"});
    });
    result = QCoro::waitFor(ForegroundCutoutService(broken).extractForegroundResult(input));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().localizedDescription(),
              QStringLiteral("Background cutout failed: out of memory"));

    // The mask is made for an 8x8 image and does not match the 64x64 input, which is reported as a
    // conversion failure.
    FakeForegroundSegmenter wrongSize([](const QImage&) {
        return FakeForegroundSegmenter::rectangle(QImage(8, 8, QImage::Format_RGB32), QRect(1, 1, 2, 2));
    });
    result = QCoro::waitFor(ForegroundCutoutService(wrongSize).extractForegroundResult(input));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ForegroundCutoutError::imageConversionFailed());

    // The flag is set before the call, and the segmenter is the one that fails: the result must be
    // the cancellation, not that failure.
    auto cancel = std::make_shared<std::atomic_bool>(true);
    result = QCoro::waitFor(ForegroundCutoutService(broken).extractForegroundResult(input, {}, cancel));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ForegroundCutoutError::Kind::cancelled);

    // All four runs are logged as failed, the cancelled one included.
    EXPECT_EQ(countEntriesStartingWith(logger, QStringLiteral("Foreground cutout failed")), 4u);
    EXPECT_FALSE(logger.contains(QStringLiteral("Foreground cutout completed")));
}
