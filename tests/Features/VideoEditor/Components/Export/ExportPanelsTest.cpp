// The export and GIF panels driven as a person would: tabs, the menu, the size fields, the
// chips and the audio sliders, each read back from the document.
#include "Features/VideoEditor/Components/Export/VideoEditorGIFSettingsPanel.h"
#include "Features/VideoEditor/Components/Export/VideoExportAudioSection.h"
#include "Features/VideoEditor/Components/Export/VideoExportDimensionRules.h"
#include "Features/VideoEditor/Components/Export/VideoExportDimensionsView.h"
#include "Features/VideoEditor/Components/Export/VideoExportSettingsPanel.h"
#include "Features/VideoEditor/Components/Inspector/VideoInspectorCapsule.h"
#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "Features/VideoEditor/Services/GIFResizer.h"
#include "Shared/Components/EditorKit/SidebarPillButton.h"
#include "Shared/Extensions/ByteCountFormatter.h"
#include "Shared/Styles/DesignTokens.h"
#include "support/PeerSkip.h"
#include "support/SliderKeyTable.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Role = VideoEditorAudioTrackRole;

class ExportPanelsTest : public ::testing::Test {
protected:
    Opened opened;
    // Opened from the fixture's own files and declared after them, so it is destroyed first.
    std::unique_ptr<VideoEditorState> state = opened.open(opened.movie);

    // Sets the length, size and tracks directly, so a test need not wait for a file to be probed.
    // A later call replaces the earlier facts.
    void load(QSizeF size, std::vector<Role> roles = {}, double seconds = 10) {
        state->setMediaFacts(MediaTime::fromSeconds(seconds), size, std::move(roles));
    }
    // A real 1080p movie of 2 s, whose size the estimate can sample.
    bool openRealMovie() {
        const QUrl movie = Opened::realMovie({1920, 1080}, 2);
        if (movie.isEmpty())
            return false;
        // Replaces the document the fixture opened, so call this before a panel is built on the
        // old one. The panels still see no size after it; load() sets one.
        state = opened.open(movie);
        return true;
    }
    // setText() does not send editingFinished, the signal that pressing Enter or leaving the field
    // would cause, so it is sent by hand to commit the entry.
    static void type(QLineEdit* field, const QString& text) {
        field->setText(text);
        Q_EMIT field->editingFinished();
    }
    // The cast is unchecked: i must name an existing tab, and the panel's buttons must be of this
    // class.
    static VideoInspectorTabButton* tab(VideoInspectorTabPanel& panel, int i) {
        return static_cast<VideoInspectorTabButton*>(panel.tabButtons()[i]);
    }
};

TEST_F(ExportPanelsTest, TabsOpenCloseAndSwitchWithTheirSummaries) {
    load({1920, 1080});
    VideoExportSettingsPanel panel(*state);
    panel.show();
    EXPECT_FALSE(panel.expandedTab());
    EXPECT_FALSE(panel.expandedCard()->isVisible());
    QStringList summaries;
    for (int i = 0; i < 3; ++i) {
        summaries << tab(panel, i)->summary();
        EXPECT_EQ(tab(panel, i)->chevronSymbol(), QStringLiteral("chevron.up"));
    }
    // The order is quality, dimensions, audio, which the tab numbers 0, 1 and 2 below rely on.
    EXPECT_EQ(summaries, (QStringList{"High", "1920 × 1080 (16:9)", "Keep Original"}));
    // A background's padding grows the movie, and the summary says the movie's size.
    state->setBackground(BackgroundStyle(BackgroundStyle::SolidColor{QColor(Qt::white)}), 24);
    // A padding of 24 on both sides adds 48: 1920 + 48 = 1968 and 1080 + 48 = 1128. Both divide by
    // 24, which gives 82:47.
    EXPECT_EQ(tab(panel, 1)->summary(), QStringLiteral("1968 × 1128 (82:47)"));
    // The padding stays at 24 but there is no background, so the size is the original one again.
    state->setBackground(BackgroundStyle(), 24);
    EXPECT_EQ(tab(panel, 1)->summary(), QStringLiteral("1920 × 1080 (16:9)"));
    tab(panel, 0)->click();
    EXPECT_EQ(panel.expandedTab(), 0);
    EXPECT_TRUE(panel.expandedCard()->isVisible());
    EXPECT_EQ(tab(panel, 0)->chevronSymbol(), QStringLiteral("chevron.down"));
    EXPECT_EQ(panel.cardSummary()->text(), QStringLiteral("High"));
    tab(panel, 2)->click();
    EXPECT_EQ(panel.expandedTab(), 2);
    EXPECT_TRUE(panel.audioSection()->isVisible());
    EXPECT_FALSE(panel.dimensionsView()->isVisible());
    tab(panel, 2)->click();
    EXPECT_FALSE(panel.expandedTab());
    EXPECT_FALSE(panel.expandedCard()->isVisible());

    // A chip writes the quality alone; the summaries follow.
    panel.qualityButtons()[0]->click();
    // The card is closed by now, yet click() works on a hidden button as long as it is enabled.
    EXPECT_EQ(state->exportSettings().quality, ExportQuality::low);
    EXPECT_EQ(tab(panel, 0)->summary(), QStringLiteral("Low"));
}

