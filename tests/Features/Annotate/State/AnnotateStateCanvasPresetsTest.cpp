#include "AnnotateStateFixture.h"

#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"

namespace {

using Result = AnnotateState::CanvasPresetMutationResult;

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
        first->setPadding(48);
        first->setShadowIntensity(0.6);
        EXPECT_EQ(first->saveCurrentCanvasAsPreset("Framed"), Result::success);
        const QUuid id = *first->selectedCanvasPresetId();
        first->setDefaultCanvasPreset(id);
        return id;
    }
};

TEST_F(CanvasPresetsTest, DirtyFlagFollowsEveryCanvasEffectChange) {
    auto state = makeEditor();
    state->setPadding(24);
    ASSERT_EQ(state->saveCurrentCanvasAsPreset("  Wide  "), Result::success);
    EXPECT_EQ(state->canvasPresets().first().name, "Wide");
    EXPECT_FALSE(state->isSelectedCanvasPresetDirty());

    state->setPadding(30);
    EXPECT_TRUE(state->isSelectedCanvasPresetDirty());
    EXPECT_TRUE(state->canUpdateSelectedCanvasPreset());
    // Back within the tolerance: clean again.
    state->setPadding(24.00001);
    EXPECT_FALSE(state->isSelectedCanvasPresetDirty());
    // A slider preview is not committed and does not count.
    state->setPreviewPadding(80);
    EXPECT_FALSE(state->isSelectedCanvasPresetDirty());

    state->setPadding(30);
    ASSERT_EQ(state->updateSelectedCanvasPreset(), Result::success);
    EXPECT_FALSE(state->isSelectedCanvasPresetDirty());
    EXPECT_DOUBLE_EQ(store.loadPresets().first().payload.padding, 30);

    // Reset to none selects nothing, so nothing is dirty.
    state->resetCanvasEffectsToNone();
    EXPECT_FALSE(state->selectedCanvasPresetId());
    EXPECT_FALSE(state->isSelectedCanvasPresetDirty());
    EXPECT_EQ(state->updateSelectedCanvasPreset(), Result::presetNotFound);
}

TEST_F(CanvasPresetsTest, DefaultPresetAppliesToNewImagesWithoutMarkingThem) {
    const QUuid id = storeDefaultPreset();

    auto state = makeEditor();
    EXPECT_EQ(state->defaultCanvasPresetId(), id);
    EXPECT_EQ(state->selectedCanvasPresetId(), id);
    EXPECT_DOUBLE_EQ(state->canvasEffectsSnapshot().padding, 48);
    EXPECT_FALSE(state->document().hasUnsavedChanges());
    EXPECT_TRUE(state->isDefaultCanvasPresetAutoApplied());
    EXPECT_TRUE(state->requiresRenderedOutputForSharing());

    // A user change takes the automatic application over.
    state->setCanvasCornerRadius(8);
    EXPECT_FALSE(state->isDefaultCanvasPresetAutoApplied());
    EXPECT_TRUE(state->document().hasUnsavedChanges());
    EXPECT_TRUE(state->isSelectedCanvasPresetDirty());

    // A new base image gets the default again.
    state->resetCanvasEffectsToNone();
    state->loadImage(solidImage(100, 100), std::nullopt);
    EXPECT_DOUBLE_EQ(state->canvasEffectsSnapshot().padding, 48);
    EXPECT_FALSE(state->document().hasUnsavedChanges());
    EXPECT_TRUE(state->isDefaultCanvasPresetAutoApplied());

    // An editor that restores a session, and the in-place surface, apply nothing.
    EXPECT_DOUBLE_EQ(makeEditor(false)->canvasEffectsSnapshot().padding, 0);
    AnnotateState inPlace(defaults, &store);
    EXPECT_FALSE(inPlace.selectedCanvasPresetId());
}

