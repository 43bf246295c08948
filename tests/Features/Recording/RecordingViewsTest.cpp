// The record panel and the recording bar as a person sees them, light and dark.
#include "Features/Recording/Components/QuorControls.h"
#include "Features/Recording/Components/QuorRecordPanelView.h"
#include "Features/Recording/Components/QuorRecordingBarView.h"
#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "Features/Recording/Models/RecordingToolbarState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Styles/QuorScreenshotTheme.h"
#include "support/ViewRendering.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// The order of the members matters: the settings file lives in the temporary directory, and the
// toolbar state is built on those settings. Each instance starts with a new directory, so a choice
// made in one pass of a loop can't reach the next.
struct Views {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    RecordingToolbarState state{defaults};
    RecordingAnnotationState annotation;
};

QString schemeName(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Flattens a tile's menu into strings, one per action, so that order, separators and checks are
// compared in one go. It reads the actions as they stand and does not open the menu, so checks
// renewed on opening must be triggered first.
QStringList menuTitles(QToolButton* tile) {
    QStringList titles;
    for (QAction* a : tile->menu()->actions())
        titles << (a->isSeparator() ? QStringLiteral("-") : (a->isChecked() ? "✓ " : "") + a->text());
    return titles;
}
} // namespace

TEST(RecordPanel, RendersItsRowsAndWritesEveryChoice) {
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Views v;
        int records = 0;
        QuorRecordPanelView panel(v.state, scheme, [&] { ++records; }, {}, {});
        panel.adjustSize();
        const QImage image = ViewRendering::grab(panel);
        ViewRendering::saveArtifact(image, QStringLiteral("record-panel-") + schemeName(scheme));
        EXPECT_EQ(image.width(), QuorRecordPanelView::panelWidth);
        // The record button's blue bar across the top row.
        EXPECT_TRUE(ViewRendering::near(image.pixelColor(30, 22), QuorScreenshotTheme::brandBlue, 8));
        panel.recordButton()->click();
        EXPECT_EQ(records, 1);
        // While a recording is being prepared a second click must not get through, so the count
        // stays at 1.
        v.state.setPreparingToRecord(true);
        panel.recordButton()->click();
        EXPECT_EQ(records, 1);
    }
    Views v;
    QuorRecordPanelView panel(v.state, ColorScheme::light, {}, {}, {});
    EXPECT_EQ(menuTitles(panel.microphoneTile()),
              (QStringList{"✓ Do Not Use Microphone", "-", "System Default Microphone"}));
    // One choice writes two settings: the switch that turns the microphone on and the ID of the
    // device to use.
    panel.microphoneTile()->menu()->actions().last()->trigger();
    EXPECT_TRUE(v.defaults.boolValue(QStringLiteral("recording.captureMicrophone")));
    EXPECT_EQ(v.defaults.string(QStringLiteral("recording.microphoneDeviceID")),
              QStringLiteral("system-default"));
    // The menu is never popped up here, so the signal Qt sends before showing one is emitted by
    // hand. The check is then expected on the last row instead of the first.
    Q_EMIT panel.microphoneTile()->menu()->aboutToShow();
    EXPECT_EQ(menuTitles(panel.microphoneTile()),
              (QStringList{"Do Not Use Microphone", "-", "✓ System Default Microphone"}));
    EXPECT_EQ(menuTitles(panel.cameraTile()),
              (QStringList{"✓ Do Not Use Camera", "-", "System Default Camera"}));
    EXPECT_EQ(menuTitles(panel.mouseEffectsTile()),
              (QStringList{"Click effect", "Highlight effect", "-", "Show Keystrokes", "✓ Show Cursor"}));
    panel.mouseEffectsTile()->menu()->actions().first()->trigger();
    EXPECT_TRUE(v.state.highlightClicks());
    // GIF: the audio tiles are off and say why.
    panel.speakerTile()->click();
    EXPECT_FALSE(v.state.captureAudio());
    // Turns audio on again before the switch to GIF. The last check of the test can then tell a
    // tile that is merely disabled from a choice that was lost.
    panel.speakerTile()->click();
    v.state.setOutputMode(RecordingOutputMode::gif);
    EXPECT_FALSE(panel.speakerTile()->isEnabled());
    EXPECT_FALSE(panel.microphoneTile()->isEnabled());
    EXPECT_EQ(panel.speakerTile()->toolTip(), QStringLiteral("Not recorded in GIF"));
    v.state.setOutputMode(RecordingOutputMode::video);
    EXPECT_TRUE(panel.speakerTile()->isEnabled());
    EXPECT_TRUE(v.state.captureAudio());
}