TEST_F(ExportPanelsTest, DimensionsWriteThroughTheMenuFieldsAndRatioRow) {
    // The reduction hint needs an estimate sampled from a real file, so without ffmpeg the test is
    // skipped.
    if (!openRealMovie())
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movie");
    load({1920, 1080}, {}, 2);
    VideoExportSettingsPanel panel(*state);
    VideoExportDimensionsView* d = panel.dimensionsView();
    // setCurrentIndex() alone does not send activated, which QComboBox keeps for a person's
    // choice, so the lambda sends it. The preset is looked up by its stored data, not by its
    // position or text.
    const auto choose = [&](ExportDimensionPreset p) {
        const int index = d->presetMenu()->findData(toRaw(p));
        d->presetMenu()->setCurrentIndex(index);
        Q_EMIT d->presetMenu()->activated(index);
    };
    EXPECT_EQ(d->presetMenu()->count(), 16);
    EXPECT_EQ(d->presetMenu()->itemText(0), QStringLiteral("Original (1920×1080)"));
    EXPECT_EQ(d->presetMenu()->itemText(11), QStringLiteral("50% (960×540)"));
    choose(ExportDimensionPreset::percent50);
    EXPECT_EQ(state->exportSettings().dimensionPreset, ExportDimensionPreset::percent50);
    EXPECT_EQ(d->sizeBadge()->text(), QStringLiteral("960 × 540 (16:9)"));
    // The hint tells the estimate against the export at the movie's own size, once it is in.
    ASSERT_TRUE(waitUntil([&] { return !d->reductionHint()->isHidden(); }, 60000));
    // Worked out with the shared rule from the current estimate and baseline, since the exact
    // sizes depend on the encoder.
    const int saved =
        VideoExportDimensionRules::reductionPercentage(state->estimatedFileSize(), state->estimateBaseline());
    EXPECT_GT(saved, 0);
    EXPECT_LT(saved, 100);
    EXPECT_EQ(d->reductionHint()->text(), QStringLiteral("~%1% smaller file size").arg(saved));
    EXPECT_TRUE(d->widthField()->parentWidget()->isHidden()) << "custom fields only for Custom";

    // A ratio button sets the preset and leaves the custom size.
    d->ratioButtons()[5]->click();
    EXPECT_EQ(state->exportSettings().dimensionPreset, ExportDimensionPreset::ratio16x9);
    EXPECT_TRUE(d->reductionHint()->isHidden());
    EXPECT_EQ(d->ratioButtons()[5]->look().text, PlatformColors::accent()) << "the selected ratio";

    // A new size before Custom is chosen shows where the custom fields start: at the current
    // movie's 1280 × 720, not at the earlier 1920 × 1080.
    state->setMediaFacts(MediaTime::fromSeconds(10), {1280, 720}, {});
    choose(ExportDimensionPreset::custom);
    EXPECT_EQ(std::pair(state->exportSettings().customWidth, state->exportSettings().customHeight),
              std::pair(1280, 720));
    EXPECT_FALSE(d->widthField()->parentWidget()->isHidden());
    EXPECT_TRUE(d->reductionHint()->isHidden()) << "never for custom";
    // Heard by their names, not by their one-letter prompts.
    for (QLineEdit* field : {d->widthField(), d->heightField()}) {
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->text(QAccessible::Description), QStringLiteral("Dimensions"))
            << heard->text(QAccessible::Name).toStdString();
    }
    // The ratio is locked, so the height follows: 640 × 720 / 1280 = 360.
    type(d->widthField(), QStringLiteral("640"));
    EXPECT_EQ(std::pair(state->exportSettings().customWidth, state->exportSettings().customHeight),
              std::pair(640, 360));
    const ExportSettings before = state->exportSettings();
    type(d->heightField(), QStringLiteral("tall"));
    EXPECT_EQ(state->exportSettings(), before) << "not a number writes nothing";
    // The field falls back to the stored height, so it does not keep showing text the document
    // refused.
    EXPECT_EQ(d->heightField()->text(), QStringLiteral("360"));
    d->lockButton()->click();
    EXPECT_FALSE(state->exportSettings().aspectRatioLocked);
    EXPECT_FALSE(d->lockButton()->isChecked());
    // With the lock off the height stays at 360. The width 64 is below the smallest one accepted
    // here and is raised to 100.
    type(d->widthField(), QStringLiteral("64"));
    EXPECT_EQ(std::pair(state->exportSettings().customWidth, state->exportSettings().customHeight),
              std::pair(100, 360));
    EXPECT_EQ(d->widthField()->text(), QStringLiteral("100")) << "the field shows the raised entry";
}

