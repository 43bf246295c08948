#include "Features/Annotate/Services/AnnotateSensitiveRedactionService.h"
#include "support/FakeTextRecognizer.h"

#include <gtest/gtest.h>

namespace {

using K = AnnotateSensitiveDataKind;
using S = AnnotateSensitiveRedactionService;
const QSizeF imageSize(1000, 600);

// The normalised recognition box (y up) of a rectangle in image space (y down).
QRectF visionBox(const QRectF& r) {
    return {r.x() / imageSize.width(), 1 - r.bottom() / imageSize.height(), r.width() / imageSize.width(),
            r.height() / imageSize.height()};
}

RecognizedTextObservation located(const QString& text, const QRectF& rect, float confidence = 0.9f) {
    return FakeTextRecognizer::locatedLine(text, confidence, visionBox(rect));
}

RecognizedTextObservation unlocated(const QString& text, const QRectF& rect, float confidence = 0.9f) {
    return FakeTextRecognizer::line(text, confidence, visionBox(rect));
}

AnnotateSensitiveOCRLine ocrLine(const QString& text, const QRectF& bounds, float confidence = 0.9f) {
    return {text, bounds, confidence};
}

} // namespace

TEST(AnnotateSensitiveRedaction, BoxConversionMarginsAndClipping) {
    EXPECT_EQ(S::imageRect(QRectF(0.1, 0.5, 0.2, 0.1), imageSize), QRectF(100, 240, 200, 60));
    // creditCard: max(8, min(0.06 × w, 18)) across, max(8, min(0.85 × h, 18)) up and down.
    EXPECT_EQ(S::paddedClampedRect({100, 100, 400, 20}, K::creditCard, imageSize), QRectF(82, 83, 436, 54));
    EXPECT_EQ(S::paddedClampedRect({100, 100, 50, 5}, K::creditCard, imageSize), QRectF(92, 92, 66, 21));
    // Other kinds: max(4, min(0.18 × max(w, h), 12)) on every side.
    EXPECT_EQ(S::paddedClampedRect({100, 100, 50, 10}, K::email, imageSize), QRectF(91, 91, 68, 28));
    EXPECT_EQ(S::paddedClampedRect({100, 100, 10, 10}, K::email, imageSize), QRectF(96, 96, 18, 18));
    // Never past an edge.
    EXPECT_EQ(S::paddedClampedRect({0, 590, 100, 10}, K::email, imageSize), QRectF(0, 578, 112, 22));
    EXPECT_EQ(S::clampedRect({-10, -10, 5, 5}, imageSize), QRectF());
}

TEST(AnnotateSensitiveRedaction, MatchCoveringMostOfItsLineTakesTheLine) {
    EXPECT_TRUE(S::matchCoversMostLine(4, 6, QStringLiteral("pwd=abcdef")));  // 6 of 10
    EXPECT_FALSE(S::matchCoversMostLine(4, 5, QStringLiteral("pwd=abcdef"))); // 5 of 10
    EXPECT_FALSE(S::matchCoversMostLine(20, 5, QStringLiteral("pwd=abcdef")));
    EXPECT_TRUE(S::matchCoversMostLine(0, 1, QString()));

    const QRectF lineRect(100, 100, 300, 20);
    // 12 of 19 characters: the whole line, widened.
    const auto most = S::extractRegions({unlocated("secret=abcdefghijkl", lineRect)}, imageSize, {});
    ASSERT_EQ(most.size(), 1);
    EXPECT_EQ(most[0].kind, K::credential);
    EXPECT_EQ(most[0].bounds, S::paddedClampedRect(lineRect, K::credential, imageSize));
    // A short value on a long line without a box for it is dropped; with one it keeps its own box.
    const QString longLine = QStringLiteral("the settings say password=abcdefgh for now");
    EXPECT_TRUE(S::extractRegions({unlocated(longLine, lineRect)}, imageSize, {}).isEmpty());
    const auto own = S::extractRegions({located(longLine, lineRect, 0.5f)}, imageSize, {});
    ASSERT_EQ(own.size(), 1);
    const double cell = 300.0 / longLine.size();
    const QRectF value(100 + longLine.indexOf("abcdefgh") * cell, 100, 8 * cell, 20);
    EXPECT_NEAR(own[0].bounds.left(), S::paddedClampedRect(value, K::credential, imageSize).left(), 1e-6);
    EXPECT_NEAR(own[0].bounds.width(), S::paddedClampedRect(value, K::credential, imageSize).width(), 1e-6);
    EXPECT_EQ(own[0].confidence, 0.5f); // the lower of match and line
}

