/*
 * Tests the annotation sidebar and its mockup and combine controls against a real editor state,
 * with scripted answers in place of dialogs. A test changes the state or works a control, lets the
 * sidebar catch up, and then reads the effects, the presets or the widgets. Catching up takes
 * either a turn of the event loop, which merges several changes into one refresh, or a direct call
 * of refreshIfChanged(). The tests share one fixture class, but each gets its own home folder,
 * stores and view. The locale and the palette belong to the process, so tests that change them set
 * them again before they end.
 */
#include "Features/Annotate/Components/AnnotateSidebarView.h"
#include "Features/Annotate/Components/BlurredBackgroundEffectButton.h"
#include "Features/Annotate/Components/MockupControlsSection.h"
#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Components/EditorKit/CompactColorSwatchGrid.h"
#include "Shared/Components/EditorKit/CompactSliderRow.h"
#include "Shared/Components/EditorKit/CustomWallpaperButton.h"
#include "Shared/Components/EditorKit/GradientPresetButton.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "support/ScriptedSidebarDialogs.h"
#include "support/SliderKeyTable.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <clocale>
#include <memory>

namespace {

using Section = AnnotateSidebarView::Section;

AnnotationItem sidebarItem(QRectF bounds = {20, 20, 120, 80}) {
    AnnotationProperties p;
    p.strokeColor = Qt::red;
    return {QUuid::createUuid(), AnnotationType::Rectangle{}, bounds, p};
}

// A real document and its sidebar, the stores on their own defaults file.
class SidebarTest : public ::testing::Test {
protected:
    // Members are built from top to bottom and destroyed in reverse. The stores need `defaults`,
    // the state needs the stores, and the view refers to the state, the dialogs and the managers,
    // so it comes last.
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    AnnotateCanvasPresetStore presets{defaults};
    ColorPaletteStore palette{defaults};
    // Given no resource folders, so the sidebar lists no built-in wallpapers and a test counts
    // just what it adds. The rendering test makes a manager of its own with the real folders.
    SystemWallpaperManager wallpapers{defaults, {}, {}};
    ScriptedSidebarDialogs dialogs;
    std::unique_ptr<AnnotateState> state = makeState();
    std::unique_ptr<AnnotateSidebarView> view =
        std::make_unique<AnnotateSidebarView>(*state, dialogs, wallpapers, palette);

    std::unique_ptr<AnnotateState> makeState() {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(128, 128, 128));
        return std::make_unique<AnnotateState>(std::make_shared<const QImage>(std::move(image)), std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt, false, defaults,
                                               &presets);
    }
    // One event-loop turn: the coalesced snapshot check runs.
    int refreshesAfter(const std::function<void()>& change) {
        // Runs whatever earlier changes left pending, so that their refresh is not counted as one
        // of `change`.
        QCoreApplication::processEvents();
        const int before = view->refreshCount();
        change();
        QCoreApplication::processEvents();
        return view->refreshCount() - before;
    }
    AnnotationCanvasEffects effects() const { return state->canvasEffects().canvasEffectsSnapshot(); }
    void savePreset(const std::optional<QString>& name) {
        // The answer is queued before the handler asks for it; nullopt plays the Cancel button.
        dialogs.typed.push_back(name);
        view->handleCreatePreset();
    }
};

// The sidebar compares a snapshot of the values it shows. Work on annotations is not part of it
// and must not cost a refresh, while any change of a framing value must.
TEST_F(SidebarTest, RefreshesOnlyWhenItsSnapshotChanges) {
    const AnnotationItem item = sidebarItem();
    EXPECT_EQ(refreshesAfter([&] {
                  state->saveState();
                  state->document().addAnnotation(item);
              }),
              0)
        << "drawing";
    EXPECT_EQ(refreshesAfter([&] { state->translateAnnotations(5, 5); }), 0) << "moving";
    state->document().setSelectedAnnotationIds({item.id});
    // Recolours the selected item through the strip's binding, so even a change made by way of the
    // selection leaves the sidebar alone.
    EXPECT_EQ(refreshesAfter([&] { state->quickStrokeColorBinding().setValue(QColor(Qt::blue)); }), 0)
        << "recolouring";
    EXPECT_EQ(refreshesAfter([&] { state->canvasEffects().setPadding(0.1); }), 1) << "padding by 0.1";
    EXPECT_EQ(refreshesAfter([&] {
                  // Both writes repeat the stored values, so the snapshot compares equal and
                  // nothing is redrawn.
                  state->canvasEffects().setPadding(0.1);
                  state->canvasEffects().setShadowIntensity(effects().shadowIntensity);
              }),
              0)
        << "equal values";
    EXPECT_EQ(refreshesAfter([&] {
                  state->canvasEffects().setPadding(4);
                  state->canvasEffects().setPadding(5);
                  // Three writes to two different values still end in one refresh, as the
                  // comparison waits for the event loop.
                  state->canvasEffects().setCanvasCornerRadius(3);
              }),
              1)
        << "one turn, one refresh";

    // A drag moves only the preview; the release writes the value once.
    CompactSliderRow* row = view->paddingRow();
    EXPECT_EQ(refreshesAfter([&] {
                  // While dragging, 40 is held as a preview and the stored padding stays at 5. The
                  // preview is part of the snapshot, hence the one refresh.
                  row->beginDrag();
                  row->dragTo(40);
              }),
              1);
    EXPECT_EQ(state->canvasEffects().previewPadding(), 40.0);
    EXPECT_EQ(effects().padding, 5.0);
    EXPECT_EQ(refreshesAfter([&] { row->endDrag(); }), 1);
    EXPECT_EQ(effects().padding, 40.0);
    // The release also drops the preview. If it stayed, it would go on hiding the stored value.
    EXPECT_FALSE(state->canvasEffects().previewPadding());

    AnnotateSidebarSnapshot a(*state);
    AnnotateSidebarSnapshot b = a;
    // The two snapshots differ in this field alone. Treating an absent preview as 0 would miss a
    // drag that takes the shadow down to zero.
    a.previewShadowIntensity = std::nullopt;
    b.previewShadowIntensity = 0.0;
    EXPECT_NE(a, b) << "absent and 0 differ";
}