TEST(RecordingBar, ShowsTimePauseLevelPenAndTheSavingState) {
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Views v;
        // Set before the bar is built, so that the first pen offset is measured with the level
        // meter in the row.
        v.state.setCaptureMicrophone(true);
        int pauses = 0, stops = 0;
        std::vector<double> penOffsets;
        QuorRecordingBarView bar(
            v.state, v.annotation, nullptr, scheme,
            {[&] { ++pauses; }, [&] { ++stops; }, [&](double x) { penOffsets.push_back(x); }});
        // The seconds and their text are passed separately and have to agree: 187 is 3 × 60 + 7,
        // hence 03:07.
        bar.setRecorderState(RecordingState::recording, 187, QStringLiteral("03:07"));
        bar.adjustSize();
        QCoreApplication::processEvents();
        EXPECT_EQ(bar.height(), 44);
        EXPECT_EQ(bar.timeText(), QStringLiteral("03:07 / 60:00"));
        // A child of a widget that is not on screen is not visible, yet it isn't hidden either.
        // The second half accepts that case, since the bar is never shown explicitly here.
        EXPECT_TRUE(bar.levelView()->isVisible() || !bar.levelView()->isHidden());
        ViewRendering::saveArtifact(ViewRendering::grab(bar),
                                    QStringLiteral("recording-bar-") + schemeName(scheme));
        // Stops the test here if no offset was reported, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(penOffsets.empty());
        const double withLevel = penOffsets.back();

        bar.pauseButton()->click();
        EXPECT_EQ(pauses, 1);
        // The click merely raised the counter, so the paused state has to be fed in by hand before
        // the button turns into Resume.
        bar.setRecorderState(RecordingState::paused, 187, QStringLiteral("03:07"));
        EXPECT_EQ(bar.pauseButton()->symbol(), QStringLiteral("play.fill"));
        EXPECT_EQ(bar.pauseButton()->accessibleName(), QStringLiteral("Resume recording"));

        // The pen has no callback among the three given to the bar; its click is seen through the
        // shared annotation state.
        bar.penButton()->click();
        EXPECT_TRUE(v.annotation.isAnnotationEnabled());
        EXPECT_TRUE(bar.penButton()->isSelected());
        EXPECT_EQ(bar.penButton()->accessibleName(), QStringLiteral("Disable annotations"));

        // Without the microphone the pen moves closer to the time.
        v.state.setCaptureMicrophone(false);
        // Lets pending layout work run first. Without a new report, back() would still be the old
        // offset and the strict comparison would fail.
        QCoreApplication::processEvents();
        EXPECT_LT(penOffsets.back(), withLevel);

        v.state.setStopping(true);
        EXPECT_FALSE(bar.stopButton()->isEnabled());
        EXPECT_FALSE(bar.pauseButton()->isEnabled());
        EXPECT_EQ(bar.stopButton()->toolTip(), QStringLiteral("Saving recording…"));
        ViewRendering::saveArtifact(ViewRendering::grab(bar),
                                    QStringLiteral("recording-bar-saving-") + schemeName(scheme));
        // Qt ignores click() on a disabled button, so the stop callback must not have run even
        // once.
        bar.stopButton()->click();
        EXPECT_EQ(stops, 0);
    }
}
