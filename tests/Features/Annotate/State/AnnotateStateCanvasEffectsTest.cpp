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
        state->backgroundPreviewLoader = [this](const QUrl& url,
                                                std::function<void(std::optional<QImage>)> done) {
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
    state->setBlurredBackgroundEnabled(true);
    state->document().markAsSaved();
    state->setBackgroundStyle(BackgroundStyle::Gradient{});
    EXPECT_FALSE(state->canvasEffectsSnapshot().isBlurredBackgroundEnabled);
    EXPECT_TRUE(state->document().hasUnsavedChanges());

    state->setBlurredBackgroundEnabled(false);
    state->setBackgroundStyle(BackgroundStyle::Blurred{wallA});
    EXPECT_TRUE(state->isBlurredBackgroundEffectActive());
    state->setBackgroundStyle(BackgroundStyle::SolidColor{Qt::white});
    EXPECT_FALSE(state->isBlurredBackgroundEffectActive());
    state->setBlurredBackgroundEnabled(true);
    state->setBackgroundStyle(BackgroundStyle::SolidColor{Qt::black});
    EXPECT_TRUE(state->canvasEffectsSnapshot().isBlurredBackgroundEnabled);
}

TEST_F(CanvasEffectsTest, OnlyTheLatestWallpaperLoadLands) {
    auto state = makeLoadingState();
    state->setBackgroundStyle(BackgroundStyle::Blurred{wallA});
    state->setBackgroundStyle(BackgroundStyle::Wallpaper{wallB});
    answer(wallA, Qt::red);
    EXPECT_FALSE(state->cachedBackgroundImage(wallA));
    EXPECT_FALSE(state->cachedBackgroundImage(wallB));
    answer(wallB, Qt::green);
    ASSERT_TRUE(state->cachedBackgroundImage(wallB));
    EXPECT_EQ(state->cachedBackgroundImage(wallB)->pixelColor(0, 0), QColor(Qt::green));
    EXPECT_FALSE(state->cachedBlurredBackgroundImage(wallB));

    // The switch only recomputes the blur from the cached image.
    state->setBlurredBackgroundEnabled(true);
    ASSERT_TRUE(state->cachedBlurredBackgroundImage(wallB));
    EXPECT_EQ(state->cachedBlurredBackgroundImage(wallB)->size(), QSize(40, 30));
    EXPECT_TRUE(pending.isEmpty());
}

TEST_F(CanvasEffectsTest, LoadAnsweringAfterTheEditorClosedIsDropped) {
    auto state = makeLoadingState();
    state->setBackgroundStyle(BackgroundStyle::Wallpaper{wallA});
    auto done = pending.take(wallA);
    state.reset();
    done(QImage(4, 4, QImage::Format_ARGB32));
    QCoreApplication::processEvents();
}

TEST_F(CanvasEffectsTest, PresetWallpaperLoadsNothing) {
    auto state = makeLoadingState();
    const QUrl preset("preset://sonoma");
    state->setBackgroundStyle(BackgroundStyle::Wallpaper{preset});
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_FALSE(state->cachedBackgroundImage(preset));
    EXPECT_FALSE(state->cachedBlurredBackgroundImage(preset));
}

TEST_F(CanvasEffectsTest, ResetToNoneMarksOnlyARealChange) {
    auto state = makeState();
    state->resetCanvasEffectsToNone();
    state->document().markAsSaved();
    state->resetCanvasEffectsToNone();
    EXPECT_FALSE(state->document().hasUnsavedChanges());
    state->setPadding(24);
    state->document().markAsSaved();
    state->resetCanvasEffectsToNone();
    EXPECT_TRUE(state->document().hasUnsavedChanges());
    EXPECT_TRUE(state->isNoneCanvasEffectsActive());
}

TEST_F(CanvasEffectsTest, PreviewsAndTheNoneTest) {
    auto state = makeState();
    state->resetCanvasEffectsToNone();
    state->document().markAsSaved();
    state->setPadding(16);
    state->document().markAsSaved();
    state->setPreviewPadding(80);
    EXPECT_EQ(state->effectivePadding(), 80);
    EXPECT_FALSE(state->document().hasUnsavedChanges());
    state->setPreviewPadding(std::nullopt);
    EXPECT_EQ(state->effectivePadding(), 16);

    state->setPadding(0.00005);
    EXPECT_TRUE(state->isNoneCanvasEffectsActive());
    state->setPadding(0.001);
    EXPECT_FALSE(state->isNoneCanvasEffectsActive());
}

TEST_F(CanvasEffectsTest, RestoredEffectsDoNotMarkTheDocument) {
    auto state = makeLoadingState();
    AnnotationCanvasEffects effects;
    effects.backgroundStyle = BackgroundStyle::Wallpaper{wallA};
    effects.padding = 30;
    state->applyCanvasEffects(effects);
    EXPECT_FALSE(state->document().hasUnsavedChanges());
    EXPECT_TRUE(pending.contains(wallA));
    EXPECT_EQ(state->canvasEffectsSnapshot(), effects);
}

} // namespace
