#include "AnnotateStateFixture.h"

#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"

namespace {

using Result = AnnotateCanvasEffectsState::CanvasPresetMutationResult;

class CanvasPresetsTest : public AnnotateStateTest {
protected:
    AnnotateCanvasPresetStore store{defaults};

    std::unique_ptr<AnnotateState> makeEditor(bool appliesDefault = true) {
        return std::make_unique<AnnotateState>(solidImage(640, 360), std::nullopt, std::nullopt, std::nullopt,
                                               std::nullopt, false, defaults, &store, appliesDefault);
    }
    // Stores one preset with a padding of 48 as the default, through a first editor.
    QUuid storeDefaultPreset() {
        auto first = makeEditor(false);
        first->canvasEffects().setPadding(48);
        first->canvasEffects().setShadowIntensity(0.6);
        EXPECT_EQ(first->canvasEffects().saveCurrentCanvasAsPreset("Framed"), Result::success);
        const QUuid id = *first->canvasEffects().selectedCanvasPresetId();
        first->canvasEffects().setDefaultCanvasPreset(id);
        return id;
    }
};

TEST_F(CanvasPresetsTest, DirtyFlagFollowsEveryCanvasEffectChange) {
    auto state = makeEditor();
    state->canvasEffects().setPadding(24);
    ASSERT_EQ(state->canvasEffects().saveCurrentCanvasAsPreset("  Wide  "), Result::success);
    EXPECT_EQ(state->canvasEffects().canvasPresets().first().name, "Wide");
    EXPECT_FALSE(state->canvasEffects().isSelectedCanvasPresetDirty());

    state->canvasEffects().setPadding(30);
    EXPECT_TRUE(state->canvasEffects().isSelectedCanvasPresetDirty());
    EXPECT_TRUE(state->canvasEffects().canUpdateSelectedCanvasPreset());
    // Back within the tolerance: clean again.
    state->canvasEffects().setPadding(24.00001);
    EXPECT_FALSE(state->canvasEffects().isSelectedCanvasPresetDirty());
    // A slider preview is not committed and does not count.
    state->canvasEffects().setPreviewPadding(80);
    EXPECT_FALSE(state->canvasEffects().isSelectedCanvasPresetDirty());

    state->canvasEffects().setPadding(30);
    ASSERT_EQ(state->canvasEffects().updateSelectedCanvasPreset(), Result::success);
    EXPECT_FALSE(state->canvasEffects().isSelectedCanvasPresetDirty());
    EXPECT_DOUBLE_EQ(store.loadPresets().first().payload.padding, 30);

    // Reset to none selects nothing, so nothing is dirty.
    state->canvasEffects().resetCanvasEffectsToNone();
    EXPECT_FALSE(state->canvasEffects().selectedCanvasPresetId());
    EXPECT_FALSE(state->canvasEffects().isSelectedCanvasPresetDirty());
    EXPECT_EQ(state->canvasEffects().updateSelectedCanvasPreset(), Result::presetNotFound);
}

TEST_F(CanvasPresetsTest, DefaultPresetAppliesToNewImagesWithoutMarkingThem) {
    const QUuid id = storeDefaultPreset();

    auto state = makeEditor();
    EXPECT_EQ(state->canvasEffects().defaultCanvasPresetId(), id);
    EXPECT_EQ(state->canvasEffects().selectedCanvasPresetId(), id);
    EXPECT_DOUBLE_EQ(state->canvasEffects().canvasEffectsSnapshot().padding, 48);
    EXPECT_FALSE(state->document().hasUnsavedChanges());
    EXPECT_TRUE(state->canvasEffects().isDefaultCanvasPresetAutoApplied());
    EXPECT_TRUE(state->requiresRenderedOutputForSharing());

    // A user change takes the automatic application over.
    state->canvasEffects().setCanvasCornerRadius(8);
    EXPECT_FALSE(state->canvasEffects().isDefaultCanvasPresetAutoApplied());
    EXPECT_TRUE(state->document().hasUnsavedChanges());
    EXPECT_TRUE(state->canvasEffects().isSelectedCanvasPresetDirty());

    // A new base image gets the default again.
    state->canvasEffects().resetCanvasEffectsToNone();
    state->loadImage(solidImage(100, 100), std::nullopt);
    EXPECT_DOUBLE_EQ(state->canvasEffects().canvasEffectsSnapshot().padding, 48);
    EXPECT_FALSE(state->document().hasUnsavedChanges());
    EXPECT_TRUE(state->canvasEffects().isDefaultCanvasPresetAutoApplied());

    // An editor that restores a session, and the in-place surface, apply nothing.
    EXPECT_DOUBLE_EQ(makeEditor(false)->canvasEffects().canvasEffectsSnapshot().padding, 0);
    AnnotateState inPlace(defaults, &store);
    EXPECT_FALSE(inPlace.canvasEffects().selectedCanvasPresetId());
}

TEST_F(CanvasPresetsTest, DefaultMatchingTheCanvasAlreadyCountsAsUnchanged) {
    auto first = makeEditor(false);
    ASSERT_EQ(first->canvasEffects().saveCurrentCanvasAsPreset("Plain"), Result::success);
    first->canvasEffects().setDefaultCanvasPreset(*first->canvasEffects().selectedCanvasPresetId());

    auto state = makeEditor();
    EXPECT_TRUE(state->canvasEffects().selectedCanvasPresetId());
    EXPECT_FALSE(state->canvasEffects().isDefaultCanvasPresetAutoApplied());
    EXPECT_FALSE(state->requiresRenderedOutputForSharing());
}

TEST_F(CanvasPresetsTest, SavingRulesAndNames) {
    auto state = makeEditor();
    EXPECT_EQ(state->canvasEffects().nextSuggestedCanvasPresetName(), "Preset 1");
    EXPECT_EQ(state->canvasEffects().saveCurrentCanvasAsPreset(" \n "), Result::emptyName);
    ASSERT_EQ(state->canvasEffects().saveCurrentCanvasAsPreset("Dark"), Result::success);
    ASSERT_EQ(state->canvasEffects().saveCurrentCanvasAsPreset("dark"), Result::success);
    ASSERT_EQ(state->canvasEffects().saveCurrentCanvasAsPreset("DARK"), Result::success);
    EXPECT_EQ(state->canvasEffects().canvasPresets()[0].name, "DARK 3");
    EXPECT_EQ(state->canvasEffects().canvasPresets()[1].name, "dark 2");
    EXPECT_FALSE(state->document().hasUnsavedChanges());

    // A colour without a stored form has no payload.
    state->canvasEffects().setBackgroundStyle(BackgroundStyle::SolidColor{QColor()});
    EXPECT_EQ(state->canvasEffects().saveCurrentCanvasAsPreset("Wild"), Result::payloadUnavailable);
    EXPECT_EQ(state->canvasEffects().updateSelectedCanvasPreset(), Result::payloadUnavailable);
    state->canvasEffects().setBackgroundStyle(BackgroundStyle());

    while (!state->canvasEffects().isCanvasPresetLimitReached())
        ASSERT_EQ(state->canvasEffects().saveCurrentCanvasAsPreset("More"), Result::success);
    EXPECT_EQ(state->canvasEffects().saveCurrentCanvasAsPreset("One too many"), Result::limitReached);
    EXPECT_EQ(store.loadPresets().size(), AnnotateCanvasEffectsState::canvasPresetLimit);
}

TEST_F(CanvasPresetsTest, DeletingTheDefaultClearsItEverywhere) {
    const QUuid id = storeDefaultPreset();
    auto state = makeEditor(false);
    EXPECT_FALSE(state->canvasEffects().deleteCanvasPreset(QUuid::createUuid()));
    state->canvasEffects().applyCanvasPreset(state->canvasEffects().canvasPresets().first(), true);
    EXPECT_TRUE(state->document().hasUnsavedChanges());
    EXPECT_TRUE(state->canvasEffects().deleteCanvasPreset(id));
    EXPECT_FALSE(state->canvasEffects().selectedCanvasPresetId());
    EXPECT_FALSE(state->canvasEffects().defaultCanvasPresetId());
    EXPECT_TRUE(store.loadPresets().isEmpty());
    EXPECT_FALSE(store.loadDefaultPresetId({}));
}

TEST_F(CanvasPresetsTest, RestoredSessionFindsItsPreset) {
    const QUuid id = storeDefaultPreset();
    auto source = makeEditor();
    source->canvasEffects().setPadding(60);
    const AnnotationSessionData session = source->sessionSnapshot({});

    auto restored = makeEditor(false);
    restored->restoreSession(session);
    EXPECT_EQ(restored->canvasEffects().selectedCanvasPresetId(), id);
    EXPECT_TRUE(restored->canvasEffects().isSelectedCanvasPresetDirty());

    // Without a preferred preset the first one with the same effects is selected, clean.
    AnnotationCanvasEffects effects = restored->canvasEffects().canvasEffectsSnapshot();
    effects.padding = 48;
    restored->canvasEffects().applyCanvasEffects(effects);
    EXPECT_EQ(restored->canvasEffects().selectedCanvasPresetId(), id);
    EXPECT_FALSE(restored->canvasEffects().isSelectedCanvasPresetDirty());
    effects.padding = 12;
    restored->canvasEffects().applyCanvasEffects(effects);
    EXPECT_FALSE(restored->canvasEffects().selectedCanvasPresetId());
}

} // namespace
