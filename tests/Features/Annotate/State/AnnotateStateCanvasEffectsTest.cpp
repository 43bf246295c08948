#include "AnnotateStateFixture.h"

#include <QCoreApplication>

#include <functional>

namespace {

class CanvasEffectsTest : public AnnotateStateTest {
protected:
    // Loads answer only when the test says so, in the order it chooses.
    QHash<QUrl, std::function<void(std::optional<QImage>)>> pending;
    std::unique_ptr<AnnotateState> makeLoadingState() {
        auto state = makeState();
        state->canvasEffects().backgroundPreviewLoader =
            [this](const QUrl& url, std::function<void(std::optional<QImage>)> done) {
                pending.insert(url, std::move(done));
            };
        return state;
    }
    void answer(const QUrl& url, QColor colour) {
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        pending.take(url)(image);
        QCoreApplication::processEvents();
    }
};

const QUrl wallA = QUrl::fromLocalFile("/walls/a.png");
const QUrl wallB = QUrl::fromLocalFile("/walls/b.png");

TEST_F(CanvasEffectsTest, GradientTurnsTheBlurSwitchOff) {
    auto state = makeLoadingState();
    state->canvasEffects().setBlurredBackgroundEnabled(true);
    state->document().markAsSaved();
    state->canvasEffects().setBackgroundStyle(BackgroundStyle::Gradient{});
    EXPECT_FALSE(state->canvasEffects().canvasEffectsSnapshot().isBlurredBackgroundEnabled);
    EXPECT_TRUE(state->document().hasUnsavedChanges());

    state->canvasEffects().setBlurredBackgroundEnabled(false);
    state->canvasEffects().setBackgroundStyle(BackgroundStyle::Blurred{wallA});
    EXPECT_TRUE(state->canvasEffects().isBlurredBackgroundEffectActive());
    state->canvasEffects().setBackgroundStyle(BackgroundStyle::SolidColor{Qt::white});
    EXPECT_FALSE(state->canvasEffects().isBlurredBackgroundEffectActive());
    state->canvasEffects().setBlurredBackgroundEnabled(true);
    state->canvasEffects().setBackgroundStyle(BackgroundStyle::SolidColor{Qt::black});
    EXPECT_TRUE(state->canvasEffects().canvasEffectsSnapshot().isBlurredBackgroundEnabled);
}

TEST_F(CanvasEffectsTest, OnlyTheLatestWallpaperLoadLands) {
    auto state = makeLoadingState();
    state->canvasEffects().setBackgroundStyle(BackgroundStyle::Blurred{wallA});
    state->canvasEffects().setBackgroundStyle(BackgroundStyle::Wallpaper{wallB});
    answer(wallA, Qt::red);
    EXPECT_FALSE(state->canvasEffects().cachedBackgroundImage(wallA));
    EXPECT_FALSE(state->canvasEffects().cachedBackgroundImage(wallB));
    answer(wallB, Qt::green);
    ASSERT_TRUE(state->canvasEffects().cachedBackgroundImage(wallB));
    EXPECT_EQ(state->canvasEffects().cachedBackgroundImage(wallB)->pixelColor(0, 0), QColor(Qt::green));
    EXPECT_FALSE(state->canvasEffects().cachedBlurredBackgroundImage(wallB));

    // The switch only recomputes the blur from the cached image.
    state->canvasEffects().setBlurredBackgroundEnabled(true);
    ASSERT_TRUE(state->canvasEffects().cachedBlurredBackgroundImage(wallB));
    EXPECT_EQ(state->canvasEffects().cachedBlurredBackgroundImage(wallB)->size(), QSize(40, 30));
    EXPECT_TRUE(pending.isEmpty());
}

TEST_F(CanvasEffectsTest, LoadAnsweringAfterTheEditorClosedIsDropped) {
    auto state = makeLoadingState();
    state->canvasEffects().setBackgroundStyle(BackgroundStyle::Wallpaper{wallA});
    auto done = pending.take(wallA);
    state.reset();
    done(QImage(4, 4, QImage::Format_ARGB32));
    QCoreApplication::processEvents();
}

TEST_F(CanvasEffectsTest, PresetWallpaperLoadsNothing) {
    auto state = makeLoadingState();
    const QUrl preset("preset://sonoma");
    state->canvasEffects().setBackgroundStyle(BackgroundStyle::Wallpaper{preset});
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_FALSE(state->canvasEffects().cachedBackgroundImage(preset));
    EXPECT_FALSE(state->canvasEffects().cachedBlurredBackgroundImage(preset));
}

TEST_F(CanvasEffectsTest, ResetToNoneMarksOnlyARealChange) {
    auto state = makeState();
    state->canvasEffects().resetCanvasEffectsToNone();
    state->document().markAsSaved();
    state->canvasEffects().resetCanvasEffectsToNone();
    EXPECT_FALSE(state->document().hasUnsavedChanges());
    state->canvasEffects().setPadding(24);
    state->document().markAsSaved();
    state->canvasEffects().resetCanvasEffectsToNone();
    EXPECT_TRUE(state->document().hasUnsavedChanges());
    EXPECT_TRUE(state->canvasEffects().isNoneCanvasEffectsActive());
}

TEST_F(CanvasEffectsTest, PreviewsAndTheNoneTest) {
    auto state = makeState();
    state->canvasEffects().resetCanvasEffectsToNone();
    state->document().markAsSaved();
    state->canvasEffects().setPadding(16);
    state->document().markAsSaved();
    state->canvasEffects().setPreviewPadding(80);
    EXPECT_EQ(state->canvasEffects().effectivePadding(), 80);
    EXPECT_FALSE(state->document().hasUnsavedChanges());
    state->canvasEffects().setPreviewPadding(std::nullopt);
    EXPECT_EQ(state->canvasEffects().effectivePadding(), 16);

    state->canvasEffects().setPadding(0.00005);
    EXPECT_TRUE(state->canvasEffects().isNoneCanvasEffectsActive());
    state->canvasEffects().setPadding(0.001);
    EXPECT_FALSE(state->canvasEffects().isNoneCanvasEffectsActive());
}

TEST_F(CanvasEffectsTest, RestoredEffectsDoNotMarkTheDocument) {
    auto state = makeLoadingState();
    AnnotationCanvasEffects effects;
    effects.backgroundStyle = BackgroundStyle::Wallpaper{wallA};
    effects.padding = 30;
    state->canvasEffects().applyCanvasEffects(effects);
    EXPECT_FALSE(state->document().hasUnsavedChanges());
    EXPECT_TRUE(pending.contains(wallA));
    EXPECT_EQ(state->canvasEffects().canvasEffectsSnapshot(), effects);
}

} // namespace