TEST_F(SidebarTest, SectionsFollowTheMode) {
    using L = QList<Section>;
    // The sections that stay in every mode, in the order of the column. The lists are compared as
    // a whole, so a section in the wrong place fails too.
    const L framing{Section::presets, Section::gradients, Section::wallpapers,
                    Section::blurred, Section::colors,    Section::sliders};
    view->show();
    EXPECT_EQ(view->visibleSections(), (framing + L{Section::ratio, Section::alignment}));
    state->viewport().setEditorMode(AnnotateState::EditorMode::mockup);
    view->refreshIfChanged();
    EXPECT_EQ(view->visibleSections(), (framing + L{Section::ratio, Section::alignment, Section::mockup}));
    state->activateCombineMode(CombineImagesMode::autoStitch);
    view->refreshIfChanged();
    ASSERT_TRUE(state->combine().isCombineMode());
    // Combining replaces the ratio and the alignment with its own section, while the mockup
    // section depends on the editor mode and stays.
    EXPECT_EQ(view->visibleSections(), (framing + L{Section::mockup, Section::combine}));
    // Leaving the mockup mode takes away the mockup section but does not end combining.
    state->viewport().setEditorMode(AnnotateState::EditorMode::annotate);
    view->refreshIfChanged();
    EXPECT_EQ(view->visibleSections(), (framing + L{Section::combine}));
}

TEST_F(SidebarTest, PresetFlowsAskAndStore) {
    // The blanks around the name are cut off before it is stored.
    savePreset(QStringLiteral("  Shot  "));
    ASSERT_EQ(state->canvasEffects().canvasPresets().size(), 1);
    EXPECT_EQ(state->canvasEffects().canvasPresets().first().name, "Shot");
    // With no presets stored, the name offered is the count plus one.
    EXPECT_EQ(dialogs.asked.last().defaultValue, "Preset 1");
    savePreset(QStringLiteral("Shot"));
    // The newest preset is first in the list, so index 0 is the second one saved.
    EXPECT_EQ(state->canvasEffects().canvasPresets().first().name, "Shot 2") << "names stay unique";
    savePreset(QStringLiteral("   "));
    savePreset(std::nullopt);
    EXPECT_EQ(state->canvasEffects().canvasPresets().size(), 2) << "spaces only or Cancel store nothing";
    EXPECT_EQ(dialogs.asked.last().kind, "prompt") << "and warn of nothing";

    // Update asks first; a declined update changes nothing.
    state->canvasEffects().setPadding(50);
    view->refreshIfChanged();
    // The view has not been shown yet, so isVisible() would be false for anything in it;
    // isVisibleTo() tells whether the button would appear with the view.
    EXPECT_TRUE(view->updatePresetButton()->isVisibleTo(view.get()));
    // The answers are used up in order: the first update is declined, the second confirmed.
    dialogs.confirmations = {false, true};
    view->handleUpdatePreset();
    EXPECT_TRUE(state->canvasEffects().isSelectedCanvasPresetDirty());
    view->handleUpdatePreset();
    EXPECT_EQ(dialogs.asked.last().message, "Replace \"Shot 2\" with current settings?");
    EXPECT_FALSE(state->canvasEffects().isSelectedCanvasPresetDirty());
    view->refreshIfChanged();
    EXPECT_FALSE(view->updatePresetButton()->isVisibleTo(view.get()));

    // The star moves and clears.
    const AnnotateCanvasPreset first = state->canvasEffects().canvasPresets()[0];
    const AnnotateCanvasPreset second = state->canvasEffects().canvasPresets()[1];
    view->show();
    view->setPresetDropdownPresented(true);
    // Finds the star by its preset's name, its width of 18 and its tooltip, since other buttons of
    // the row may carry the same name. It searches again at each use because a click can rebuild
    // the list.
    const auto star = [&](const AnnotateCanvasPreset& p) {
        for (auto* b : view->presetDropdown()->findChildren<QAbstractButton*>())
            if (b->accessibleDescription() == p.name && b->size().width() == 18 &&
                b->toolTip().contains("default"))
                return b;
        // The cast gives both returns the same type, which the lambda needs for its result to be
        // deduced.
        return static_cast<QAbstractButton*>(nullptr);
    };
    ASSERT_TRUE(star(first));
    star(first)->click();
    // The list takes in the new default during this turn; without it the tooltip read next could
    // be the old one.
    QCoreApplication::processEvents();
    EXPECT_EQ(state->canvasEffects().defaultCanvasPresetId(), first.id);
    EXPECT_EQ(star(first)->toolTip(), "Clear default preset");
    star(second)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(state->canvasEffects().defaultCanvasPresetId(), second.id) << "the star moves";
    // Clicking the star of the preset that already is the default takes the default away.
    star(second)->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->canvasEffects().defaultCanvasPresetId()) << "and clears";
    EXPECT_TRUE(view->isPresetDropdownPresented()) << "starring leaves the list open";

    // Delete asks; the selected preset goes with its checkmark.
    dialogs.confirmations = {false, true};
    // Declined by the first answer, so both presets are still there; the second call deletes.
    view->handleDeletePreset(first);
    EXPECT_EQ(state->canvasEffects().canvasPresets().size(), 2);
    view->handleDeletePreset(first);
    EXPECT_EQ(dialogs.asked.last().message, "Delete \"Shot 2\"?");
    EXPECT_EQ(state->canvasEffects().canvasPresets().size(), 1);
    view->refreshIfChanged();
    // The deleted preset was the selected one, so the button falls back to its prompt and does not
    // move on to "Shot".
    EXPECT_EQ(view->presetDropdownButton()->text(), "Select preset");

    // None is highlighted right after use and loses it with any change.
    view->noneButton()->click();
    view->refreshIfChanged();
    EXPECT_EQ(view->noneButton()->accessibleDescription(), "selected");
    // A corner radius of 4 is enough to leave the bare state, and the highlight goes with it.
    state->canvasEffects().setCanvasCornerRadius(4);
    view->refreshIfChanged();
    EXPECT_EQ(view->noneButton()->accessibleDescription(), "");
}

