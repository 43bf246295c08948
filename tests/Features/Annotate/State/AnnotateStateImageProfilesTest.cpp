#include "AnnotateStateFixture.h"

#include "Features/Annotate/Services/CropContentAnalyzer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QThreadPool>

#include <functional>

namespace {

using CutoutResult = std::expected<ForegroundCutoutResult, ForegroundCutoutError>;

// A white page with a dark card in it: its edges are what auto-crop should find.
SharedImage cardImage() {
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(100, 50, 200, 150), QColor(30, 30, 40)); // y down: 50 from the top
    painter.end();
    return std::make_shared<const QImage>(std::move(image));
}

AnnotateTextLineProfile oneLine() {
    return {{AnnotateTextLine{{10, 10, 100, 12}, {10, 50, 60, 110}}}};
}

class ImageProfilesTest : public AnnotateStateTest {
protected:
    // Analyses answer only when the test says so, in the order it chooses.
    QList<std::function<void(AnnotateTextLineProfile)>> textRuns;
    QList<std::function<void(std::optional<CropEdgeProfile>)>> edgeRuns;
    QList<std::function<void(CutoutResult)>> subjectRuns;

    std::unique_ptr<AnnotateState> makeAnalysingState(SharedImage image = solidImage(400, 300)) {
        auto state = std::make_unique<AnnotateState>(std::move(image), std::nullopt, std::nullopt,
                                                     std::nullopt, std::nullopt, false, defaults);
        state->crop().textLineDetector = [this](QImage, QSizeF,
                                                std::function<void(AnnotateTextLineProfile)> done) {
            textRuns.append(std::move(done));
        };
        state->crop().cropEdgeProfileDetector =
            [this](QImage, QSizeF, std::function<void(std::optional<CropEdgeProfile>)> done) {
                edgeRuns.append(std::move(done));
            };
        state->foregroundExtractor = [this](QImage, ForegroundAutoCropPolicy,
                                            std::function<void(CutoutResult)> done) {
            subjectRuns.append(std::move(done));
        };
        return state;
    }
    static CutoutResult suggestion(std::optional<QRect> rect) {
        ForegroundCutoutResult r;
        r.suggestedAutoCropRect = rect;
        r.autoCropDecision =
            rect ? ForegroundAutoCropDecision::suggested : ForegroundAutoCropDecision::skippedNoOpaquePixels;
        return r;
    }
};

TEST_F(ImageProfilesTest, TextLinesAreComputedOncePerImageObject) {
    auto state = makeAnalysingState();
    state->activateTool(AnnotationToolType::highlighter);
    state->activateTool(AnnotationToolType::selection);
    state->activateTool(AnnotationToolType::highlighter);
    ASSERT_EQ(textRuns.size(), 1);
    textRuns.takeFirst()(oneLine());
    EXPECT_EQ(state->crop().textLineProfile(), oneLine());
    EXPECT_TRUE(logger.contains("Text line profile computed"));

    // A new image object drops the profile and, with the highlighter chosen, starts again.
    state->rotateImage(true);
    EXPECT_FALSE(state->crop().textLineProfile());
    ASSERT_EQ(textRuns.size(), 1);

    // A result for the old image arriving after the cut-out replaced it is dropped.
    state->imageTasks().setCutoutImage(solidImage(300, 400, Qt::transparent));
    state->imageTasks().setCutoutApplied(true);
    ASSERT_EQ(textRuns.size(), 3);
    textRuns.takeFirst()(oneLine());
    textRuns.takeFirst()(oneLine());
    EXPECT_FALSE(state->crop().textLineProfile());
    textRuns.takeFirst()(oneLine());
    EXPECT_EQ(state->crop().textLineProfile(), oneLine());
}

TEST_F(ImageProfilesTest, TextSnappingSwitchGatesTheComputation) {
    auto state = makeAnalysingState();
    state->setHighlighterTextSnappingEnabled(false);
    state->activateTool(AnnotationToolType::highlighter);
    EXPECT_TRUE(textRuns.isEmpty());
    state->setHighlighterTextSnappingEnabled(true);
    ASSERT_EQ(textRuns.size(), 1);
    textRuns.takeFirst()(oneLine());
    // Switching off keeps what was computed.
    state->setHighlighterTextSnappingEnabled(false);
    EXPECT_TRUE(state->crop().textLineProfile());

    state->setHighlighterTextSnappingEnabled(true);
    EXPECT_TRUE(textRuns.isEmpty());

    // The in-place surface does not snap to text.
    AnnotateState inPlace(defaults);
    inPlace.crop().textLineDetector = state->crop().textLineDetector;
    inPlace.toolStyle().setToolSurface(AnnotateToolSurface::inlineCapture);
    inPlace.loadImage(solidImage(100, 100), std::nullopt);
    inPlace.activateTool(AnnotationToolType::highlighter);
    EXPECT_TRUE(textRuns.isEmpty());
}

