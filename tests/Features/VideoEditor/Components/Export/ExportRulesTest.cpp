// The export panels' and background panel's bindings, as tables over the export choices.
#include "Features/VideoEditor/Components/Export/VideoEditorGIFSettingsPanel.h"
#include "Features/VideoEditor/Components/Export/VideoExportAudioRules.h"
#include "Features/VideoEditor/Components/Export/VideoExportDimensionRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace Dim = VideoExportDimensionRules;
namespace Audio = VideoExportAudioRules;
using P = ExportDimensionPreset;
using Role = VideoEditorAudioTrackRole;

namespace {

const QSizeF hd{1920, 1080};

ExportSettings withPreset(P preset) {
    ExportSettings s;
    s.dimensionPreset = preset;
    return s;
}

// The ratio is reduced from the final size, not taken from the preset. For 16:9 on a 500 × 500
// source the width 888.9 becomes the even 888, and 888:500 divides by 4 to 222:125. In the ratio
// rows the source's shorter side is kept, so 4:3 on 1920 × 1080 gives 1440 × 1080.
TEST(ExportDimensionRules, SizeTextsFollowTheExportSize) {
    struct Case {
        P preset;
        QSizeF source;
        // Decides how an unknown size reads under Original: a dash when true, 0 × 0 when false.
        // Half of an unknown size still comes out as 2 × 2, since a scaled side does not fall
        // below 2.
        bool dash;
        const char* text;
    } cases[] = {
        {P::original, hd, true, "1920 × 1080 (16:9)"},
        {P::percent50, hd, true, "960 × 540 (16:9)"},
        {P::ratio1x1, hd, true, "1080 × 1080 (1:1)"},
        {P::ratio4x3, hd, true, "1440 × 1080 (4:3)"},
        {P::ratio3x2, hd, true, "1620 × 1080 (3:2)"},
        {P::ratio9x16, hd, true, "1080 × 1920 (9:16)"},
        {P::ratio16x9, {500, 500}, true, "888 × 500 (222:125)"},
        {P::original, {1366, 768}, true, "1366 × 768 (683:384)"},
        // Facts not read yet: the summary has nothing to show, the movie's badge shows the size.
        {P::original, {0, 0}, true, "—"},
        {P::original, {0, 0}, false, "0 × 0"},
        {P::percent50, {0, 0}, false, "2 × 2 (1:1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dim::exportSizeText(withPreset(c.preset), c.source, c.dash), QString::fromUtf8(c.text))
            << toRaw(c.preset).toStdString() << " " << c.source.width();
    // The ratio alone has no placeholder: an unknown size gives an empty optional, which the
    // caller must handle.
    EXPECT_EQ(Dim::exportAspectRatioText(withPreset(P::ratio16x9), {500, 500}), QStringLiteral("222:125"));
    EXPECT_FALSE(Dim::exportAspectRatioText(withPreset(P::original), {0, 0}));
}

// With the lock on, the entered side is first brought into range, then the other follows the
// stored shape and is cut to an integer. Width 1000 on 1920 × 1080 gives 562.5, stored as 562.
TEST(ExportDimensionRules, LockedEntriesFollowTheStoredShape) {
    struct Case {
        bool width;
        qint64 entry;
        // The minimum holds for the side being typed, not for the one derived from it. A movie
        // width of 50 is raised to 100, and the height that follows is 56, although it lies below
        // 100.
        int minimum;
        bool locked;
        // The shape comes from these stored sides, not from the source movie. A stored 100 ×
        // 1'000'000 would turn the width 16384 into a huge height, so the derived side is capped
        // at 16384 as well.
        int storedW, storedH;
        int w, h;
        // Exporting makes the stored sides even without changing them: 177 × 100 is exported as
        // 176 × 100, 16 × 9 as 16 × 8, and a height of 0 becomes 2.
        QSizeF exported;
    } cases[] = {
        {true, 1280, Dim::movieMinimumSide, true, 1920, 1080, 1280, 720, {1280, 720}},
        {true, 1000, Dim::movieMinimumSide, true, 1920, 1080, 1000, 562, {1000, 562}},
        {true, 50, Dim::movieMinimumSide, true, 1920, 1080, 100, 56, {100, 56}},
        {false, 100, Dim::movieMinimumSide, true, 1920, 1080, 177, 100, {176, 100}},
        {true, 8, Dim::gifMinimumSide, true, 1920, 1080, 16, 9, {16, 8}},
        {true, 1000, Dim::gifMinimumSide, true, 1920, 1080, 1000, 562, {1000, 562}},
        // Unlocked: raised to the minimum, the other side stays.
        {true, 64, Dim::movieMinimumSide, false, 1920, 1080, 100, 1080, {100, 1080}},
        {true, 5, Dim::gifMinimumSide, false, 1920, 1080, 16, 1080, {16, 1080}},
        // A stored side of 0 (seeded before the size was known) leaves the other alone.
        {true, 640, Dim::movieMinimumSide, true, 0, 0, 640, 0, {640, 2}},
        // Entries past the encoder's side, or past any integer, stay within it on both sides.
        {true, 100'000, Dim::movieMinimumSide, true, 1920, 1080, 16384, 9216, {16384, 9216}},
        {true,
         std::numeric_limits<qint64>::max(),
         Dim::movieMinimumSide,
         true,
         100,
         1'000'000,
         16384,
         16384,
         {16384, 16384}},
        {false,
         std::numeric_limits<qint64>::max(),
         Dim::gifMinimumSide,
         true,
         16384,
         16,
         16384,
         16384,
         {16384, 16384}},
        {true, -5, Dim::movieMinimumSide, true, 1920, 1080, 100, 56, {100, 56}},
    };
    for (const Case& c : cases) {
        // The Custom preset is needed here, because the export size checked below has to come from
        // the stored sides and not from the source passed to it.
        ExportSettings s = withPreset(P::custom);
        s.aspectRatioLocked = c.locked;
        s.customWidth = c.storedW;
        s.customHeight = c.storedH;
        const ExportSettings out =
            c.width ? Dim::enteringWidth(s, c.entry, c.minimum) : Dim::enteringHeight(s, c.entry, c.minimum);
        SCOPED_TRACE(testing::Message() << (c.width ? "width " : "height ") << c.entry);
        EXPECT_EQ(out.customWidth, c.w);
        EXPECT_EQ(out.customHeight, c.h);
        EXPECT_EQ(out.exportSize(hd), c.exported);
        EXPECT_EQ(out.aspectRatioLocked, c.locked);
    }
}

// Settings are passed from step to step, so each check depends on the calls before it. A different
// width is written in between to show which call overwrites it.
TEST(ExportDimensionRules, CustomSeedsFromTheSourceAndRatioButtonsDoNot) {
    ExportSettings s;
    s = Dim::choosingPreset(s, P::custom, {1280, 720});
    EXPECT_EQ(std::pair(s.customWidth, s.customHeight), std::pair(1280, 720));
    s = Dim::choosingRatioPreset(s, P::ratio4x3);
    // 300 matches no source in this test, so finding it again proves that the next ratio button
    // wrote nothing to the custom width.
    s.customWidth = 300;
    s = Dim::choosingRatioPreset(s, P::ratio3x2);
    EXPECT_EQ(s.dimensionPreset, P::ratio3x2);
    EXPECT_EQ(s.customWidth, 300) << "a ratio button leaves the custom size";
    // Entering Custom again seeds anew and replaces the 300. Fractions are cut: 500.7 becomes 500,
    // where rounding would give 501.
    s = Dim::choosingPreset(s, P::custom, {500.7, 300.2});
    EXPECT_EQ(std::pair(s.customWidth, s.customHeight), std::pair(500, 300));
    s = Dim::choosingPreset(s, P::percent50, {500, 300});
    EXPECT_EQ(s.customWidth, 500) << "only Custom seeds";
    // The toggled settings come back as a new value. The comparison works because s itself keeps
    // its old lock.
    EXPECT_EQ(Dim::togglingLock(s).aspectRatioLocked, !s.aspectRatioLocked);
}

TEST(ExportDimensionRules, ReductionHintTellsTheBytesSavedForSmallerPresetsOnly) {
    // The figure is the estimate's against the baseline, whatever share of the pixels the preset
    // keeps: a GIF at half its sides that keeps 78 % of its bytes reads 22, not 75.
    struct Case {
        P preset;
        qint64 estimate, baseline;
        // Empty means that no hint is shown. That covers a saving below one percent (999'000 of
        // 1'000'000), an estimate larger than the baseline, a 0 on either side, and the Original
        // preset.
        std::optional<int> hint;
    } cases[] = {
        {P::percent50, 780'000, 1'000'000, 22}, {P::percent50, 250'000, 1'000'000, 75},
        {P::ratio1x1, 999'000, 1'000'000, {}},  {P::percent20, 1'200'000, 1'000'000, {}},
        {P::percent50, 0, 1'000'000, {}},       {P::percent50, 500'000, 0, {}},
        {P::original, 250'000, 1'000'000, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dim::shownReduction(withPreset(c.preset), c.estimate, c.baseline), c.hint)
            << toRaw(c.preset).toStdString() << " " << c.estimate;
    // The bare percentage is signed, so growth from 1'000'000 to 1'200'000 gives -20. Leaving such
    // values out is up to shownReduction.
    EXPECT_EQ(Dim::reductionPercentage(1'200'000, 1'000'000), -20);
    // The same byte counts give 75 for the half size preset above, so it is the Custom preset that
    // suppresses the hint.
    ExportSettings small = withPreset(P::custom);
    small.customWidth = 100;
    small.customHeight = 100;
    EXPECT_FALSE(Dim::shownReduction(small, 250'000, 1'000'000)) << "never for custom";
}

// Vertical swaps the sides of a ratio, so 4:3 becomes the 3:4 preset. Square has no direction and
// gives 1:1 even when vertical is passed.
TEST(ExportDimensionRules, BackgroundRatiosWriteThePreset) {
    using O = AspectRatioOption;
    const auto H = AspectRatioOrientation::horizontal, V = AspectRatioOrientation::vertical;
    struct Case {
        O option;
        AspectRatioOrientation orientation;
        P preset;
        bool locked;
    } cases[] = {
        {O::automatic, H, P::original, false}, {O::square, V, P::ratio1x1, true},
        {O::ratio4x3, H, P::ratio4x3, true},   {O::ratio4x3, V, P::ratio3x4, true},
        {O::ratio3x2, V, P::ratio2x3, true},   {O::ratio16x9, V, P::ratio9x16, true},
    };
    for (const Case& c : cases) {
        ExportSettings before;
        // The lock starts off, so a locked result shows that choosing a ratio turned it on, while
        // Automatic leaves it as it was. Quality and audio mode are set to show that they pass
        // through untouched.
        before.aspectRatioLocked = false;
        before.quality = ExportQuality::low;
        before.audioMode = AudioExportMode::mute;
        const ExportSettings out = Dim::applyingBackgroundRatio(before, c.option, c.orientation, hd);
        EXPECT_EQ(out.dimensionPreset, c.preset) << toRaw(c.option).toStdString();
        EXPECT_EQ(out.aspectRatioLocked, c.locked) << "Original keeps the lock";
        EXPECT_EQ(out.quality, ExportQuality::low);
        EXPECT_EQ(out.audioMode, AudioExportMode::mute);
        EXPECT_EQ(std::pair(out.customWidth, out.customHeight), std::pair(1920, 1080));
    }
    // Free turns the size in force into an unlocked custom size, made even.
    struct Free {
        // The size in force is what this preset makes of the source: half of 1920 × 1080 gives 960
        // × 540, and an odd 769 drops to 768. An unknown source ends at 1920 × 1080 instead of
        // zero.
        P preset;
        QSizeF source;
        int w, h;
    } frees[] = {{P::original, {1366, 769}, 1366, 768},
                 {P::percent50, hd, 960, 540},
                 {P::original, {0, 0}, 1920, 1080}};
    for (const Free& f : frees) {
        const ExportSettings out = Dim::applyingBackgroundRatio(withPreset(f.preset), O::free,
                                                                AspectRatioOrientation::horizontal, f.source);
        EXPECT_EQ(out.dimensionPreset, P::custom);
        EXPECT_FALSE(out.aspectRatioLocked);
        EXPECT_EQ(std::pair(out.customWidth, out.customHeight), std::pair(f.w, f.h)) << f.source.width();
    }
}

// The way back from preset to picker: 3:4 has no option of its own and is reported as 4:3 with
// vertical. Percent presets select no option at all, so both optionals must be expected to be
// empty.
TEST(ExportDimensionRules, PresetsSelectRatiosAndOrientations) {
    using O = AspectRatioOption;
    const auto H = AspectRatioOrientation::horizontal, V = AspectRatioOrientation::vertical;
    struct Case {
        P preset;
        std::optional<O> option;
        // Empty where a direction has no meaning: Original, square, percent and Custom.
        std::optional<AspectRatioOrientation> orientation;
    } cases[] = {
        {P::original, O::automatic, {}}, {P::ratio1x1, O::square, {}},  {P::ratio4x3, O::ratio4x3, H},
        {P::ratio3x4, O::ratio4x3, V},   {P::ratio2x3, O::ratio3x2, V}, {P::ratio16x9, O::ratio16x9, H},
        {P::ratio9x16, O::ratio16x9, V}, {P::percent50, {}, {}},        {P::custom, O::free, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Dim::selectedAspectRatioOption(c.preset), c.option) << toRaw(c.preset).toStdString();
        EXPECT_EQ(Dim::orientationForPreset(c.preset), c.orientation) << toRaw(c.preset).toStdString();
    }
}

// The modes act on the stored volumes, so the order of choices matters and one settings value is
// carried through the whole test.
TEST(ExportAudioRules, ModesKeepOrRaiseTheVolumes) {
    const std::vector<Role> twoRoles{Role::systemAudio(), Role::microphone()};
    ExportSettings s;
    EXPECT_EQ(Audio::summary(s, twoRoles), QStringLiteral("Keep Original"));
    s = Audio::choosingMode(s, AudioExportMode::mute);
    EXPECT_EQ(Audio::summary(s, twoRoles), QStringLiteral("Mute"));
    // Muting sets the volumes to 0, and going on to Custom shows those zeros instead of bringing
    // the old volumes back.
    s = Audio::choosingMode(s, AudioExportMode::custom);
    EXPECT_EQ(Audio::summary(s, twoRoles), QStringLiteral("Sys 0% · Mic 0%"));
    // The inner call runs first. Keep raises the silent tracks to 100%, and Custom then shows what
    // Keep left behind.
    s = Audio::choosingMode(Audio::choosingMode(s, AudioExportMode::keep), AudioExportMode::custom);
    EXPECT_EQ(Audio::summary(s, twoRoles), QStringLiteral("Sys 100% · Mic 100%"));
    s = Audio::settingVolume(s, Role::systemAudio(), 1.5f);
    // With one track at 150% and one at 0, the next pass through Keep can show that it raises only
    // the silent one.
    s = Audio::settingVolume(s, Role::microphone(), 0.0f);
    s = Audio::choosingMode(Audio::choosingMode(s, AudioExportMode::keep), AudioExportMode::custom);
    EXPECT_EQ(Audio::summary(s, twoRoles), QStringLiteral("Sys 150% · Mic 100%")) << "150 % survives Keep";
    s = Audio::settingVolume(s, Role::systemAudio(), 1.0f);
    // The volume lands on a step of 0.05, so 0.553 is stored as 0.55 and reads 55%.
    s = Audio::settingVolume(s, Role::microphone(), 0.553f);
    EXPECT_EQ(Audio::summary(s, twoRoles), QStringLiteral("Sys 100% · Mic 55%"));
    EXPECT_EQ(s.systemAudioVolume, 1.0f);
}

TEST(ExportAudioRules, RolesRowsAndSummaries) {
    // Starts from default settings, so the 100% expected below is the default volume.
    ExportSettings s = Audio::choosingMode({}, AudioExportMode::custom);
    // No audio, or one track: one Volume row over audioVolume.
    for (const auto& roles : {std::vector<Role>{}, std::vector<Role>{Role::mixed()}}) {
        const auto rows = Audio::customAudioVolumeRoles(roles);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front(), Role::mixed());
        EXPECT_EQ(Audio::summary(s, roles), QStringLiteral("100%"));
    }
    // The first two of three tracks are the system audio and the microphone. The third gets a
    // numbered label and shares audioVolume with the single mixed row.
    const auto three = Role::roles(3);
    ASSERT_EQ(Audio::customAudioVolumeRoles(three).size(), 3u);
    EXPECT_EQ(three[2].localizedLabel(), QStringLiteral("Audio Track 3"));
    s = Audio::settingVolume(s, three[2], 0.4f);
    EXPECT_EQ(s.audioVolume, 0.4f) << "the third track's row controls audioVolume";
    // The third track now stands at 40%, yet the summary does not mention it.
    EXPECT_EQ(Audio::summary(s, three), QStringLiteral("Sys 100% · Mic 100%")) << "the first two only";
}

// The slider value is clamped to 0 through 2 and rounded to the nearest 0.05. The tipping point is
// halfway: 0.024 falls to 0, while 0.025 rises to 0.05.
TEST(ExportAudioRules, VolumesStepAndClamp) {
    struct Case {
        float slider;
        float stored;
        int percent;
    } cases[] = {{0.353f, 0.35f, 35}, {1.0f, 1.0f, 100},  {2.7f, 2.0f, 200}, {-1.0f, 0.0f, 0},
                 {0.024f, 0.0f, 0},   {0.025f, 0.05f, 5}, {1.99f, 2.0f, 200}};
    for (const Case& c : cases) {
        // Each row starts from fresh settings, so no earlier volume can hide a failed write.
        const ExportSettings s = Audio::settingVolume({}, Role::microphone(), c.slider);
        EXPECT_FLOAT_EQ(s.microphoneAudioVolume, c.stored) << c.slider;
        EXPECT_EQ(Audio::percentage(s.microphoneAudioVolume), c.percent) << c.slider;
    }
    // Every value the slider can write shows its exact multiple of 5.
    for (int step = 0; step <= 40; ++step) {
        const ExportSettings s = Audio::settingVolume({}, Role::mixed(), float(step) * 0.05f);
        EXPECT_EQ(Audio::percentage(s.audioVolume), step * 5) << step;
    }
}

// Zero frames or a zero duration counts as not known and is left out. The size appears only when
// both are missing, and the dash when the size is empty too.
TEST(GIFFacts, FramesDurationOrSize) {
    struct Case {
        int frames;
        double duration;
        QSizeF size;
        const char* text;
    } cases[] = {{24, 2.4, {640, 480}, "24 frames • 2.4s"},
                 {24, 0, {640, 480}, "24 frames"},
                 {0, 2.4, {640, 480}, "2.4s"},
                 {0, 0, {640, 480}, "640 × 480"},
                 {0, 0, {0, 0}, "—"}};
    for (const Case& c : cases)
        EXPECT_EQ(VideoEditorGIFSettingsPanel::factsText(c.frames, c.duration, c.size),
                  QString::fromUtf8(c.text));
}

} // namespace