TEST_F(SidebarTest, TwentyPresetsDisableTheAddRow) {
    for (int i = 0; i < 20; ++i) {
        // Gives each preset a padding of its own, from 1 to 20.
        state->canvasEffects().setPadding(i + 1);
        ASSERT_EQ(state->canvasEffects().saveCurrentCanvasAsPreset(QStringLiteral("P%1").arg(i)),
                  AnnotateCanvasEffectsState::CanvasPresetMutationResult::success);
    }
    view->show();
    view->refreshIfChanged();
    view->setPresetDropdownPresented(true);
    EXPECT_FALSE(view->addPresetButton()->isEnabled());
    // Calls the handler past the disabled button, which shows that the handler keeps the limit by
    // itself.
    view->handleCreatePreset();
    EXPECT_EQ(dialogs.asked.last().kind, "inform") << "the limit alert, no prompt";
    EXPECT_EQ(state->canvasEffects().canvasPresets().size(), 20);
    state->canvasEffects().deleteCanvasPreset(state->canvasEffects().canvasPresets().last().id);
    view->refreshIfChanged();
    EXPECT_TRUE(view->addPresetButton()->isEnabled());
    // The prompt is cancelled, so nothing is stored. With 19 presets left it still had to offer
    // the twentieth name.
    dialogs.typed.push_back(std::nullopt);
    view->handleCreatePreset();
    EXPECT_EQ(dialogs.asked.last().defaultValue, "Preset 20");
}

