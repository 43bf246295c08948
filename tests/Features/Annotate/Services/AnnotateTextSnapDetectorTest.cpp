/*
 * Checks how recognised text boxes become snap lines and word edges, with a fake recogniser that
 * returns fixed observations. Boxes are written in image points and divided down to the 0 to 1
 * range, and the detector is expected to scale them back to points. Line filtering, line order and
 * the calls made to the recogniser are tested apart from the edges within one line.
 */
#include "Features/Annotate/Services/AnnotateTextSnapDetector.h"
#include "support/FakeTextRecognizer.h"

#include <gtest/gtest.h>

namespace {

// Ten times the pixel size of blank(), so mixing up pixels and points would change the expected
// boxes.
const QSizeF points(1000, 500);

// A normalised box (y up) from a rectangle in image points (y up).
QRectF box(double x, double y, double w, double h) {
    return {x / points.width(), y / points.height(), w / points.width(), h / points.height()};
}

QImage blank() {
    QImage image(100, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

::testing::AssertionResult near(const QList<double>& actual, const QList<double>& expected) {
    // A size mismatch also stops the loop from running, so expected is not indexed past its end.
    bool same = actual.size() == expected.size();
    for (qsizetype i = 0; same && i < actual.size(); ++i)
        same = std::abs(actual[i] - expected[i]) < 1e-9;
    if (same)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    for (double v : actual)
        failure << v << ' ';
    return failure;
}

} // namespace

TEST(AnnotateTextSnapDetector, KeepsLinesOfUsableSizeAndConfidenceTopFirst) {
    // Pairs on either side of a limit: width 5 is dropped and 6 kept, height 3 dropped and 4 kept,
    // confidence 0.29 dropped and 0.3 kept. Height 126 is just over a quarter of the 500 points
    // and is dropped too. The last observation has no candidates. The list runs bottom to top, so
    // the result must be reordered.
    FakeTextRecognizer recognizer([](const FakeTextRecognizer::Call&) -> FakeTextRecognizer::Result {
        return QList<RecognizedTextObservation>{
            FakeTextRecognizer::line("low", 0.9f, box(0, 10, 100, 20)),
            FakeTextRecognizer::line("narrow", 0.9f, box(0, 40, 5, 20)),
            FakeTextRecognizer::line("flat", 0.9f, box(0, 70, 100, 3)),
            FakeTextRecognizer::line("tall", 0.9f, box(0, 100, 100, 126)),
            FakeTextRecognizer::line("unsure", 0.29f, box(0, 300, 100, 20)),
            FakeTextRecognizer::line("just sure", 0.3f, box(0, 330, 100, 20)),
            FakeTextRecognizer::line("smallest", 0.9f, box(0, 400, 6, 4)),
            RecognizedTextObservation{{}, box(0, 450, 100, 20)},
        };
    });
    const auto profile = AnnotateTextSnapDetector::detectLines(blank(), points, &recognizer);
    ASSERT_EQ(profile.lines.size(), 3);
    EXPECT_EQ(profile.lines[0].bounds, QRectF(0, 400, 6, 4));
    EXPECT_EQ(profile.lines[1].bounds, QRectF(0, 330, 100, 20));
    EXPECT_EQ(profile.lines[2].bounds, QRectF(0, 10, 100, 20));
    // Without located words a line keeps just its own edges.
    EXPECT_TRUE(near(profile.lines[2].wordEdges, {0, 100}));
    ASSERT_EQ(recognizer.calls().size(), 1u);
    EXPECT_FALSE(recognizer.calls()[0].configuration.usesLanguageCorrection);
    EXPECT_EQ(recognizer.calls()[0].configuration.minimumTextHeight, 0.008f);

    // A size with no width returns before the recogniser is asked, so the call count stays at 1.
    EXPECT_TRUE(AnnotateTextSnapDetector::detectLines(blank(), {0, 50}, &recognizer).isEmpty());
    EXPECT_EQ(recognizer.calls().size(), 1u);
    recognizer.setHandler([](const FakeTextRecognizer::Call&) -> FakeTextRecognizer::Result {
        return std::unexpected(TextRecognizerError{});
    });
    // A recogniser error ends as an empty profile, not as an error for the caller.
    EXPECT_TRUE(AnnotateTextSnapDetector::detectLines(blank(), points, &recognizer).isEmpty());
}

TEST(AnnotateTextSnapDetector, WordEdges) {
    const QRectF line(100, 200, 300, 20);
    // Ten code units over 300 points: 30 each.
    const auto words =
        FakeTextRecognizer::locatedLine("  ab  cd  ", 0.9f, box(100, 200, 300, 20)).candidates[0];
    // "ab" takes units 2 and 3, from 100 + 2 × 30 = 160 to 220, and "cd" units 6 and 7, from 280
    // to 340. The line's own edges come first and last.
    EXPECT_TRUE(
        near(AnnotateTextSnapDetector::wordEdges(words, line, points), {100, 160, 220, 280, 340, 400}));

    const auto single = FakeTextRecognizer::locatedLine("word", 0.9f, box(100, 200, 300, 20)).candidates[0];
    // The word fills the line, so its edges equal the line's; duplicates are kept.
    EXPECT_TRUE(near(AnnotateTextSnapDetector::wordEdges(single, line, points), {100, 100, 400, 400}));

    // The second word ends at 380 + 50 = 430, past the line's right edge, and is cut back to 400.
    RecognizedTextCandidate past{"a b", 0.9f, {{0, 1, box(150, 200, 10, 20)}, {2, 1, box(380, 200, 50, 20)}}};
    EXPECT_TRUE(
        near(AnnotateTextSnapDetector::wordEdges(past, line, points), {100, 150, 160, 380, 400, 400}));

    const RecognizedTextCandidate blankText{"   ", 0.9f};
    EXPECT_TRUE(near(AnnotateTextSnapDetector::wordEdges(blankText, line, points), {100, 400}));
}
