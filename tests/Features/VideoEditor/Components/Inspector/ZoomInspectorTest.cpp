/*
 * Drives the zoom inspector, its centre picker and the sidebar round them through real widgets,
 * and checks what they show against what the editor state holds. The Inspector fixture opens an
 * editor view on a 20 s, 1920 by 1080 movie. A test then changes the state and reads the view's
 * text, lit presets and local copies, or works a control and reads the segment back. Most of these
 * checks need a selected zoom, which adding one provides. Sliders are held and let go in separate
 * calls, so that a test can look at the state in the middle of a drag. Undo is used throughout to
 * tell how many edits a gesture made.
 */
#include "Features/VideoEditor/Components/EditorViewFixture.h"
#include "Features/VideoEditor/Components/Export/VideoExportAudioSection.h"
#include "Features/VideoEditor/Components/Inspector/VideoEditorRightSidebar.h"
#include "Features/VideoEditor/Components/Inspector/ZoomCenterPicker.h"
#include "Features/VideoEditor/Components/Inspector/ZoomSettingsContent.h"
#include "Features/VideoEditor/Models/ZoomType.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/SliderKeyTable.h"
#include "support/WaitUntil.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QSlider>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

using Z = ZoomSettingsContent;

// An editor view with the zoom inspector shown in it. Without metadata the recording has no cursor
// data, so new zooms are manual; with trackedRecording() they start out following the mouse.
struct Inspector : EditorViewFixture {
    ZoomSettingsContent* view;
    explicit Inspector(std::optional<RecordingMetadata> metadata = std::nullopt)
        : EditorViewFixture(QStringLiteral("clip.mov"), metadata) {
        state->setMediaFacts(MediaTime::fromSeconds(20), QSizeF(1920, 1080), {});
        view = show<ZoomSettingsContent>();
    }
    // Returns a copy, so a value taken before an edit stays as it was for a later comparison. A
    // zoom must be selected: the result is dereferenced unchecked.
    ZoomSegment selected() const { return *state->selectedZoomSegment(); }
    // Leaves the slider held down, as in the middle of a drag; release() has to follow before the
    // inspector writes the value. Calling setSliderPosition again in between is a further move of
    // the same drag.
    void drag(QSlider* slider, int position) {
        slider->setSliderDown(true);
        slider->setSliderPosition(position);
    }
    void release(QSlider* slider) { slider->setSliderDown(false); }
    // Reads the defaults rather than the state, to see what later editors would start with. A
    // missing entry reads as -1, which lies outside the slider's range of 0.15 to 0.75 and so
    // can't be mistaken for a stored duration.
    double storedTransition() {
        return opened.defaults.optionalDouble(QStringLiteral("videoEditor.zoom.transitionDuration"))
            .value_or(-1);
    }
};

TEST(ZoomSettingsContent, FormatsAndPresetMatchesFollowTheirRules) {
    EXPECT_EQ(Z::zoomDisplayValue(3), QStringLiteral("3x"));
    EXPECT_EQ(Z::zoomDisplayValue(2.5), QStringLiteral("2.5x"));
    // Positions count hundredths while the value snaps to tenths: 234 stands for 2.34, which
    // rounds to 2.3.
    EXPECT_EQ(Z::zoomDisplayValue(Z::zoomLevelScale.value(234)), QStringLiteral("2.3x"));
    EXPECT_EQ(Z::transitionDisplayValue(0.15), QStringLiteral("150 ms"));
    EXPECT_EQ(Z::transitionDisplayValue(0.75), QStringLiteral("750 ms"));
    EXPECT_EQ(Z::percentDisplayValue(0.55), QStringLiteral("55%"));
    EXPECT_EQ(Z::percentDisplayValue(0.45), QStringLiteral("45%"));
    EXPECT_EQ(Z::zoomPresetLabel(3), QStringLiteral("3.0x"));

    // The levels close in on the tolerance from both sides: 0.04 away from the preset still lights
    // it, 0.06 away doesn't.
    struct Level {
        double level;
        bool lit;
    } levels[] = {{2.94, false}, {2.96, true}, {3.0, true}, {3.04, true}, {3.06, false}};
    for (const auto& c : levels)
        EXPECT_EQ(Z::isCurrentZoomPreset(c.level, 3.0), c.lit) << c.level;
    // 0.45 lies between the presets 0.4 and 0.6 and matches neither, so a gap of one slider step
    // is already too far, while the 0.01 of the third check is near enough.
    EXPECT_FALSE(Z::isCurrentTransitionPreset(0.45, 0.4));
    EXPECT_FALSE(Z::isCurrentTransitionPreset(0.45, 0.6));
    EXPECT_TRUE(Z::isCurrentTransitionPreset(0.41, 0.4));
    EXPECT_TRUE(Z::isNearPreset({0.3, 0.3}, {0.25, 0.25}));
    // Both axes have to be near. Here y is exact, but x is off by 0.11, against 0.05 on each axis
    // in the case before.
    EXPECT_FALSE(Z::isNearPreset({0.36, 0.25}, {0.25, 0.25}));
    // The sliders round to their steps and stay in range.
    EXPECT_DOUBLE_EQ(Z::transitionScale.value(0), 0.15);
    // Out-of-range positions are clamped: 0 gives the lower end, 0.15, and 1000 the upper end,
    // 0.75.
    EXPECT_DOUBLE_EQ(Z::transitionScale.value(1000), 0.75);
    EXPECT_NEAR(Z::followSpeedScale.value(57), 0.55, 1e-9);
}