// Typed values are read in the C notation whatever the process locale says.
TEST_F(SidebarTest, TypedValuesClampAndIgnoreTheLocale) {
    // Copied into a string at once, because the next setlocale call may overwrite the buffer
    // behind the pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // German writes the decimal sign as a comma, so a reader that followed the locale would stop
    // at the point in "12.6".
    ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8")) << "scripts/install-deps generates the locale";
    CompactSliderRow* row = view->paddingRow();
    struct Case {
        const char* typed;
        double stored;
        const char* shown;
    };
    // Padding is held within 0 to 300. 12.6 is stored as typed and only its display is rounded, to
    // 13. "+7" comes last on purpose, as the rejected inputs below have to leave that 7 in place.
    for (const Case& c : {Case{"500", 300, "300"}, Case{"-10", 0, "0"}, Case{"12.6", 12.6, "13"},
                          Case{"1e2", 100, "100"}, Case{"+7", 7, "7"}}) {
        row->field()->setText(QString::fromLatin1(c.typed));
        row->applyTextValue();
        EXPECT_EQ(effects().padding, c.stored) << c.typed;
        EXPECT_EQ(row->field()->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // Blanks, a comma, "nan", an empty field and letters are refused as a whole. The value stays,
    // and the field goes back to showing it.
    for (const char* bad : {" 5", "5 ", "5,0", "nan", "", "abc"}) {
        row->field()->setText(QString::fromLatin1(bad));
        row->applyTextValue();
        EXPECT_EQ(effects().padding, 7.0) << bad;
        EXPECT_EQ(row->field()->text(), "7") << bad;
    }
    // The shadow's fraction is typed and shown as a number of percent.
    view->shadowRow()->field()->setText("35");
    view->shadowRow()->applyTextValue();
    EXPECT_DOUBLE_EQ(effects().shadowIntensity, 0.35);
    EXPECT_EQ(view->shadowRow()->field()->text(), "35");
    std::setlocale(LC_ALL, previous.c_str());
}

// A key on a framing or mockup slider moves its value by one of its own units from the whole unit
// it shows (a pixel, 1 % of the shadow, a degree, 0.01 of the depth), Page Up by ten; at the bound
// it writes nothing.
TEST_F(SidebarTest, SliderKeysStepByTheValuesUnit) {
    state->viewport().setEditorMode(AnnotateState::EditorMode::mockup);
    MockupControlsSection mockup(state->mockup());
    // Sets a value the way a user types it. `shown` is the factor from the stored to the displayed
    // number, so the shadow's 0.5 with a factor of 100 is typed as "50".
    const auto typed = [](CompactSliderRow* row, double shown = 1) {
        return [row, shown](double v) {
            row->field()->setText(QString::number(v * shown));
            row->applyTextValue();
        };
    };
    // `i` is captured by value, because the returned function is called long after moved() has
    // ended.
    const auto moved = [&](int i) { return [&, i](double v) { mockup.sliders()[i]->moveTo(v); }; };
    // `start`, `unit` and `maximum` are in stored units. Some starts lie between two whole units,
    // to show that the first key press steps from the rounded value.
    const struct {
        const char* name;
        SidebarSlider* slider;
        std::function<void(double)> set;
        double start, unit, maximum;
        std::function<double()> stored;
    } rows[] = {
        {"padding", view->paddingRow()->slider(), typed(view->paddingRow()), 40.3, 1, 300,
         [&] { return effects().padding; }},
        {"shadow", view->shadowRow()->slider(), typed(view->shadowRow(), 100), 0.5, 0.01, 1,
         [&] { return effects().shadowIntensity; }},
        {"corners", view->cornersRow()->slider(), typed(view->cornersRow()), 12, 1, 60,
         [&] { return effects().cornerRadius; }},
        {"rotation", mockup.sliders()[0]->slider(), moved(0), 2.4, 1, 45,
         [&] { return state->mockup().mockupRotationX(); }},
        {"depth", mockup.sliders()[3]->slider(), moved(3), 0.5, 0.01, 1,
         [&] { return state->mockup().mockupPerspective(); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        r.set(r.start);
        // For padding 40.3 rounds to 40, so Right has to give 41 and not 41.3.
        const double start = std::round(r.start / r.unit) * r.unit;
        QTest::keyClick(r.slider, Qt::Key_Right);
        EXPECT_NEAR(r.stored(), start + r.unit, 1e-3);
        QTest::keyClick(r.slider, Qt::Key_Left);
        // Two presses, to go below the start: padding goes from 41 to 39. Page Up then adds ten,
        // which is nine above the start, or 49.
        QTest::keyClick(r.slider, Qt::Key_Left);
        EXPECT_NEAR(r.stored(), start - r.unit, 1e-3);
        QTest::keyClick(r.slider, Qt::Key_PageUp);
        EXPECT_NEAR(r.stored(), start + 9 * r.unit, 1e-3);
        QTest::keyClick(r.slider, Qt::Key_End);
        EXPECT_DOUBLE_EQ(r.stored(), r.maximum);
        // Attached after the End key, so it counts just the two presses made at the maximum.
        QSignalSpy writes(r.slider, &SidebarSlider::keyStepped);
        QTest::keyClick(r.slider, Qt::Key_Right);
        QTest::keyClick(r.slider, Qt::Key_PageUp);
        EXPECT_EQ(writes.count(), 0) << "a press at the bound writes nothing";
    }
}

// Every arrow key, with Shift or on the keypad too, moves a framing or mockup slider one unit it
// shows, Page Up and Down ten, and a screen reader hears the value shown. (The annotation editor
// keeps no undo steps of its framing.)
TEST_F(SidebarTest, EveryArrowKeyStepsOneShownUnitAsAScreenReaderHearsIt) {
    state->viewport().setEditorMode(AnnotateState::EditorMode::mockup);
    MockupControlsSection mockup(state->mockup());
    // Describes one mockup slider for the shared key check. `decimals` and `suffix` have to match
    // those of the slider's own label, because the expected text is formatted from them.
    const auto moved = [&](const char* name, int index, double start, double unit, double minimum,
                           double maximum, int decimals, const QString& suffix,
                           std::function<double()> stored) {
        // The lambdas below copy this pointer, so `mockup` has to live until the check is done.
        MockupSlider* m = mockup.sliders()[index];
        return SliderKeyCase{
            name,
            m->slider(),
            start,
            unit,
            minimum,
            maximum,
            [m](double v) { m->moveTo(v); },
            std::move(stored),
            [m] { return m->valueLabel()->text(); },
            [decimals, suffix](double v) { return MockupSlider::format(v, decimals, suffix); },
            1.0,
            {}};
    };
    const QString degrees = QStringLiteral("°");
    // Each start lies at least ten units inside its range, which leaves Page Up and Page Down room
    // to step in full. Rotation y starts at -20, for example, 25 degrees above its minimum.
    for (const SliderKeyCase& c :
         {sliderRowCase("padding", view->paddingRow(), 40, 1, 300, [&] { return effects().padding; }),
          sliderRowCase("shadow", view->shadowRow(), 0.5, 0.01, 1, [&] { return effects().shadowIntensity; }),
          sliderRowCase("corners", view->cornersRow(), 30, 1, 60, [&] { return effects().cornerRadius; }),
          moved("rotation x", 0, 0, 1, -45, 45, 1, degrees,
                [&] { return state->mockup().mockupRotationX(); }),
          moved("rotation y", 1, -20, 1, -45, 45, 1, degrees,
                [&] { return state->mockup().mockupRotationY(); }),
          moved("rotation z", 2, 90, 1, -180, 180, 1, degrees,
                [&] { return state->mockup().mockupRotationZ(); }),
          moved("depth", 3, 0.5, 0.01, 0.1, 1, 2, {}, [&] { return state->mockup().mockupPerspective(); })})
        expectKeysStepOneShownUnit(c);
}

TEST_F(SidebarTest, FramingRules) {
    // Padding on a bare canvas turns it white; the alignment rule raises padding to 24.
    state->canvasEffects().setPadding(10);
    view->chooseAlignment(ImageAlignment::topLeft);
    EXPECT_EQ(effects().imageAlignment, ImageAlignment::topLeft);
    EXPECT_EQ(effects().padding, 24.0);
    EXPECT_EQ(effects().backgroundStyle, BackgroundStyle(BackgroundStyle::SolidColor{QColor(Qt::white)}));
    // Back to no background and no padding, the starting point for the gradient.
    state->canvasEffects().resetCanvasEffectsToNone();
    view->selectGradient(GradientPreset::bluePurple);
    EXPECT_EQ(effects().padding, 24.0) << "a gradient on no padding bumps it";
    // With a gradient in place the same rule raises the padding but must not replace the
    // background with white.
    state->canvasEffects().setPadding(10);
    view->chooseAlignment(ImageAlignment::right);
    EXPECT_EQ(effects().backgroundStyle,
              BackgroundStyle(BackgroundStyle::Gradient{GradientPreset::bluePurple}));
    EXPECT_EQ(effects().padding, 24.0);
    // A padding of 0 tells whether the centre follows the rule of the other alignments; it does
    // not, and the 0 stays.
    state->canvasEffects().setPadding(0);
    view->chooseAlignment(ImageAlignment::center);
    EXPECT_EQ(effects().padding, 0.0) << "the centre changes only the alignment";
    view->selectGradient(GradientPreset::greenBlue);
    // Choosing the gradient before raised the padding from 0 to 24. It is set to 10 here to show
    // that just a padding of 0 is raised.
    state->canvasEffects().setPadding(10);
    view->selectGradient(GradientPreset::pinkOrange);
    EXPECT_EQ(effects().padding, 10.0) << "padding above 0 stays";
    view->refreshIfChanged();
    EXPECT_TRUE(view->gradientButtons()[0]->isSelected());

    // Blurred effects: disabled on a gradient; on a wallpaper, a blurred picture and a colour they work.
    view->refreshIfChanged();
    for (auto* b : view->blurredButtons())
        EXPECT_FALSE(b->isEnabled());
    // Calls the view past its disabled buttons: on a gradient the request itself has no effect.
    view->selectBlurredEffect(BlurredBackgroundEffect::vivid);
    EXPECT_FALSE(state->canvasEffects().isBlurredBackgroundEffectActive());
    // Only the address is compared, so no picture is written at this path.
    const QUrl picture = QUrl::fromLocalFile(home.filePath("wall.png"));
    view->selectWallpaper(picture);
    view->refreshIfChanged();
    for (auto* b : view->blurredButtons()) {
        EXPECT_TRUE(b->isEnabled());
        EXPECT_FALSE(b->isSelected());
    }
    view->selectBlurredEffect(BlurredBackgroundEffect::frosted);
    EXPECT_TRUE(view->isBlurredEffectSelected(BlurredBackgroundEffect::frosted));
    // Choosing the active effect again switches it off and returns to the plain wallpaper with the
    // same address.
    view->selectBlurredEffect(BlurredBackgroundEffect::frosted);
    EXPECT_FALSE(state->canvasEffects().isBlurredBackgroundEffectActive());
    EXPECT_EQ(effects().backgroundStyle, BackgroundStyle(BackgroundStyle::Wallpaper{picture}));
    // Set on the state directly and not chosen in the view, so switching off has to work for a
    // blurred background of any origin.
    state->canvasEffects().setBackgroundStyle(BackgroundStyle::Blurred{picture});
    ASSERT_TRUE(state->canvasEffects().isBlurredBackgroundEffectActive());
    view->selectBlurredEffect(effects().blurredBackgroundEffect);
    EXPECT_EQ(effects().backgroundStyle, BackgroundStyle(BackgroundStyle::Wallpaper{picture}));
    EXPECT_FALSE(state->canvasEffects().isBlurredBackgroundEffectActive());
    // A solid colour holds no picture, yet an effect can be chosen on it.
    state->canvasEffects().setBackgroundStyle(BackgroundStyle::SolidColor{QColor(Qt::red)});
    view->selectBlurredEffect(BlurredBackgroundEffect::dim);
    EXPECT_TRUE(view->isBlurredEffectSelected(BlurredBackgroundEffect::dim));

    // A colour swatch makes a solid background and never touches padding.
    state->canvasEffects().setPadding(0);
    view->refreshIfChanged();
    view->colorGrid()->swatches()[3]->click();
    EXPECT_EQ(effects().backgroundStyle,
              BackgroundStyle(BackgroundStyle::SolidColor{CompactColorSwatchGrid::standardColors()[3]}));
    EXPECT_EQ(effects().padding, 0.0);
}

TEST_F(SidebarTest, RemovingTheWallpaperInUseResetsTheCanvas) {
    // Written to disk as a real picture, since the sidebar imports it as a user's file.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = home.filePath("mine.png");
    ASSERT_TRUE(image.save(path));
    // One answer for each of the two file dialogs, both with the same path.
    dialogs.chosenFiles = {QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)};
    view->addWallpaper();
    view->addWallpaper();
    ASSERT_EQ(wallpapers.customWallpapers().size(), 1) << "the same file is one wallpaper";
    const auto item = wallpapers.customWallpapers().first();
    EXPECT_EQ(effects().backgroundStyle, BackgroundStyle(BackgroundStyle::Wallpaper{item.fullImageURL}));
    // The padding was 0, so a wallpaper raises it as a gradient does.
    EXPECT_EQ(effects().padding, 24.0);
    // Gives the reset something to undo besides the background.
    state->canvasEffects().setCanvasCornerRadius(12);
    QList<CustomWallpaperButton*> custom;
    // Picks out the tiles that carry a remove badge from the list of wallpaper buttons.
    for (auto* b : view->wallpaperButtons())
        if (auto* c = qobject_cast<CustomWallpaperButton*>(b))
            custom << c;
    ASSERT_EQ(custom.size(), 1);
    // Plays the pointer over the tile, as it would be when a user reaches for the badge.
    custom.first()->setHovering(true);
    custom.first()->removeBadge()->click();
    EXPECT_TRUE(wallpapers.customWallpapers().isEmpty());
    // Removing the file alone would leave the canvas pointing at a wallpaper that is gone, so all
    // effects are cleared, the corner radius among them.
    EXPECT_TRUE(state->canvasEffects().isNoneCanvasEffectsActive());
    EXPECT_EQ(effects().cornerRadius, 0.0);
}

} // namespace

#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDir>

namespace {

// The column with the built-in wallpapers and a wallpaper background (so the blurred tiles show
// it), light and dark: written under $ZR_RENDER_DIR for a person to look at, and checked to show
// the first gradient and a thumbnail.
TEST_F(SidebarTest, RendersInLightAndDark) {
    SystemWallpaperManager builtIn(defaults, SystemWallpaperManager::defaultResourceFolders(), {});
    builtIn.loadDefaultWallpapers();
    // Loading ends in the background. The test waits for it to be over and to have found
    // something, for ten seconds at most.
    ASSERT_TRUE(
        waitUntil([&] { return !builtIn.isLoading() && !builtIn.defaultWallpapers().isEmpty(); }, 10000));
    const QUrl wallpaper = builtIn.defaultWallpapers().first().fullImageURL;
    state->canvasEffects().setBackgroundStyle(BackgroundStyle::Wallpaper{wallpaper});
    state->canvasEffects().setPadding(24);
    // The picture also arrives in the cache later than it is set; drawing earlier would show the
    // blurred tiles without it.
    ASSERT_TRUE(
        waitUntil([&] { return bool(state->canvasEffects().cachedBackgroundImage(wallpaper)); }, 10000));
    for (const auto& [name, look] : {std::pair{QStringLiteral("light"), ViewRendering::lightTestPalette()},
                                     std::pair{QStringLiteral("dark"), ViewRendering::darkTestPalette()}}) {
        SCOPED_TRACE(name.toStdString());
        QApplication::setPalette(look);
        // Built anew for each look, after the palette is set, so no widget keeps colours from the
        // pass before.
        AnnotateSidebarView column(*state, dialogs, builtIn, palette);
        column.resize(240, 900);
        column.setAutoFillBackground(true);
        column.show();
        // Each new column loads its thumbnails again, so the wait is repeated here.
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto tiles = column.wallpaperButtons();
                return !tiles.isEmpty() && !tiles.first()->thumbnail().isNull();
            },
            10000));
        QApplication::processEvents();
        // Grabs the widget inside the scroll area and not the view, so parts that would need
        // scrolling are in the picture too.
        const QImage image = ViewRendering::grab(*column.widget());
        if (const QByteArray out = qgetenv("ZR_RENDER_DIR"); !out.isEmpty())
            image.save(
                QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("sidebar-%1.png").arg(name)));
        // The button's centre is relative to its parent, and adding the parent's offset gives a
        // point in the grabbed widget. Below, the device pixel ratio turns it into image pixels:
        // at a ratio of 2, (30, 40) is read at (60, 80).
        const QPoint gradient =
            column.gradientButtons().first()->geometry().center() +
            column.gradientButtons().first()->parentWidget()->mapTo(column.widget(), QPoint());
        const QColor c = image.pixelColor(gradient * image.devicePixelRatio());
        EXPECT_GT(c.red(), c.blue()) << "pink to orange";
    }
    QApplication::setPalette(ViewRendering::lightTestPalette());

    // Mockup and combine together: the column ends with both control groups.
    state->viewport().setEditorMode(AnnotateState::EditorMode::mockup);
    state->activateCombineMode(CombineImagesMode::autoStitch);
    AnnotateSidebarView column(*state, dialogs, builtIn, palette);
    // Taller than the 900 used above, to hold the two extra groups.
    column.resize(240, 1500);
    column.show();
    QApplication::processEvents();
    const QImage image = ViewRendering::grab(*column.widget());
    if (const QByteArray out = qgetenv("ZR_RENDER_DIR"); !out.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("sidebar-mockup-combine.png")));
    // A larger top lies further down, so the combine group has to follow the mockup group.
    EXPECT_GT(column.section(Section::combine)->geometry().top(),
              column.section(Section::mockup)->geometry().top());
}

} // namespace