TEST(AnnotateSensitiveRedaction, MergingAbsorbsNearNeighboursOnce) {
    const auto region = [](K kind, QRectF r, float c) {
        return AnnotateSensitiveRedactionRegion{kind, r, c};
    };
    struct Case {
        const char* name;
        QRectF second;
        int count;
    };
    const Case cases[] = {
        {"1 apart across", {111, 0, 10, 10}, 1},
        {"3 apart across", {113, 0, 10, 10}, 2},
        {"3 apart up and down", {100, 13, 10, 10}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto merged = S::mergeOverlappingRegions(
            {region(K::email, {100, 0, 10, 10}, 0.5f), region(K::url, c.second, 0.8f)});
        ASSERT_EQ(merged.size(), c.count);
        if (c.count == 1) {
            EXPECT_EQ(merged[0].kind, K::email);
            EXPECT_EQ(merged[0].confidence, 0.8f);
            EXPECT_EQ(merged[0].bounds, QRectF(100, 0, 10, 10).united(c.second));
        }
    }
    // One pass: the third joins the first, which then reaches the second, but they stay apart.
    const auto chain =
        S::mergeOverlappingRegions({region(K::email, {0, 0, 10, 10}, 1), region(K::email, {40, 0, 10, 10}, 1),
                                    region(K::email, {11, 0, 28, 10}, 1)});
    EXPECT_EQ(chain.size(), 2);
}

TEST(AnnotateSensitiveRedaction, CardSplitOverBoxesIsOneRegion) {
    // Four boxes of four digits on one row, plus the same number read as one line elsewhere.
    const QList<RecognizedTextObservation> observations{
        located("4111", {100, 300, 60, 20}, 0.95f), located("1111", {170, 301, 60, 20}, 0.9f),
        located("1111", {240, 300, 60, 20}, 0.99f), located("1111", {310, 299, 60, 20}, 0.99f)};
    const auto regions = S::extractRegions(observations, imageSize, {});
    ASSERT_EQ(regions.size(), 1);
    EXPECT_EQ(regions[0].kind, K::creditCard);
    EXPECT_EQ(regions[0].confidence, 0.9f);
    EXPECT_EQ(regions[0].bounds, S::paddedClampedRect({100, 299, 270, 22}, K::creditCard, imageSize));

    // Found by both the layout pass and the line detector: one region, the surer confidence.
    const auto both =
        S::extractRegions({located("4111 1111 1111 1111", {100, 300, 270, 20}, 0.99f)}, imageSize, {});
    ASSERT_EQ(both.size(), 1);
    EXPECT_EQ(both[0].confidence, 0.98f);
}

TEST(AnnotateSensitiveRedaction, PaymentCardLayoutPass) {
    const auto card = ocrLine("4111 1111 1111 1111", {100, 300, 270, 20});
    const auto luhnOnly = ocrLine("9999 9999 9999 9995", {100, 300, 270, 20});
    const auto label = ocrLine("VALID THRU", {100, 340, 60, 10});
    const auto value = ocrLine("12/29", {170, 338, 40, 14});
    const auto name = ocrLine("JANE Q DOE", {100, 380, 120, 14});
    const auto goodName = ocrLine("Jane Doe", {100, 380, 120, 14});
    struct Case {
        const char* name;
        QList<AnnotateSensitiveOCRLine> lines;
        QList<K> kinds;
    };
    const Case cases[] = {
        {"expiry beside its label, name below",
         {card, label, value, goodName},
         {K::creditCard, K::paymentCardExpiration, K::paymentCardholderName}},
        {"no card number: nothing else", {label, value, goodName}, {}},
        {"card inside other words is not the layout's",
         {ocrLine("Visa 4111 1111 1111 1111", {100, 300, 270, 20}), label, value},
         {}},
        {"13/29 is a value",
         {card, label, ocrLine("13/29", {170, 338, 40, 14})},
         {K::creditCard, K::paymentCardExpiration}},
        {"1/29 is not", {card, label, ocrLine("1/29", {170, 338, 40, 14})}, {K::creditCard}},
        {"a value left of its label",
         {card, ocrLine("VALID THRU", {170, 340, 60, 10}), ocrLine("12/29", {100, 338, 40, 14})},
         {K::creditCard}},
        {"a gap over 64 points", {card, label, ocrLine("12/29", {225, 338, 40, 14})}, {K::creditCard}},
        {"a gap of 64 points",
         {card, label, ocrLine("12/29", {224, 338, 40, 14})},
         {K::creditCard, K::paymentCardExpiration}},
        {"one-letter word", {card, name}, {K::creditCard}},
        {"stop word", {card, ocrLine("CARD MEMBER", {100, 380, 120, 14})}, {K::creditCard}},
        {"five words", {card, ocrLine("ANNA MARIA LUISA VON HOHEN", {100, 380, 200, 14})}, {K::creditCard}},
        {"too far left or right", {card, ocrLine("Jane Doe", {221, 380, 120, 14})}, {K::creditCard}},
        {"cardholder keyword",
         {card, ocrLine("Cardholder: J. Doe 42", {100, 380, 160, 14})},
         {K::creditCard, K::paymentCardholderName}},
        // Digits that pass Luhn without an issuer prefix, alone in their boxes.
        {"Luhn without a prefix", {luhnOnly}, {K::creditCard}},
        {"digits with a ½", {ocrLine("4111 1111 1111 111½", {100, 300, 270, 20})}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<K> kinds;
        for (const auto& region : S::contextualRegions(c.lines, imageSize))
            kinds.append(region.kind);
        EXPECT_EQ(kinds, c.kinds);
    }
    const auto regions = S::contextualRegions({card, label, value}, imageSize);
    ASSERT_EQ(regions.size(), 2);
    EXPECT_EQ(regions[1].bounds, S::paddedClampedRect(value.bounds, K::paymentCardExpiration, imageSize));
}

TEST(AnnotateSensitiveRedaction, RowsAndRuns) {
    // Lines in recognition order, two rows; a word between digit groups splits the run.
    const auto rows = S::groupedRows({ocrLine("b", {200, 100, 20, 10}), ocrLine("c", {10, 200, 20, 10}),
                                      ocrLine("a", {100, 102, 20, 10})});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].text, "a");
    EXPECT_EQ(rows[0][1].text, "b");
    EXPECT_EQ(rows[1][0].text, "c");
    const auto split =
        S::paymentCardNumberRegions({{ocrLine("4111 1111", {0, 0, 80, 20}), ocrLine("and", {90, 0, 30, 20}),
                                      ocrLine("1111 1111", {130, 0, 80, 20})}},
                                    imageSize);
    EXPECT_TRUE(split.isEmpty());
    EXPECT_EQ(S::normalizedWords(QStringLiteral("valid—thru: 12/29 straße")),
              QStringLiteral("VALID THRU 12 29 STRASSE"));
}

