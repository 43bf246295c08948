#include "AnnotateStateFixture.h"

#include <functional>

namespace {

using Region = AnnotateSensitiveRedactionRegion;
using DataKind = AnnotateSensitiveDataKind;

// GoogleTest builds a new fixture object for each test, so the callback list starts empty and the
// counter at zero.
class RedactionTest : public AnnotateStateTest {
protected:
    // Scans answer only when the test says so.
    QList<std::function<void(AnnotateSensitiveRedactionOutcome)>> pending;
    int scans = 0;
    // The scanner captures the fixture pointer, so it may be called only while the fixture is
    // alive.
    std::unique_ptr<AnnotateState> makeScanningState() {
        auto state = makeState(400, 300);
        state->sensitiveDataScanner = [this](QImage,
                                             std::function<void(AnnotateSensitiveRedactionOutcome)> done) {
            ++scans;
            pending.append(std::move(done));
        };
        return state;
    }
    // Both regions lie inside the 400 × 300 image and are thicker than 2 points, so neither is
    // filtered out and a delivered result must give two covers.
    static QList<Region> foundRegions() {
        return {{DataKind::email, {10, 20, 100, 16}, 0.9f}, {DataKind::creditCard, {50, 100, 200, 20}, 0.8f}};
    }
};

TEST_F(RedactionTest, CoversAreSolidClippedAndOneUndoStep) {
    auto state = makeState(400, 300);
    // With gaussian active, the later check for solid proves that covers ignore the current blur
    // type.
    state->setActiveBlurType(BlurType::gaussian);
    state->activateTool(AnnotationToolType::arrow);
    const QUuid existing = add(*state, rectangleAt({0, 0, 10, 10}));
    const qsizetype depth = state->history().undoDepth();

    const QList<Region> regions{
        {DataKind::email, {10, 20, 100, 16}, 0.9f},          // y down: 20 from the top
        {DataKind::phoneNumber, {350, 280, 100, 40}, 0.7f},  // partly outside: clipped to 50 × 20
        {DataKind::accessToken, {500, 10, 40, 40}, 0.9f},    // outside the image
        {DataKind::url, {30, 60, 80, 1.5}, 0.9f},            // thinner than 2 points
        {DataKind::accessToken, {200, 200, -40, -30}, 0.9f}, // negative size, standardized
    };
    // Three of the five survive: the email, the clipped phone number and the standardized token.
    EXPECT_EQ(state->applySensitiveRedactionRegions(regions), 3);

    const auto& items = state->document().annotations();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].id, existing);
    // Document coordinates grow upward.
    EXPECT_EQ(items[1].bounds, QRectF(10, 264, 100, 16));
    // Clipping leaves x 350 to 400 and rows 280 to 300 from the top, which is the bottom strip, so
    // y becomes 0.
    EXPECT_EQ(items[2].bounds, QRectF(350, 0, 50, 20));
    // Standardizing gives (160, 170, 40, 30) with y down; flipped, y is 300 - 170 - 30 = 100.
    EXPECT_EQ(items[3].bounds, QRectF(160, 100, 40, 30));
    QSet<QUuid> covers;
    // Index 0 is the rectangle that was there before, so the covers start at 1.
    for (qsizetype i = 1; i < items.size(); ++i) {
        const auto* blur = items[i].type.as<AnnotationType::Blur>();
        ASSERT_TRUE(blur);
        EXPECT_EQ(blur->type, BlurType::solid);
        covers.insert(items[i].id);
    }
    EXPECT_EQ(state->document().selectedAnnotationIds(), covers);
    EXPECT_EQ(state->toolStyle().selectedTool(), AnnotationToolType::selection);
    EXPECT_EQ(state->history().undoDepth(), depth + 1);

    state->history().undo();
    ASSERT_EQ(state->document().annotations().size(), 1);
    EXPECT_EQ(state->document().annotations()[0].id, existing);
}

TEST_F(RedactionTest, NothingUsableChangesNothing) {
    auto state = makeState(400, 300);
    // The first region ends at -20 on both axes and misses the image; the second is inside but 1
    // point high.
    EXPECT_EQ(state->applySensitiveRedactionRegions(
                  {{DataKind::url, {-50, -50, 30, 30}, 1}, {DataKind::url, {10, 10, 300, 1}, 1}}),
              0);
    EXPECT_TRUE(state->document().annotations().isEmpty());
    EXPECT_EQ(state->history().undoDepth(), 0);
    EXPECT_FALSE(state->history().canUndo());
}

TEST_F(RedactionTest, ScanAddsItsRegionsOnceAndRefusesASecondStart) {
    auto state = makeScanningState();
    state->autoRedactSensitiveData();
    EXPECT_TRUE(state->imageTasks().isSensitiveRedactionScanning());
    state->autoRedactSensitiveData();
    EXPECT_EQ(scans, 1);

    // The callback leaves the list before it runs, so anything the call appends is a new scan.
    pending.takeFirst()(AnnotateSensitiveRedactionResult{foundRegions()});
    EXPECT_FALSE(state->imageTasks().isSensitiveRedactionScanning());
    EXPECT_EQ(state->document().annotations().size(), 2);
    ASSERT_EQ(logger.entries("Sensitive redaction scan completed").size(), 1u);
    EXPECT_EQ(logger.entries("Sensitive redaction scan completed")[0].context->value("regions"), "2");
}

TEST_F(RedactionTest, ResultForAReplacedImageIsDropped) {
    // The image changes under a running scan in both ways: the canvas is reset for a new base
    // image (which forgets the scan), or the cut-out replaces the effective image.
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "new base image" : "cut-out applied");
        // The round before ends with a started scan whose callback is still queued; without this,
        // takeFirst would answer that older one.
        pending.clear();
        auto state = makeScanningState();
        state->autoRedactSensitiveData();
        if (reset) {
            state->loadImage(solidImage(400, 300), std::nullopt);
            EXPECT_FALSE(state->imageTasks().isSensitiveRedactionScanning());
        } else {
            state->imageTasks().setCutoutImage(solidImage(400, 300, Qt::transparent));
            state->imageTasks().setCutoutApplied(true);
        }
        pending.takeFirst()(AnnotateSensitiveRedactionResult{foundRegions()});
        EXPECT_TRUE(state->document().annotations().isEmpty());
        EXPECT_FALSE(state->history().canUndo());
        // A new scan can start.
        EXPECT_FALSE(state->imageTasks().isSensitiveRedactionScanning());
        state->autoRedactSensitiveData();
        EXPECT_EQ(pending.size(), 1);
    }
}

TEST_F(RedactionTest, FailedScanLeavesTheImageAlone) {
    auto state = makeScanningState();
    state->autoRedactSensitiveData();
    pending.takeFirst()(std::unexpected(AnnotateSensitiveRedactionError{}));
    EXPECT_FALSE(state->imageTasks().isSensitiveRedactionScanning());
    EXPECT_TRUE(state->document().annotations().isEmpty());
    EXPECT_TRUE(logger.contains("Sensitive redaction scan failed"));

    // Without an image there is nothing to scan.
    AnnotateState empty(defaults);
    // The copied scanner still counts in this fixture, so a count that stays at 1 proves the empty
    // editor did not call it.
    empty.sensitiveDataScanner = state->sensitiveDataScanner;
    empty.autoRedactSensitiveData();
    EXPECT_EQ(scans, 1);
    EXPECT_FALSE(empty.imageTasks().isSensitiveRedactionScanning());
}

} // namespace