#include "Features/Annotate/Components/AnnotateCombineControlsView.h"
#include "Features/Annotate/Components/MockupControlsSection.h"
#include "Features/Annotate/Components/MockupPresetBarInline.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>

namespace {

// One plain colour throughout, so a single pixel is enough to tell which picture it is.
SharedImage solidImage(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return std::make_shared<const QImage>(std::move(image));
}

TEST_F(SidebarTest, CombineRowsChevronsAndFreeCanvas) {
    // The document's own image is the first row, before anything is imported.
    state->activateCombineMode(CombineImagesMode::autoStitch);
    AnnotateCombineControlsView controls(*state);
    ASSERT_EQ(controls.rows().size(), 1);
    EXPECT_EQ(controls.imageCountLabel()->text(), "1");
    EXPECT_FALSE(controls.rows()[0].up->isEnabled());
    EXPECT_FALSE(controls.rows()[0].down->isEnabled()) << "one image: both chevrons off";

    state->addImportedImage(solidImage({200, 150}, Qt::red), std::nullopt);
    state->addImportedImage(solidImage({200, 150}, Qt::blue), std::nullopt);
    // No refresh is asked for here: the controls follow the state when an image is added.
    ASSERT_EQ(controls.rows().size(), 3);
    QStringList titles;
    for (const auto& row : controls.rows())
        titles << row.title->text();
    EXPECT_EQ(titles, (QStringList{"Image 1", "Image 2", "Image 3"}));
    EXPECT_FALSE(controls.rows()[0].up->isEnabled());
    EXPECT_TRUE(controls.rows()[1].up->isEnabled() && controls.rows()[1].down->isEnabled());
    EXPECT_FALSE(controls.rows()[2].down->isEnabled());
    // The pictures in combine order, by colour.
    const auto order = [&] {
        QList<QColor> colours;
        for (const auto& item : state->document().annotations())
            if (const auto* e = item.type.as<AnnotationType::EmbeddedImage>())
                colours << state->document().embeddedImageAssets().value(e->assetId)->pixelColor(0, 0);
        return colours;
    };
    ASSERT_EQ(order(), (QList<QColor>{Qt::red, Qt::blue}));
    // Row 1 is "Image 2", the red picture. Moving it down puts it behind the blue one.
    controls.rows()[1].down->click();
    EXPECT_EQ(order(), (QList<QColor>{Qt::blue, Qt::red})) << "the second image moved one later";

    // Smart names the direction it resolved to; a chosen direction hides it.
    EXPECT_FALSE(controls.resolvedDirectionLabel()->isHidden());
    // Which way the automatic mode turns depends on the picture sizes, so the label is compared
    // with the state's answer and not with a fixed word.
    EXPECT_EQ(controls.resolvedDirectionLabel()->text(),
              state->combine().combineResolvedDirection() == CombineImagesDirection::horizontal ? "Horizontal"
                                                                                                : "Vertical");
    controls.directionButtons()[2]->click();
    EXPECT_EQ(state->combine().combineDirection(), CombineImagesDirection::vertical);
    EXPECT_TRUE(controls.resolvedDirectionLabel()->isHidden());

    // A free canvas dims and disables the direction and the gap, never the order.
    controls.modeButtons()[1]->click();
    ASSERT_EQ(state->combine().combineMode(), CombineImagesMode::freeCanvas);
    // The two blocks are switched off for input and also dimmed, which are separate settings, so
    // both are checked.
    for (QWidget* block : {controls.arrangementBlock(), controls.spacingBlock()}) {
        EXPECT_FALSE(block->isEnabled());
        auto* dim = qobject_cast<QGraphicsOpacityEffect*>(block->graphicsEffect());
        ASSERT_TRUE(dim);
        EXPECT_DOUBLE_EQ(dim->opacity(), 0.45);
    }
    EXPECT_TRUE(controls.rows()[1].up->isEnabled());
    controls.modeButtons()[0]->click();
    EXPECT_TRUE(controls.spacingBlock()->isEnabled());
    // The effect is taken off altogether, not just set to full opacity.
    EXPECT_FALSE(controls.spacingBlock()->graphicsEffect());

    controls.gapRow()->field()->setText("120");
    controls.gapRow()->applyTextValue();
    EXPECT_EQ(state->combine().combineGap(), 80.0) << "the gap row stops at 80";
}

TEST_F(SidebarTest, MockupPresetsAndSliders) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Under a locale with a decimal comma the labels still have to read "20.0°" and "0.20".
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    state->viewport().setEditorMode(AnnotateState::EditorMode::mockup);
    MockupControlsSection section(state->mockup());
    MockupPresetBarInline bar(state->mockup(), DefaultPresets::all());
    ASSERT_EQ(bar.buttons().size(), 8);
    MockupPresetButtonInline* dramatic = bar.buttons().last();
    ASSERT_EQ(dramatic->preset().name, "Dramatic");
    dramatic->click();
    QStringList shown;
    for (MockupSlider* s : section.sliders())
        shown << s->valueLabel()->text();
    // The three rotations around x, y and z and then the depth, in the order of the sliders. The
    // section picks up a preset chosen in the bar because both work on the same mockup state.
    EXPECT_EQ(shown, (QStringList{"20.0°", "-30.0°", "5.0°", "0.20"}));
    EXPECT_TRUE(dramatic->isSelected());
    EXPECT_FALSE(bar.buttons().first()->isSelected());
    // -200 is outside the range of -180 to 180 and is written as the nearest bound.
    section.sliders()[2]->moveTo(-200);
    EXPECT_EQ(state->mockup().mockupRotationZ(), -180.0) << "a slider writes within its range";
    EXPECT_TRUE(dramatic->isSelected()) << "editing by hand keeps the highlight";
    // Unlike an edit by hand, the reset drops the preset and takes its highlight along.
    section.resetButton()->click();
    EXPECT_FALSE(dramatic->isSelected());
    EXPECT_EQ(section.sliders()[0]->valueLabel()->text(), "0.0°");
    std::setlocale(LC_ALL, previous.c_str());