TEST_F(ExportPanelsTest, SizeFieldsReadTheLocalesIntegers) {
    // In German the dot groups thousands. The default is set before the panel is built, so the
    // fields are filled and read with it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    load({1920, 1080});
    VideoExportSettingsPanel panel(*state);
    ExportSettings s = state->exportSettings();
    s.dimensionPreset = ExportDimensionPreset::custom;
    state->updateExportSettings(s);
    VideoExportDimensionsView* d = panel.dimensionsView();
    EXPECT_EQ(d->widthField()->text(), QStringLiteral("1.920"));
    // Read as 1280, not as 1.28, and the locked ratio makes the height 1280 × 1080 / 1920 = 720.
    type(d->widthField(), QStringLiteral("1.280"));
    EXPECT_EQ(state->exportSettings().customWidth, 1280);
    EXPECT_EQ(state->exportSettings().customHeight, 720);
    // The default locale belongs to the whole process and would otherwise carry over into later
    // tests. The checks above use EXPECT, which does not return early, so a failed one still
    // reaches this line.
    QLocale::setDefault(QLocale::c());
}

TEST_F(ExportPanelsTest, UnknownSizeAndEstimate) {
    if (!openRealMovie())
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movie");
    // Built before load(), so it has no size to show yet.
    VideoExportSettingsPanel panel(*state);
    EXPECT_EQ(tab(panel, 1)->summary(), QStringLiteral("—"));
    EXPECT_EQ(panel.dimensionsView()->sizeBadge()->text(), QStringLiteral("0 × 0"));
    EXPECT_EQ(panel.dimensionsView()->presetMenu()->itemText(11), QStringLiteral("50%"));
    EXPECT_EQ(panel.estimatedSizeLabel()->text(), QStringLiteral("—"));
    load({1920, 1080}, {}, 2);
    state->recalculateEstimatedFileSize();
    // Both halves are needed: before the first estimate nothing need be running while the size is
    // still 0, and after an edit the old size may still be there while the new estimate runs.
    const auto estimated = [&] { return !state->isEstimating() && state->estimatedFileSize() > 0; };
    ASSERT_TRUE(waitUntil(estimated, 60000));
    EXPECT_EQ(panel.estimatedSizeLabel()->text(),
              QStringLiteral("~") + ByteCountFormatter::string(state->estimatedFileSize()));
    // After an edit the old figure is not the export's: the placeholder shows until the new one is in.
    ExportSettings s = state->exportSettings();
    s.quality = ExportQuality::low;
    state->updateExportSettings(s);
    ASSERT_TRUE(state->isEstimating());
    EXPECT_EQ(panel.estimatedSizeLabel()->text(), QStringLiteral("—"));
    ASSERT_TRUE(waitUntil(estimated, 60000));
    EXPECT_EQ(panel.estimatedSizeLabel()->text(),
              QStringLiteral("~") + ByteCountFormatter::string(state->estimatedFileSize()));
}