TEST(ZoomSettingsContent, WithoutASelectionOnlyTheEmptyStateShowsYetTheTransitionFollows) {
    Inspector i;
    EXPECT_TRUE(i.view->showsEmptyState());
    i.keepShot(i.view, QStringLiteral("inspector-empty"));
    // Set while nothing is selected. The view has to take the value over even in its empty state,
    // or the zoom added next would show an outdated duration.
    i.state->setZoomTransitionDuration(0.6);
    EXPECT_DOUBLE_EQ(i.view->localTransitionDuration(), 0.6);
    i.state->addZoom(2);
    EXPECT_FALSE(i.view->showsEmptyState());
    EXPECT_EQ(i.view->transitionText(), QStringLiteral("600 ms"));
    EXPECT_TRUE(i.view->litPresets().contains(QStringLiteral("Smooth")));
}

TEST(ZoomSettingsContent, AutoNeedsCursorData) {
    {
        // Without metadata, the zoom falls back to manual and Auto can't be chosen. The block ends
        // this inspector before the tracked one below is made.
        Inspector i;
        i.state->addZoom(2);
        EXPECT_EQ(i.view->badgeText(), QStringLiteral("Manual"));
        EXPECT_FALSE(i.view->canSwitchSelectedSegmentToAuto());
        EXPECT_FALSE(i.view->autoButton()->isEnabled());
        auto* dim = static_cast<QGraphicsOpacityEffect*>(i.view->autoButton()->graphicsEffect());
        EXPECT_DOUBLE_EQ(dim->opacity(), 0.45);
        EXPECT_EQ(i.view->statusText(), QStringLiteral("Mouse tracking data unavailable"));
        EXPECT_TRUE(i.view->showsCenterSection());
        // A click on the disabled button must leave the segment alone; the dimming by itself would
        // prove nothing about that.
        QTest::mouseClick(i.view->autoButton(), Qt::LeftButton);
        EXPECT_EQ(i.selected().zoomType, ZoomType::manual);
        i.keepShot(i.view, QStringLiteral("inspector-untracked"));
    }
    Inspector i(EditorViewFixture::trackedRecording());
    i.state->addZoom(2);
    EXPECT_EQ(i.view->badgeText(), QStringLiteral("Follow Mouse"));
    EXPECT_TRUE(i.view->showsFollowSections());
    EXPECT_FALSE(i.view->showsCenterSection());
    EXPECT_TRUE(i.view->statusText().startsWith(QStringLiteral("Camera position follows")));
    i.keepShot(i.view, QStringLiteral("inspector-auto"));
    // With cursor data the switch works both ways: Auto stays enabled in manual mode, so the
    // second click leads back.
    QTest::mouseClick(i.view->manualButton(), Qt::LeftButton);
    EXPECT_EQ(i.selected().zoomType, ZoomType::manual);
    EXPECT_TRUE(i.view->autoButton()->isEnabled());
    EXPECT_TRUE(i.view->statusText().startsWith(QStringLiteral("Manual mode keeps")));
    QTest::mouseClick(i.view->autoButton(), Qt::LeftButton);
    EXPECT_EQ(i.selected().zoomType, ZoomType::auto_);
}