TEST(AnnotateSensitiveRedaction, ScanErrorsAndSolidCovers) {
    FakeTextRecognizer recognizer([](const FakeTextRecognizer::Call&) -> FakeTextRecognizer::Result {
        return std::unexpected(TextRecognizerError{TextRecognizerError::Code::engineUnavailable, {}});
    });
    const AnnotateSensitiveRedactionService service({}, &recognizer);
    const auto unavailable = service.detectRegionsNow(QImage());
    ASSERT_FALSE(unavailable);
    EXPECT_EQ(unavailable.error().localizedDescription(),
              QStringLiteral("Unable to load image data for sensitive-data detection."));
    EXPECT_TRUE(recognizer.calls().empty());

    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const auto failed = service.detectRegionsNow(image);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, AnnotateSensitiveRedactionError::Code::recognizer);
    ASSERT_EQ(recognizer.calls().size(), 1u);
    const auto configuration = recognizer.calls()[0].configuration;
    EXPECT_TRUE(configuration.usesLanguageCorrection);
    EXPECT_TRUE(configuration.automaticallyDetectsLanguage);
    EXPECT_EQ(configuration.minimumTextHeight, 0.01f);

    // No text is no error. A 2x image reports regions in its points.
    image = QImage(400, 200, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    recognizer.setHandler([](const FakeTextRecognizer::Call&) -> FakeTextRecognizer::Result {
        return QList<RecognizedTextObservation>{};
    });
    EXPECT_EQ(service.detectRegions(image).result()->count(), 0);
    recognizer.setHandler([](const FakeTextRecognizer::Call&) -> FakeTextRecognizer::Result {
        return QList<RecognizedTextObservation>{
            FakeTextRecognizer::line("mail bob@example.com", 0.9f, {0, 0, 1, 0.5})};
    });
    const auto found = service.detectRegionsNow(image);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->count(), 1);
    // The whole line (0, 50, 200, 50), widened by 12 and clipped to 200 × 100 points.
    EXPECT_EQ(found->regions[0].bounds, QRectF(0, 38, 200, 62));

    AnnotationProperties style;
    style.strokeColor = Qt::red;
    const auto covers =
        S::redactionAnnotations({{K::email, {10, 20, 30, 40}, 1}, {K::url, {0, 0, 1.5, 10}, 1}}, 100, style);
    ASSERT_EQ(covers.size(), 1);
    EXPECT_EQ(covers[0].type, AnnotationType(AnnotationType::Blur{BlurType::solid}));
    EXPECT_EQ(covers[0].bounds, QRectF(10, 40, 30, 40));
}