TEST_F(ExportPanelsTest, AudioRowsFollowTheTracks) {
    // No known track or a mixed one gives a single Volume row; two tracks are named by their
    // roles, and a third is numbered by its place.
    struct Case {
        std::vector<Role> roles;
        QStringList rows;
    } cases[] = {
        {{}, {"Volume"}},
        {{Role::mixed()}, {"Volume"}},
        {{Role::systemAudio(), Role::microphone()}, {"System Audio", "Microphone"}},
        {Role::roles(3), {"System Audio", "Microphone", "Audio Track 3"}},
    };
    for (const Case& c : cases) {
        Opened o;
        auto doc = o.open(o.movie);
        doc->setMediaFacts(MediaTime::fromSeconds(10), {1920, 1080}, c.roles);
        // The section is not shown itself, so visibility is asked relative to it with
        // isVisibleTo(); isVisible() would be false throughout.
        VideoExportAudioSection section(*doc);
        EXPECT_FALSE(section.rows().front().slider->isVisibleTo(&section)) << "keep: no rows";
        // Button 0 keeps the audio, 1 mutes it and 2 opens the custom volumes.
        section.modeButtons()[2]->click();
        EXPECT_TRUE(section.rows().front().slider->isVisibleTo(&section));
        QStringList labels;
        for (const auto& row : section.rows()) {
            labels << row.label->text();
            EXPECT_EQ(row.percentage->text(), QStringLiteral("100%"));
        }
        EXPECT_EQ(labels, c.rows);
    }
}

TEST_F(ExportPanelsTest, ModeChipsMuteAndRaise) {
    load({1920, 1080}, {Role::systemAudio(), Role::microphone()});
    VideoExportSettingsPanel panel(*state);
    VideoExportAudioSection* audio = panel.audioSection();
    audio->modeButtons()[1]->click();
    EXPECT_TRUE(opened.player->muted);
    audio->modeButtons()[2]->click();
    // Custom volumes opened from mute start at 0 %, so the sound does not jump back on; from keep,
    // as below, they start at 100 %.
    EXPECT_EQ(audio->rows()[0].percentage->text(), QStringLiteral("0%"));
    EXPECT_EQ(tab(panel, 2)->summary(), QStringLiteral("Sys 0% · Mic 0%"));
    audio->modeButtons()[0]->click();
    audio->modeButtons()[2]->click();
    EXPECT_EQ(audio->rows()[1].percentage->text(), QStringLiteral("100%"));
    audio->rows()[1].slider->setValue(55);
    // The document is written a moment after the slider moves, so the test waits; the percentage
    // label follows at once.
    ASSERT_TRUE(waitUntil([&] { return state->exportSettings().microphoneAudioVolume == 0.55f; }));
    EXPECT_EQ(tab(panel, 2)->summary(), QStringLiteral("Sys 100% · Mic 55%"));
    // The slider clamps 250 to its maximum before the value is reported.
    audio->rows()[1].slider->setValue(250);
    EXPECT_EQ(audio->rows()[1].percentage->text(), QStringLiteral("200%")) << "stops at 200 %";
}