TEST_F(CanvasPresetsTest, DefaultMatchingTheCanvasAlreadyCountsAsUnchanged) {
    auto first = makeEditor(false);
    ASSERT_EQ(first->saveCurrentCanvasAsPreset("Plain"), Result::success);
    first->setDefaultCanvasPreset(*first->selectedCanvasPresetId());

    auto state = makeEditor();
    EXPECT_TRUE(state->selectedCanvasPresetId());
    EXPECT_FALSE(state->isDefaultCanvasPresetAutoApplied());
    EXPECT_FALSE(state->requiresRenderedOutputForSharing());
}

TEST_F(CanvasPresetsTest, SavingRulesAndNames) {
    auto state = makeEditor();
    EXPECT_EQ(state->nextSuggestedCanvasPresetName(), "Preset 1");
    EXPECT_EQ(state->saveCurrentCanvasAsPreset(" \n "), Result::emptyName);
    ASSERT_EQ(state->saveCurrentCanvasAsPreset("Dark"), Result::success);
    ASSERT_EQ(state->saveCurrentCanvasAsPreset("dark"), Result::success);
    ASSERT_EQ(state->saveCurrentCanvasAsPreset("DARK"), Result::success);
    EXPECT_EQ(state->canvasPresets()[0].name, "DARK 3");
    EXPECT_EQ(state->canvasPresets()[1].name, "dark 2");
    EXPECT_FALSE(state->document().hasUnsavedChanges());

    // A colour without a stored form has no payload.
    state->setBackgroundStyle(BackgroundStyle::SolidColor{QColor()});
    EXPECT_EQ(state->saveCurrentCanvasAsPreset("Wild"), Result::payloadUnavailable);
    EXPECT_EQ(state->updateSelectedCanvasPreset(), Result::payloadUnavailable);
    state->setBackgroundStyle(BackgroundStyle());

    while (!state->isCanvasPresetLimitReached())
        ASSERT_EQ(state->saveCurrentCanvasAsPreset("More"), Result::success);
    EXPECT_EQ(state->saveCurrentCanvasAsPreset("One too many"), Result::limitReached);
    EXPECT_EQ(store.loadPresets().size(), AnnotateState::canvasPresetLimit);
}

TEST_F(CanvasPresetsTest, DeletingTheDefaultClearsItEverywhere) {
    const QUuid id = storeDefaultPreset();
    auto state = makeEditor(false);
    EXPECT_FALSE(state->deleteCanvasPreset(QUuid::createUuid()));
    state->applyCanvasPreset(state->canvasPresets().first(), true);
    EXPECT_TRUE(state->document().hasUnsavedChanges());
    EXPECT_TRUE(state->deleteCanvasPreset(id));
    EXPECT_FALSE(state->selectedCanvasPresetId());
    EXPECT_FALSE(state->defaultCanvasPresetId());
    EXPECT_TRUE(store.loadPresets().isEmpty());
    EXPECT_FALSE(store.loadDefaultPresetId({}));
}

TEST_F(CanvasPresetsTest, RestoredSessionFindsItsPreset) {
    const QUuid id = storeDefaultPreset();
    auto source = makeEditor();
    source->setPadding(60);
    const AnnotationSessionData session = source->sessionSnapshot({});

    auto restored = makeEditor(false);
    restored->restoreSession(session);
    EXPECT_EQ(restored->selectedCanvasPresetId(), id);
    EXPECT_TRUE(restored->isSelectedCanvasPresetDirty());

    // Without a preferred preset the first one with the same effects is selected, clean.
    AnnotationCanvasEffects effects = restored->canvasEffectsSnapshot();
    effects.padding = 48;
    restored->applyCanvasEffects(effects);
    EXPECT_EQ(restored->selectedCanvasPresetId(), id);
    EXPECT_FALSE(restored->isSelectedCanvasPresetDirty());
    effects.padding = 12;
    restored->applyCanvasEffects(effects);
    EXPECT_FALSE(restored->selectedCanvasPresetId());
}

} // namespace