    // The built-in presets keep their identity from one run to the next.
    EXPECT_EQ(DefaultPresets::all().last().id, QUuid(QStringLiteral("6d6f636b-7570-4000-8000-000000000008")));
    QSet<QUuid> ids;
    for (const MockupPreset& p : DefaultPresets::all())
        ids.insert(p.id);
    // A set drops duplicates, so eight entries mean that no two presets share an id.
    EXPECT_EQ(ids.size(), 8);

    // A thumbnail leans the way the renderer's projection does: a right tilt is wider on one side.
    const QImage left = MockupPresetButtonInline::thumbnail(MockupPreset::leftTilt());
    const QImage right = MockupPresetButtonInline::thumbnail(MockupPreset::rightTilt());
    // Counts the near-white pixels of the card in one half of the thumbnail. The half that shows
    // the taller side of the leaning card has more of them.
    const auto whites = [](const QImage& image, bool leftHalf) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = leftHalf ? 0 : image.width() / 2; x < (leftHalf ? image.width() / 2 : image.width());
                 ++x)
                n += image.pixelColor(x, y).lightness() > 240;
        return n;
    };
    EXPECT_NE(whites(left, true), whites(left, false)) << "the card leans";
    // The two tilts mirror each other, so the left half of one is compared with the right half of
    // the other. The three pixels of tolerance allow for rounding at the edges.
    EXPECT_NEAR(whites(left, true), whites(right, false), 3) << "the other way for the other tilt";
    EXPECT_NEAR(whites(left, false), whites(right, true), 3);
}

} // namespace

