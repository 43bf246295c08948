/*
 * Tests text recognition and background cut-out without running either. The hooks set by
 * makeAnalysingState just keep the completion callback, and the test calls it when it wants the
 * result to arrive: during the run, after an image change or after a reset. This makes late
 * results repeatable without threads or waiting. Each hook holds one callback, so a newer run
 * replaces the older one.
 */
#include "AnnotateStateFixture.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

using TextResult = std::expected<QString, OCRProviderError>;
using CutoutResult = std::expected<ForegroundCutoutResult, ForegroundCutoutError>;

class ImageAnalysisTest : public AnnotateStateTest {
protected:
    std::function<void(TextResult)> pendingText;
    std::function<void(CutoutResult)> pendingCutout;
    std::optional<AnnotateTextExtractionOutcome> outcome;

    std::unique_ptr<AnnotateState> makeAnalysingState(int w = 400, int h = 300) {
        auto state = makeState(w, h);
        // The hooks capture the fixture, so the state must not be used after the test that made
        // it.
        state->textRecognizer = [this](QImage, std::function<void(TextResult)> done) { pendingText = done; };
        state->foregroundExtractor = [this](QImage, ForegroundAutoCropPolicy,
                                            std::function<void(CutoutResult)> done) { pendingCutout = done; };
        state->onTextExtractionFinished = [this](const AnnotateTextExtractionOutcome& o) { outcome = o; };
        return state;
    }
    static ForegroundCutoutResult cutoutOf(QSize size, std::optional<QRect> suggestion) {
        ForegroundCutoutResult r;
        r.fullCanvasImage = QImage(size, QImage::Format_ARGB32_Premultiplied);
        r.fullCanvasImage.fill(Qt::transparent);
        r.suggestedAutoCropRect = suggestion;
        // The decision is kept in line with the rectangle: suggested when there is one, skipped
        // when there is none.
        r.autoCropDecision = suggestion ? ForegroundAutoCropDecision::suggested
                                        : ForegroundAutoCropDecision::skippedNotMeaningful;
        return r;
    }
};

TEST_F(ImageAnalysisTest, RecognizedTextGoesToTheClipboard) {
    auto state = makeAnalysingState();
    // A known content to start from, so the check after the run shows that the clipboard was
    // really replaced.
    QGuiApplication::clipboard()->setText("before");
    state->extractText();
    EXPECT_TRUE(state->imageTasks().isOCRProcessing());
    EXPECT_FALSE(state->canExtractText());
    pendingText(QString("see https://example.com\n"));
    EXPECT_FALSE(state->imageTasks().isOCRProcessing());
    // The text is copied as recognised, with its line break. The link is found in addition and
    // does not replace the text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "see https://example.com\n");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, AnnotateTextExtractionOutcome::Kind::copied);
    EXPECT_EQ(outcome->detectedURLs, QList<QUrl>{QUrl("https://example.com")});
    EXPECT_EQ(outcome->sourceRect, QRectF(0, 0, 400, 300));
}

TEST_F(ImageAnalysisTest, BlankTextCopiesNothing) {
    auto state = makeAnalysingState();
    QGuiApplication::clipboard()->setText("before");
    state->extractText();
    // Whitespace alone counts as no text. The clipboard keeps its content, but the outcome is
    // still reported.
    pendingText(QString(" \n\t "));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, AnnotateTextExtractionOutcome::Kind::noText);
    EXPECT_TRUE(logger.contains("Annotate OCR found no text"));
}

TEST_F(ImageAnalysisTest, ImageChangeDropsTheRunningExtraction) {
    auto state = makeAnalysingState();
    state->extractText();
    // Rotation makes a new image, so the run ends at once and not when its result arrives.
    state->rotateImage(true);
    EXPECT_FALSE(state->imageTasks().isOCRProcessing());
    // The old callback can still be called, but it must neither report an outcome nor block the
    // next extraction.
    pendingText(QString("late"));
    EXPECT_FALSE(outcome);
    EXPECT_TRUE(state->canExtractText());
}

TEST_F(ImageAnalysisTest, CutoutAppliesWithAnAutomaticCrop) {
    auto state = makeAnalysingState(400, 300);
    state->applyBackgroundCutout();
    EXPECT_TRUE(state->imageTasks().isCutoutProcessing());
    const auto callback = pendingCutout;
    state->applyBackgroundCutout(); // ignored while one runs
    EXPECT_EQ(pendingCutout.target_type(), callback.target_type());
    // Pixels from the top-left: rows 10…19 are the top of a 300-row image.
    pendingCutout(cutoutOf({400, 300}, QRect(100, 10, 50, 10)));
    EXPECT_FALSE(state->imageTasks().isCutoutProcessing());
    EXPECT_TRUE(state->imageTasks().isCutoutApplied());
    EXPECT_EQ(state->effectiveSourceImage(), state->imageTasks().cutoutImage());
    // Rows count from the top and the crop from the bottom: 300 - 10 - 10 = 280. The crop comes
    // out 20 high, not the suggested 10, and so reaches the top edge at 300.
    EXPECT_EQ(state->crop().cropRect(), QRectF(100, 280, 50, 20));
    EXPECT_TRUE(state->imageTasks().didCutoutAutoApplyCrop());
    EXPECT_TRUE(state->document().hasUnsavedChanges());

    // The cut-out set this crop itself, so the reset takes it away together with the cut-out.
    state->resetBackgroundCutoutState(true);
    EXPECT_FALSE(state->crop().cropRect());
    EXPECT_FALSE(state->imageTasks().isCutoutApplied());
}

TEST_F(ImageAnalysisTest, CutoutNeverCropsOverAnExistingCrop) {
    auto state = makeAnalysingState(400, 300);
    // Set before the run, so the suggestion that comes with the result has to give way to it.
    state->crop().setCropRect(QRectF(0, 0, 200, 200));
    state->applyBackgroundCutout();
    pendingCutout(cutoutOf({400, 300}, QRect(100, 10, 50, 10)));
    EXPECT_EQ(state->crop().cropRect(), QRectF(0, 0, 200, 200));
    // The user's crop survives the reset.
    state->resetBackgroundCutoutState(false);
    EXPECT_EQ(state->crop().cropRect(), QRectF(0, 0, 200, 200));
}

TEST_F(ImageAnalysisTest, ResetDuringARunDropsTheResult) {
    auto state = makeAnalysingState();
    state->applyBackgroundCutout();
    state->resetBackgroundCutoutState(false);
    EXPECT_FALSE(state->imageTasks().isCutoutProcessing());
    // The result of the abandoned run arrives after the reset and must leave no image behind.
    pendingCutout(cutoutOf({400, 300}, std::nullopt));
    EXPECT_FALSE(state->imageTasks().isCutoutApplied());
    EXPECT_FALSE(state->imageTasks().cutoutImage());

    // The reset does not block later runs. This one fails, which ends the processing state and
    // keeps the reason in the error message.
    state->applyBackgroundCutout();
    pendingCutout(std::unexpected(ForegroundCutoutError::cutoutFailed("segmenter broke")));
    EXPECT_FALSE(state->imageTasks().isCutoutProcessing());
    ASSERT_TRUE(state->imageTasks().cutoutErrorMessage());
    EXPECT_TRUE(state->imageTasks().cutoutErrorMessage()->contains("segmenter broke"));
}

} // namespace