TEST_F(ImageProfilesTest, EdgeProfileIsKeptOnlyForTheImageItCameFrom) {
    auto state = makeAnalysingState();
    state->beginCropInteraction();
    // Until a result lands every request starts a run; whichever lands for the current image is kept.
    state->crop().prepareCropEdgeProfileIfNeeded();
    ASSERT_EQ(edgeRuns.size(), 2);
    const CropEdgeProfile profile{{0, 120, 400}, {0, 300}, {0, 90, 0}, {0, 0}};
    edgeRuns.takeLast()(profile);
    EXPECT_EQ(state->crop().cropEdgeProfile(), profile);
    state->crop().prepareCropEdgeProfileIfNeeded();
    EXPECT_EQ(edgeRuns.size(), 1);

    state->cancelCrop();
    state->imageTasks().setCutoutImage(solidImage(400, 300, Qt::transparent));
    state->imageTasks().setCutoutApplied(true);
    EXPECT_FALSE(state->crop().cropEdgeProfile());
    edgeRuns.takeFirst()(profile);
    EXPECT_FALSE(state->crop().cropEdgeProfile());
}

TEST_F(ImageProfilesTest, AutoCropFindsTheContentEdges) {
    auto state = makeAnalysingState(cardImage());
    state->crop().cropEdgeProfileDetector = [](QImage image, QSizeF points,
                                               std::function<void(std::optional<CropEdgeProfile>)> done) {
        done(CropContentAnalyzer::edgeProfile(image, points, 1024));
    };
    state->beginCropInteraction();
    ASSERT_TRUE(state->crop().cropEdgeProfile());
    state->autoCropToContent();
    ASSERT_TRUE(state->crop().cropRect());
    // Points from the bottom-left: the card spans y 100 to 250.
    const QRectF crop = *state->crop().cropRect();
    EXPECT_NEAR(crop.x(), 100, 2);
    EXPECT_NEAR(crop.y(), 100, 2);
    EXPECT_NEAR(crop.width(), 200, 3);
    EXPECT_NEAR(crop.height(), 150, 3);
    EXPECT_TRUE(logger.contains("Auto-crop to content (edge profile)"));
    EXPECT_TRUE(subjectRuns.isEmpty());
}

TEST_F(ImageProfilesTest, RealAnalysisLandsOnTheMainThreadAndOutlivesAClosedEditor) {
    // An editor closed while its analysis runs: the late result finds no editor.
    {
        AnnotateState closed(cardImage(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                             defaults);
        closed.beginCropInteraction();
    }
    AnnotateState state(cardImage(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, defaults);
    state.beginCropInteraction();
    EXPECT_FALSE(state.crop().cropEdgeProfile());
    QElapsedTimer waited;
    waited.start();
    while (!state.crop().cropEdgeProfile() && waited.elapsed() < 20000) {
        QThreadPool::globalInstance()->waitForDone(50);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(state.crop().cropEdgeProfile());
    EXPECT_TRUE(logger.contains("Crop edge profile computed"));
}

TEST_F(ImageProfilesTest, SubjectFallbackNeedsAnUnchangedCrop) {
    auto state = makeAnalysingState();
    state->beginCropInteraction();
    edgeRuns.takeFirst()(std::nullopt);

    // No edges on a blank image: the subject detector is asked, on the whole crop.
    state->autoCropToContent();
    ASSERT_EQ(edgeRuns.size(), 1);
    edgeRuns.takeFirst()(std::nullopt);
    ASSERT_EQ(subjectRuns.size(), 1);
    subjectRuns.takeFirst()(suggestion(QRect(40, 30, 200, 100))); // pixels from the top-left
    EXPECT_EQ(state->crop().cropRect(), QRectF(40, 170, 200, 100));
    EXPECT_TRUE(logger.contains("Auto-crop to content (Vision fallback)"));

    // Moved by more than half a point while the detector ran: the suggestion is dropped.
    state->revertCropToOriginalBounds();
    state->autoCropToContent();
    edgeRuns.takeFirst()(std::nullopt);
    state->crop().updateCropRect(QRectF(0, 0, 399, 300));
    subjectRuns.takeFirst()(suggestion(QRect(40, 30, 200, 100)));
    EXPECT_EQ(state->crop().cropRect(), QRectF(0, 0, 399, 300));

    // Suggestions that trim too little, are too narrow or none at all change nothing.
    for (const std::optional<QRect>& rejected :
         {std::optional<QRect>(QRect(0, 0, 392, 294)), std::optional<QRect>(QRect(10, 10, 19, 200)),
          std::optional<QRect>()}) {
        state->revertCropToOriginalBounds();
        state->autoCropToContent();
        edgeRuns.takeFirst()(std::nullopt);
        subjectRuns.takeFirst()(suggestion(rejected));
        EXPECT_EQ(state->crop().cropRect(), QRectF(0, 0, 400, 300));
    }
}

TEST_F(ImageProfilesTest, PixelToPointConversion) {
    // A 2× bitmap: 40 pixels down from the top of 600 are 20 points; y is turned upward.
    EXPECT_EQ(AnnotateState::convertAutoCropRectToImageCoordinates(QRectF(20, 40, 100, 60), QSizeF(400, 300),
                                                                   QSizeF(800, 600)),
              QRectF(10, 250, 50, 30));
    EXPECT_EQ(AnnotateState::convertAutoCropRectToImageCoordinates(QRectF(20, 40, 100, 60), QSizeF(400, 300),
                                                                   QSizeF(0, 600)),
              QRectF());
}

} // namespace