// While a slider is held, just the view's local copy and its text move; the segment, the state and
// the stored default keep their old values until release. Each of the four sliders goes through
// this path with a position that isn't on a step, so rounding is covered as well.
TEST(ZoomSettingsContent, ADraggedSliderWritesOnceOnRelease) {
    Inspector i(EditorViewFixture::trackedRecording());
    i.state->addZoom(2);
    const double before = i.selected().zoomLevel;
    i.drag(i.view->zoomLevelSlider(), 234);
    EXPECT_NEAR(i.view->localZoomLevel(), 2.3, 1e-9);
    EXPECT_EQ(i.view->zoomLevelText(), QStringLiteral("2.3x"));
    EXPECT_DOUBLE_EQ(i.selected().zoomLevel, before);
    i.release(i.view->zoomLevelSlider());
    EXPECT_NEAR(i.selected().zoomLevel, 2.3, 1e-9);

    // The transition is every later editor's default too: a drag writes it only when released.
    const double stored = i.storedTransition();
    // Two moves within one drag. The second decides the outcome: 52 stands for 0.52, which rounds
    // to 0.5 and shows as 500 ms.
    i.drag(i.view->transitionSlider(), 47);
    i.view->transitionSlider()->setSliderPosition(52);
    EXPECT_EQ(i.view->transitionText(), QStringLiteral("500 ms"));
    EXPECT_DOUBLE_EQ(i.storedTransition(), stored);
    // Neither place has been written yet: the state still has its starting value of 0.4, and the
    // defaults hold what was read before the drag.
    EXPECT_DOUBLE_EQ(i.state->zoomTransitionDuration(), 0.4);
    i.release(i.view->transitionSlider());
    EXPECT_NEAR(i.state->zoomTransitionDuration(), 0.5, 1e-9);
    EXPECT_NEAR(i.storedTransition(), 0.5, 1e-9);

    i.drag(i.view->followSpeedSlider(), 56);
    i.release(i.view->followSpeedSlider());
    EXPECT_EQ(i.view->followSpeedText(), QStringLiteral("55%"));
    EXPECT_NEAR(i.selected().followSpeed, 0.55, 1e-9);
    // Rounding goes upwards too: 44 stands for 0.44, and the nearest 5 % step is 45 %.
    i.drag(i.view->focusMarginSlider(), 44);
    i.release(i.view->focusMarginSlider());
    EXPECT_EQ(i.view->focusMarginText(), QStringLiteral("45%"));
    EXPECT_NEAR(i.selected().focusMargin, 0.45, 1e-9);
}