// Every arrow key, with Shift or on the keypad too, moves a volume by the 5 % it is stepped by,
// Page Up and Down by ten of them, and a screen reader hears the percentage shown.
TEST_F(ExportPanelsTest, EveryArrowKeyStepsAVolumeOneShownStepAsAScreenReaderHearsIt) {
    load({1920, 1080}, {Role::systemAudio(), Role::microphone()});
    ExportSettings s = state->exportSettings();
    s.audioMode = AudioExportMode::custom;
    state->updateExportSettings(s);
    VideoExportAudioSection section(*state);
    // Describes one slider for the shared key test. The slider counts in percent while the
    // document stores a fraction, so 0.05 is 5 on the slider and 1 is 100. The inner lambdas copy
    // the widget pointers, because they run after this call has returned.
    const auto row = [&](const char* name, size_t index, std::function<double()> stored) {
        SidebarSlider* slider = section.rows()[index].slider;
        QLabel* percentage = section.rows()[index].percentage;
        return SliderKeyCase{name,
                             slider,
                             1,
                             0.05,
                             0,
                             2,
                             [slider](double v) {
                                 // Rounding matters: 0.29 * 100 is slightly below 29 in binary,
                                 // and a plain cast would give 28.
                                 slider->setValue(int(std::lround(v * 100)));
                                 Q_EMIT slider->sliderReleased();
                             },
                             std::move(stored),
                             [percentage] { return percentage->text(); },
                             [](double v) { return QStringLiteral("%1%").arg(std::lround(v * 100)); },
                             100,
                             {},
                             // The write waits for the frame's end; a release hands it over.
                             [slider] { Q_EMIT slider->sliderReleased(); }};
    };
    for (const SliderKeyCase& c :
         {row("system audio", 0, [&] { return double(state->exportSettings().systemAudioVolume); }),
          row("microphone", 1, [&] { return double(state->exportSettings().microphoneAudioVolume); })})
        expectKeysStepOneShownUnit(c);
}

// A drag of 120 moves a second: at most one write, so one estimate, a 60 Hz frame, and the value
// where the hand stops is written at the release.
TEST_F(ExportPanelsTest, ADragWritesAtMostOnceAFrameAndEndsOnItsValue) {
    load({1920, 1080}, {Role::systemAudio(), Role::microphone()});
    ExportSettings s = state->exportSettings();
    s.audioMode = AudioExportMode::custom;
    state->updateExportSettings(s);
    VideoExportAudioSection section(*state);
    QSlider* slider = section.rows()[0].slider;
    // Connected after the switch to custom, so that write is not counted.
    QSignalSpy writes(state.get(), &VideoEditorState::exportSettingsChanged);
    QElapsedTimer clock;
    clock.start();
    slider->setSliderDown(true);
    for (int move = 0; move < 120; ++move) {
        slider->setValue(move % 200);
        // At 8 ms apart, 120 moves last about a second, and roughly two of them fall into one 60
        // Hz frame.
        QTest::qWait(8);
    }
    // 137 lies between two steps and is rounded to the nearest multiple of 5, so 1.35 is stored.
    slider->setValue(137);
    // Taken before the release, whose write is the extra one allowed in the bound below.
    const qint64 elapsed = clock.elapsed();
    slider->setSliderDown(false);
    Q_EMIT slider->sliderReleased();
    // The added one covers a frame already begun: with an interval of 16 ms, 1000 ms would give 62
    // + 1 = 63 frames and a limit of 64 writes.
    const int frames = int(elapsed / VideoExportAudioSection::writeIntervalMs) + 1;
    EXPECT_LE(writes.count(), frames + 1) << elapsed << " ms";
    EXPECT_GE(writes.count(), 2) << "the drag is heard while it lasts";
    EXPECT_FLOAT_EQ(state->exportSettings().systemAudioVolume, 1.35f);
    EXPECT_EQ(section.rows()[0].percentage->text(), QStringLiteral("135%"));
    // Moving one slider leaves the other track's volume alone.
    EXPECT_FLOAT_EQ(state->exportSettings().microphoneAudioVolume, 1.0f);
}