// The wheel over the Padding slider leaves the padding as it was and scrolls the column: the slider
// hands the wheel on (Qt passes an ignored wheel up to the parents, here the column's viewport)
// and takes it only once it holds the focus.
TEST_F(SidebarTest, WheelOverASliderScrollsTheColumn) {
    // At 320 pixels in height the column cannot fit, so there is something to scroll.
    view->resize(260, 320);
    view->show();
    QCoreApplication::processEvents();
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the column is taller than the view";
    SidebarSlider* slider = view->paddingRow()->slider();
    // Puts the slider in view and moves the scroll bar away from the top, which the upward notch
    // below needs.
    view->ensureWidgetVisible(slider, 0, 40);
    QCoreApplication::processEvents();
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0) << "room to scroll back up";
    const double padding = effects().padding;
    // Sends one notch of the wheel, 120 units upward, which lowers the scroll bar's value. The
    // result tells whether the receiver kept the event.
    const auto notch = [](QWidget* over, QPointF at) {
        QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(over, &wheel);
        return wheel.isAccepted();
    };
    const QPointF onSlider = slider->rect().center();
    // The slider has no focus here, so it must refuse every notch and keep its value.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(notch(slider, onSlider)) << "handed on";
    EXPECT_EQ(effects().padding, padding);
    EXPECT_FALSE(state->document().hasUnsavedChanges());
    // The event was sent straight to the slider and has gone no further. The next step hands the
    // same notch to the viewport, as the way up through the parents would.
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_TRUE(notch(view->viewport(), slider->mapTo(view->viewport(), onSlider)));
    EXPECT_LT(bar->value(), scrolled) << "the column moves";
}

// In a column of the width the sidebar asks for, every ratio tile shows its label whole, the
// selected (bold) one included.
TEST_F(SidebarTest, RatioLabelsFitTheirTiles) {
    // The width comes from the sidebar itself, so the test fails if that request falls behind the
    // labels.
    view->resize(view->requiredColumnWidth(), 900);
    view->show();
    // Goes through each orientation, as the tiles may get different labels with it and a new
    // selection.
    for (AspectRatioOrientation orientation : EnumCases<AspectRatioOrientation>::all) {
        state->canvasEffects().setAspectRatioOrientation(orientation);
        QCoreApplication::processEvents();
        for (QAbstractButton* tile : view->ratioButtons())
            EXPECT_GE(tile->width(), tile->sizeHint().width()) << tile->text().toStdString();
    }
}