// Every arrow key, with Shift or on the keypad too, moves an inspector slider one step it shows
// (0.1x, 50 ms, 5 %), Page Up and Down ten, and a screen reader hears the value shown; a step of
// the segment is one undo step.
TEST(ZoomSettingsContent, EveryArrowKeyStepsOneShownUnitAsAScreenReaderHearsIt) {
    Inspector i(EditorViewFixture::trackedRecording());
    i.state->addZoom(2);
    ASSERT_TRUE(i.view->showsFollowSections());
    // Counts the undo steps by undoing until none is left, then redoes the same number so that the
    // document ends as it began. The add of the zoom is part of the count.
    const auto steps = [&] {
        int n = 0;
        while (i.state->canUndo()) {
            i.state->undo();
            ++n;
        }
        for (int k = 0; k < n; ++k)
            i.state->redo();
        return n;
    };
    // Builds one table entry for a slider from its scale, so step, range and rounding come from
    // the same source the view uses. The stored and shown callbacks read live values each time
    // they are called, because the keys change them between calls.
    const auto slider = [&](const char* name, SidebarSlider* s, const Z::SliderScale& scale, double start,
                            std::function<double()> stored, std::function<QString()> shown,
                            QString (*textOf)(double), bool undoable) {
        // The values are given by position, so their order has to follow the declaration of
        // SliderKeyCase.
        return SliderKeyCase{name,
                             s,
                             start,
                             scale.step,
                             scale.lower,
                             scale.upper,
                             [&i, s, scale](double v) {
                                 // Sets the slider as a finished drag would. The slider pointer
                                 // and the scale are captured by value because this closure runs
                                 // after the helper that made it has returned.
                                 i.drag(s, scale.position(v));
                                 i.release(s);
                                 i.state->markAsSaved();
                             },
                             std::move(stored),
                             std::move(shown),
                             textOf,
                             scale.shown,
                             undoable ? std::function<int()>(steps) : std::function<int()>()};
    };
    // The loop keeps the temporary list alive until it ends, so each case can be taken by
    // reference.
    for (const SliderKeyCase& c :
         {slider(
              "zoom level", i.view->zoomLevelSlider(), Z::zoomLevelScale, 2.5,
              [&] { return i.selected().zoomLevel; }, [&] { return i.view->zoomLevelText(); },
              &Z::zoomDisplayValue, true),
          // The transition is a setting of every editor, not of the document.
          slider(
              "transition", i.view->transitionSlider(), Z::transitionScale, 0.4,
              [&] { return i.state->zoomTransitionDuration(); }, [&] { return i.view->transitionText(); },
              &Z::transitionDisplayValue, false),
          slider(
              "follow speed", i.view->followSpeedSlider(), Z::followSpeedScale, 0.6,
              [&] { return i.selected().followSpeed; }, [&] { return i.view->followSpeedText(); },
              &Z::percentDisplayValue, true),
          slider(
              "focus margin", i.view->focusMarginSlider(), Z::focusMarginScale, 0.5,
              [&] { return i.selected().focusMargin; }, [&] { return i.view->focusMarginText(); },
              &Z::percentDisplayValue, true)})
        expectKeysStepOneShownUnit(c);
}