TEST_F(ExportPanelsTest, GIFPanelShowsFactsSizesAndItsMinimum) {
    Opened o;
    const QUrl file = o.file(QStringLiteral("loop.gif"), Opened::paddedGIF(250'000));
    auto gif = o.open(file);
    gif->setMediaFacts(MediaTime::fromSeconds(2.4), {1920, 1080}, {});
    gif->setGifFacts(24, 2.4);
    VideoEditorGIFSettingsPanel panel(*gif);
    EXPECT_EQ(tab(panel, 0)->summary(), QStringLiteral("1920 × 1080 (16:9)"));
    EXPECT_EQ(tab(panel, 1)->summary(), QStringLiteral("24 frames • 2.4s"));
    QStringList badges;
    for (VideoInspectorCapsule* b : panel.infoBadges())
        badges << b->text();
    EXPECT_EQ(badges, (QStringList{"1920 × 1080", "24 frames", "2.4s"}));
    EXPECT_EQ(panel.currentSizeLabel()->text(), QStringLiteral("251 KB"));
    // Even with an estimate worked out, the label must stay hidden at the original size, so the
    // test waits for the figure first.
    gif->recalculateEstimatedFileSize();
    ASSERT_TRUE(waitUntil([&] { return gif->estimatedFileSize() > 0; }));
    EXPECT_TRUE(panel.estimatedSizeLabel()->isHidden()) << "no estimate for the original size";
    ExportSettings s = gif->exportSettings();
    s.dimensionPreset = ExportDimensionPreset::percent50;
    gif->updateExportSettings(s);
    // What the resize would write, not the file's bytes by the share of pixels kept (62 500).
    const auto written = GIFResizer::estimateSize(file, {960, 540});
    ASSERT_TRUE(written);
    EXPECT_EQ(panel.estimatedSizeLabel()->text(), QStringLiteral("—")) << "worked out";
    // The document's figure has a floor of 1024 bytes, so a smaller result from the resizer is
    // compared as 1024.
    ASSERT_TRUE(waitUntil([&] {
        return !gif->isEstimating() && gif->estimatedFileSize() == std::max<qint64>(*written, 1024);
    }));
    EXPECT_FALSE(panel.estimatedSizeLabel()->isHidden());
    EXPECT_EQ(panel.estimatedSizeLabel()->text(),
              QStringLiteral("~") + ByteCountFormatter::string(gif->estimatedFileSize()));
    EXPECT_EQ(gif->estimateBaseline(), QFileInfo(file.toLocalFile()).size());
    const int saved =
        VideoExportDimensionRules::reductionPercentage(gif->estimatedFileSize(), gif->estimateBaseline());
    EXPECT_EQ(panel.dimensionsView()->reductionHint()->text(),
              QStringLiteral("~%1% smaller file size").arg(saved));
    s.dimensionPreset = ExportDimensionPreset::custom;
    gif->updateExportSettings(s);
    QLineEdit* width = panel.dimensionsView()->widthField();
    type(width, QStringLiteral("8"));
    // The entry 8 is raised to 16, and the locked ratio gives 16 × 9 / 16 = 9. The badge below
    // shows the 9 as the even number 8, hence 2:1.
    EXPECT_EQ(std::pair(gif->exportSettings().customWidth, gif->exportSettings().customHeight),
              std::pair(16, 9));
    EXPECT_EQ(panel.dimensionsView()->sizeBadge()->text(), QStringLiteral("16 × 8 (2:1)"));

    // Facts not read: dashes, no badges.
    Opened fresh;
    // Opened without setMediaFacts() or setGifFacts(), so the panel has nothing to show.
    auto unread = fresh.open(fresh.file(QStringLiteral("new.gif")));
    VideoEditorGIFSettingsPanel empty(*unread);
    EXPECT_EQ(tab(empty, 0)->summary(), QStringLiteral("—"));
    EXPECT_EQ(tab(empty, 1)->summary(), QStringLiteral("—"));
    EXPECT_TRUE(empty.infoBadges().isEmpty());
    // An unknown size shows a dash here, while the movie panel's badge shows 0 × 0.
    EXPECT_EQ(empty.dimensionsView()->sizeBadge()->text(), QStringLiteral("—"));
}

} // namespace