TEST(ZoomSettingsContent, PresetsWriteAtOnceAndLightWhenNear) {
    Inspector i;
    const QUuid id = i.state->addZoom(2);
    // Both values are slightly off their presets: 2.96 is 0.04 from 3.0, and the centre is 0.05
    // from (0.25, 0.25) on each axis. They light all the same.
    i.state->updateZoom(id, {.zoomLevel = 2.96, .zoomCenter = QPointF(0.3, 0.3)});
    EXPECT_TRUE(i.view->litPresets().contains(QStringLiteral("3.0x")));
    EXPECT_TRUE(i.view->litPresets().contains(QStringLiteral("Top Left")));
    i.state->updateZoom(id, {.zoomCenter = QPointF(0.36, 0.25)});
    EXPECT_FALSE(i.view->litPresets().contains(QStringLiteral("Top Left")));
    i.state->setZoomTransitionDuration(0.45);
    // 0.45 is halfway to no preset in particular, so the whole group must be dark; a lit one would
    // claim a duration that isn't set.
    for (const auto& preset : Z::transitionPresets())
        EXPECT_FALSE(i.view->litPresets().contains(preset.title)) << preset.title.toStdString();

    // From here the presets are clicked. They need no release step like the sliders: the state has
    // the new value as soon as the click returns.
    QTest::mouseClick(i.view->presetButton(QStringLiteral("Balanced")), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(i.state->zoomTransitionDuration(), 0.4);
    QTest::mouseClick(i.view->presetButton(QStringLiteral("1.5x")), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(i.selected().zoomLevel, 1.5);
    EXPECT_EQ(i.view->zoomLevelText(), QStringLiteral("1.5x"));
    QTest::mouseClick(i.view->presetButton(QStringLiteral("Bottom Right")), Qt::LeftButton);
    EXPECT_EQ(i.selected().zoomCenter, QPointF(0.75, 0.75));
}

// Level and centre belong to a segment, so the view's copies change with the selection. The
// transition belongs to the editor, so 0.3 has to survive both switches.
TEST(ZoomSettingsContent, SelectionReplacesTheCopiesButNotTheTransition) {
    Inspector i;
    const QUuid first = i.state->addZoom(1);
    i.state->updateZoom(first, {.zoomLevel = 3.5});
    const QUuid second = i.state->addZoom(10);
    i.state->updateZoom(second, {.zoomLevel = 1.5, .zoomCenter = QPointF(0.2, 0.8)});
    i.state->setZoomTransitionDuration(0.3);
    i.state->openZoomConfiguration(first);
    EXPECT_DOUBLE_EQ(i.view->localZoomLevel(), 3.5);
    EXPECT_DOUBLE_EQ(i.view->localTransitionDuration(), 0.3);
    i.state->openZoomConfiguration(second);
    EXPECT_DOUBLE_EQ(i.view->localZoomLevel(), 1.5);
    EXPECT_EQ(i.view->localCenter(), QPointF(0.2, 0.8));
    EXPECT_DOUBLE_EQ(i.view->localTransitionDuration(), 0.3);
}

TEST(ZoomSettingsContent, DeleteRemovesWithoutAskingAndUndoBringsTheSegmentBack) {
    Inspector i;
    const QUuid id = i.state->addZoom(3);
    i.state->updateZoom(id, {.zoomLevel = 3.0, .zoomCenter = QPointF(0.2, 0.7)});
    QTest::mouseClick(i.view->enableToggle(), Qt::LeftButton);
    EXPECT_FALSE(i.selected().isEnabled);
    EXPECT_EQ(i.view->enableToggle()->text(), QStringLiteral("Disabled"));
    // Taken after the toggle, so the undo below has to bring back a disabled segment with its own
    // level and centre, not a fresh one.
    const ZoomSegment before = i.selected();

    QTest::mouseClick(i.view->deleteButton(), Qt::LeftButton);
    EXPECT_TRUE(i.state->zoomSegments().empty());
    EXPECT_TRUE(i.view->showsEmptyState());
    i.state->undo();
    ASSERT_EQ(i.state->zoomSegments().size(), 1u);
    EXPECT_EQ(i.state->zoomSegments().front(), before);
}

// Eight notches of the wheel over each slider, as a person scrolls down the column, edit nothing:
// the column scrolls. A slider the person clicked (it has the focus) takes the wheel.
TEST(ZoomSettingsContent, TheWheelOverTheColumnNeverEdits) {
    Inspector i(EditorViewFixture::trackedRecording());
    i.view->resize(320, 300);
    i.state->addZoom(2);
    const ZoomSegment before = i.selected();
    const double transition = i.state->zoomTransitionDuration();
    // Sends whole notches straight to a widget: an angle delta of -120 is one notch downwards, and
    // no scroll phase means a plain wheel rather than a touchpad.
    const auto notches = [](QWidget* over, int count) {
        for (int n = 0; n < count; ++n) {
            const QPointF at = QRectF(over->rect()).center();
            QWheelEvent wheel(at, over->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(over, &wheel);
        }
    };
    for (QSlider* slider : {i.view->zoomLevelSlider(), i.view->transitionSlider(),
                            i.view->followSpeedSlider(), i.view->focusMarginSlider()})
        notches(slider, 8);
    EXPECT_EQ(i.selected(), before);
    EXPECT_DOUBLE_EQ(i.state->zoomTransitionDuration(), transition);
    // Comparing values wouldn't reveal an edit that was made and reversed. One undo emptying the
    // list shows that the wheel left no step behind.
    i.state->undo();
    EXPECT_TRUE(i.state->zoomSegments().empty()) << "the add was the only undo step";
    i.state->redo();

    // Selected explicitly after the undo and redo, since the checks below read the selected
    // segment.
    i.state->selectZoom(before.id);
    i.view->zoomLevelSlider()->setFocus();
    notches(i.view->zoomLevelSlider(), 1);
    EXPECT_NE(i.selected().zoomLevel, before.zoomLevel) << "a focused slider still takes the wheel";

    // The export panel's volume sliders pass the wheel on alike.
    ExportSettings settings = i.state->exportSettings();
    settings.audioMode = AudioExportMode::custom;
    i.state->updateExportSettings(settings);
    VideoExportAudioSection audio(*i.state);
    notches(audio.rows().front().slider, 8);
    // Runs the event loop for a moment so that a write put off by the section would have landed
    // before the comparison.
    QTest::qWait(50);
    EXPECT_EQ(i.state->exportSettings(), settings);
}

// Checks the mapping from a point in the picker to a centre between 0.05 and 0.95. Widths divide
// by 120 and heights by 67.5, the exact 16:9 height, though the widget is a whole 68 pixels high.
TEST(ZoomCenterPicker, PressesAndDragsGiveCentresKeptOffTheEdges) {
    QPointF center(0.5, 0.5);
    ZoomCenterPicker picker(bindingTo(center));
    picker.show();
    ASSERT_EQ(picker.size(), QSize(120, 68));
    struct Case {
        QPoint at;
        // In the corners 1/120 is about 0.008 and is raised to 0.05, and 119/120 is about 0.99 and
        // is lowered to 0.95. In the middle 34/67.5 is a little over a half.
        QPointF center;
    } presses[] = {{{1, 1}, {0.05, 0.05}}, {{119, 67}, {0.95, 0.95}}, {{60, 34}, {0.5, 34 / 67.5}}};
    for (const auto& c : presses) {
        QTest::mousePress(&picker, Qt::LeftButton, {}, c.at);
        EXPECT_NEAR(center.x(), c.center.x(), 1e-9);
        EXPECT_NEAR(center.y(), c.center.y(), 1e-9);
        EXPECT_DOUBLE_EQ(picker.crosshairScale(), 1.1);
        QTest::mouseRelease(&picker, Qt::LeftButton, {}, c.at);
        EXPECT_DOUBLE_EQ(picker.crosshairScale(), 1.0);
    }
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(60, 20));
    // The pointer is far outside the widget while the button is held. x is 900/120 = 7.5 and is
    // held at 0.95, while y still follows: 27/67.5 = 0.4.
    QMouseEvent move(QEvent::MouseMove, QPointF(900, 27), picker.mapToGlobal(QPointF(900, 27)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&picker, &move);
    EXPECT_DOUBLE_EQ(center.x(), 0.95);
    EXPECT_NEAR(center.y(), 0.4, 1e-9);
}

// Unlike the sliders, the picker writes during the drag, so the segment already has x = 60/120 =
// 0.5 after the first move. Even so, a single undo has to go back to the centre from before the
// press.
TEST(ZoomCenterPicker, ADragMovesTheSegmentContinuouslyAsOneUndoStep) {
    Inspector i;
    i.state->addZoom(2);
    ZoomCenterPicker* picker = i.view->centerPicker();
    ASSERT_TRUE(picker->isVisible());
    QTest::mousePress(picker, Qt::LeftButton, {}, QPoint(30, 17));
    QTest::mouseMove(picker, QPoint(60, 34));
    EXPECT_NEAR(i.selected().zoomCenter.x(), 0.5, 1e-9);
    QTest::mouseMove(picker, QPoint(90, 50));
    QTest::mouseRelease(picker, Qt::LeftButton, {}, QPoint(90, 50));
    EXPECT_NEAR(i.selected().zoomCenter.x(), 0.75, 1e-9);
    i.state->undo();
    EXPECT_EQ(i.selected().zoomCenter, QPointF(0.5, 0.5));
}

// The picker shows the still the main layout hands over (the frame-strip image under the
// playhead), through a change of selection too; none shows its placeholder.
TEST(VideoEditorRightSidebar, ThePickerShowsTheHandedStill) {
    EditorViewFixture f(QStringLiteral("clip.mov"));
    f.state->setMediaFacts(MediaTime::fromSeconds(20), QSizeF(1920, 1080), {});
    auto* sidebar = f.show<VideoEditorRightSidebar>();
    EXPECT_EQ(sidebar->width(), 320);
    ZoomCenterPicker* picker = sidebar->content()->centerPicker();
    QImage strip(QSize(120, 68), QImage::Format_RGB32);
    strip.fill(Qt::darkCyan);
    // Handed over before there is any zoom. The two adds then change the selection twice, and the
    // still must outlast both.
    sidebar->setPreviewImage(strip);
    f.state->addZoom(4);
    f.state->addZoom(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->previewImage(), strip);
    f.keepShot(sidebar, QStringLiteral("inspector-manual"));
    const QImage shown = picker->grab().toImage();
    // The pixel is near the lower left corner, away from the crosshair in the middle, so it shows
    // the still itself.
    EXPECT_EQ(QColor(shown.pixel(10, 60)), QColor(Qt::darkCyan));
    sidebar->setPreviewImage(std::nullopt);
    EXPECT_TRUE(picker->previewImage().isNull());
}

} // namespace
