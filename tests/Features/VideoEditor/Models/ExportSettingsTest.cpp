/*
 * Pins the numbers an export is made from: the output size for a preset and source, the place of
 * the video on its canvas, the volume per audio role and the encoder choices. Most tests fill an
 * ExportSettings by hand and compare its answers with a table. The free functions of the layout
 * namespace are checked on their own with the same 9:16 example, which ties the two together. The
 * audio tests go from clamped volumes through the assumed track roles to the list of gains per
 * track.
 */
#include "Features/VideoEditor/Models/ExportSettings.h"
#include "Features/VideoEditor/Models/AudioTrackGains.h"
#include "Features/VideoEditor/Models/VideoEditorExportLayout.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Layout = VideoEditorExportLayout;
using Role = VideoEditorAudioTrackRole;
using P = ExportDimensionPreset;

namespace {

// Starts from fresh settings on each call, so no preset or custom side carries over between cases.
// The custom sides matter to the custom preset; the table for 1080p gets by with their default
// values.
QSizeF sizeFor(P preset, QSizeF source, int customWidth = 1920, int customHeight = 1080) {
    ExportSettings s;
    s.dimensionPreset = preset;
    s.customWidth = customWidth;
    s.customHeight = customHeight;
    return s.exportSize(source);
}

} // namespace

TEST(ExportSettings, DefaultsAndFieldByFieldEquality) {
    const ExportSettings a;
    EXPECT_EQ(a, ExportSettings{});
    EXPECT_EQ(a.quality, ExportQuality::high);
    EXPECT_EQ(a.dimensionPreset, P::original);
    EXPECT_EQ(a.audioMode, AudioExportMode::keep);
    EXPECT_TRUE(a.aspectRatioLocked);
    ExportSettings b;
    // A difference this small already makes the settings unequal, so volumes are compared without
    // a tolerance.
    b.microphoneAudioVolume = 1.0001f;
    EXPECT_NE(a, b);
    // Back to equal first, so that the height alone makes the next difference.
    b = a;
    b.customHeight = 1081;
    EXPECT_NE(a, b);
}

// A ratio preset keeps the source's shorter side, 1080, as the shorter side of the canvas: 4:3
// gives 1080 × 4 / 3 = 1440 by 1080, and 3:4 the same turned upright. A percent preset scales both
// sides.
TEST(ExportSettings, ExportSizeOfEveryPresetFor1080p) {
    const QSizeF source(1920, 1080);
    const std::pair<P, QSizeF> expected[] = {
        {P::original, {1920, 1080}},  {P::ratio1x1, {1080, 1080}},  {P::ratio4x3, {1440, 1080}},
        {P::ratio3x4, {1080, 1440}},  {P::ratio3x2, {1620, 1080}},  {P::ratio2x3, {1080, 1620}},
        {P::ratio16x9, {1920, 1080}}, {P::ratio9x16, {1080, 1920}}, {P::percent90, {1728, 972}},
        {P::percent80, {1536, 864}},  {P::percent60, {1152, 648}},  {P::percent50, {960, 540}},
        {P::percent40, {768, 432}},   {P::percent30, {576, 324}},   {P::percent20, {384, 216}},
        {P::custom, {1920, 1080}},
    };
    // Makes a newly added preset fail here until it has a row of its own.
    ASSERT_EQ(std::size(expected), allCases<P>().size());
    for (const auto& [preset, size] : expected)
        EXPECT_EQ(sizeFor(preset, source), size) << toRaw(preset).toStdString();
}

TEST(ExportSettings, OddZeroAndOversizedSources) {
    EXPECT_EQ(sizeFor(P::original, {1921, 1081}), QSizeF(1921, 1081));
    // 90% is 1728.9 by 972.9, which rounds to 1729 by 973 and then goes down to the even 1728 by
    // 972.
    EXPECT_EQ(sizeFor(P::percent90, {1921, 1081}), QSizeF(1728, 972));
    // An upright source gives the same canvas as a lying one, as the shorter side counts and not
    // the height.
    EXPECT_EQ(sizeFor(P::ratio16x9, {1080, 1920}), QSizeF(1920, 1080));
    EXPECT_EQ(sizeFor(P::ratio4x3, {0, 0}), QSizeF(0, 0));
    // An empty source still gets the smallest even size from a percent preset, while a ratio
    // preset returns an empty one.
    EXPECT_EQ(sizeFor(P::percent50, {0, 0}), QSizeF(2, 2));
    EXPECT_EQ(sizeFor(P::custom, {}, 1, 1), QSizeF(2, 2));
    EXPECT_EQ(sizeFor(P::custom, {}, 1921, 1081), QSizeF(1920, 1080));
    // The custom sides are limited one by one: -5 rises to 2, and 1 << 30 falls to 16384.
    EXPECT_EQ(sizeFor(P::custom, {}, -5, 1 << 30), QSizeF(2, 16384));
    // The factor is 16384 / 20000 = 0.8192, so the height of 100 becomes 81.92 and rounds to 82.
    EXPECT_EQ(sizeFor(P::original, {20000, 100}), QSizeF(16384, 82))
        << "scaled to the encoder's largest side";

    // Every preset but original gives even sides within 2...16384 (ratio presets nothing of an empty source).
    for (QSizeF source : {QSizeF(0, 0), QSizeF(1, 1), QSizeF(641, 361), QSizeF(20000, 100), QSizeF(100, 1e9)})
        for (P preset : allCases<P>()) {
            const QSizeF size = sizeFor(preset, source);
            const std::string what = toRaw(preset).toStdString() + " of " + std::to_string(source.width()) +
                                     "x" + std::to_string(source.height());
            // Within the limit, original passes the source through, even with odd or zero sides.
            // Above it, original is scaled and has to meet the same rules as the other presets.
            if (preset == P::original && source.width() <= 16384 && source.height() <= 16384) {
                EXPECT_EQ(size, source) << what;
                continue;
            }
            if (aspectRatio(preset) && source.isEmpty()) {
                EXPECT_EQ(size, QSizeF(0, 0)) << what;
                continue;
            }
            for (double side : {size.width(), size.height()}) {
                EXPECT_GE(side, 2) << what;
                EXPECT_LE(side, 16384) << what;
                // A remainder of exactly zero also proves that the side is a whole number.
                EXPECT_EQ(std::fmod(side, 2), 0) << what;
            }
        }
}

TEST(ExportSettings, ContentRectRatioTextAndLabels) {
    ExportSettings s;
    s.dimensionPreset = P::ratio9x16;
    // The canvas is 1080 by 1920. At full width the video is 1080 × 9 / 16 = 607.5 high, which
    // leaves (1920 - 607.5) / 2 = 656.25 above it. The rectangle keeps its fractions; it is not
    // rounded to even sides.
    EXPECT_EQ(s.videoContentRect({1920, 1080}), QRectF(0, 656.25, 1080, 607.5));
    EXPECT_EQ(s.videoContentRect({0, 0}), QRectF(0, 0, 0, 0));
    EXPECT_EQ(s.aspectRatioString({1920, 1080}), QStringLiteral("9:16"));
    s.dimensionPreset = P::percent50;
    EXPECT_EQ(s.videoContentRect({0, 0}), QRectF(0, 0, 2, 2));

    // English groups digits by thousands, so the expected "1920" shows that the labels are free of
    // separators under such a locale. The default is global to the process and is put back below
    // for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::English));
    const std::pair<P, const char*> labels[] = {
        {P::original, "Original (1920×1080)"},
        {P::ratio4x3, "4:3 (1440×1080)"},
        {P::ratio9x16, "9:16 (1080×1920)"},
        {P::percent50, "50% (960×540)"},
        {P::custom, "Custom"},
    };
    for (const auto& [preset, label] : labels)
        EXPECT_EQ(displayLabel(preset, {1920, 1080}), QString::fromUtf8(label));
    // Fractions are cut off here and not rounded: 1920.9 reads 1920.
    EXPECT_EQ(displayLabel(P::original, {1920.9, 1080.2}), QStringLiteral("Original (1920\u00D71080)"));
    // Without a source size there is nothing to put in brackets, so the label is the bare preset
    // text.
    for (P preset : allCases<P>())
        EXPECT_EQ(displayLabel(preset, {0, 0}), toRaw(preset));
    QLocale::setDefault(QLocale::c());

    // The lookup wants the exact text: there is no 70% preset, and a lower-case "original" is not
    // matched.
    EXPECT_EQ(fromRaw<P>(u"16:9"), P::ratio16x9);
    EXPECT_FALSE(fromRaw<P>(u"70%"));
    EXPECT_FALSE(fromRaw<P>(u"original"));
}

TEST(VideoEditorExportLayout, EvenDimensionAndRatioTexts) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The value is rounded first and an odd result then goes down by one: 3.49 becomes 3 and then
    // 2, while 3.5 becomes 4 and stays. Negative, non-finite and far too large values give the
    // minimum of 2. 1e18 + 1 is the same double as 1e18, which still fits and is kept.
    const std::pair<double, int64_t> even[] = {
        {1079.5, 1080},    {1081, 1080}, {3, 2},    {3.49, 2},  {3.5, 4},        {-7, 2},
        {std::nan(""), 2}, {inf, 2},     {-inf, 2}, {1e300, 2}, {1e18 + 1, 1e18}};
    for (auto [value, result] : even)
        EXPECT_EQ(Layout::evenDimension(value), result) << value;

    // Sides are rounded before the common divisor is taken out: 1919.5 by 1080.4 counts as 1920 by
    // 1080, and 1366 by 768 is halved to 683:384.
    const std::pair<QSizeF, const char*> ratios[] = {
        {{1920, 1080}, "16:9"}, {{1440, 1080}, "4:3"},      {{1366, 768}, "683:384"},
        {{1, 1}, "1:1"},        {{1919.5, 1080.4}, "16:9"}, {{7, 13}, "7:13"},
    };
    for (const auto& [size, text] : ratios)
        EXPECT_EQ(Layout::aspectRatioString(size), QString::fromLatin1(text));
    // A side that rounds to zero, is negative or is not finite has no ratio, so the result is
    // empty and not a text such as "0:100".
    for (QSizeF none : {QSizeF(0.4, 100), QSizeF(100, -1), QSizeF(std::nan(""), 10), QSizeF(inf, 10)})
        EXPECT_FALSE(Layout::aspectRatioString(none));

    EXPECT_EQ(Layout::aspectRatioCanvasSize({1920, 1080}, {0, 1}), QSizeF(0, 0));
    EXPECT_EQ(Layout::aspectFitRect({1920, 1080}, {1080, 1920}), QRectF(0, 656.25, 1080, 607.5));
    // Content without a valid size fills the whole canvas.
    EXPECT_EQ(Layout::aspectFitRect({-1, 1080}, {1080, 1920}), QRectF(0, 0, 1080, 1920));
}

// Volumes lie between 0 and 2. Fields written directly keep what they were given and are clamped
// when read; setAudioVolume clamps before it stores.
TEST(ExportSettings, AudioVolumesClampPerRole) {
    ExportSettings s;
    s.systemAudioVolume = 2.5f;
    s.microphoneAudioVolume = -0.3f;
    s.audioVolume = 0.7f;
    EXPECT_EQ(s.audioVolumeFor(Role::systemAudio()), 2.0f);
    EXPECT_EQ(s.audioVolumeFor(Role::microphone()), 0.0f);
    EXPECT_EQ(s.audioVolumeFor(Role::mixed()), 0.7f);
    // Additional tracks have no volume of their own: they share audioVolume with the mixed role,
    // for reading and for writing.
    EXPECT_EQ(s.audioVolumeFor(Role::additional(7)), 0.7f);
    s.audioVolume = std::nanf("");
    // NaN reads as silence and so cannot reach the mix.
    EXPECT_EQ(s.audioVolumeFor(Role::mixed()), 0.0f);

    s.setAudioVolume(3, Role::microphone());
    EXPECT_EQ(s.microphoneAudioVolume, 2.0f);
    s.setAudioVolume(-1, Role::additional(3));
    EXPECT_EQ(s.audioVolume, 0.0f);
    s.setAudioVolume(1.25f, Role::systemAudio());
    EXPECT_EQ(s.systemAudioVolume, 1.25f);

    // The stored system volume is 1.25 by now. Keep ignores it and gives 1, mute gives 0, and
    // custom alone uses it.
    for (auto [mode, gain] : {std::pair{AudioExportMode::keep, 1.0f},
                              {AudioExportMode::mute, 0.0f},
                              {AudioExportMode::custom, 1.25f}}) {
        s.audioMode = mode;
        EXPECT_EQ(s.effectiveVolume(Role::systemAudio()), gain) << toRaw(mode).toStdString();
    }
    EXPECT_TRUE(s.shouldIncludeAudio());
    s.audioMode = AudioExportMode::mute;
    EXPECT_FALSE(s.shouldIncludeAudio());

    s.audioVolume = 0.5f;
    s.microphoneAudioVolume = 0;
    // Raises just the volumes that stand at zero: the microphone returns to 1, while 0.5 and 1.25
    // are left as they were set.
    s.resetMutedAudioVolumesToDefault();
    EXPECT_EQ(s.audioVolume, 0.5f);
    EXPECT_EQ(s.microphoneAudioVolume, 1.0f);
    EXPECT_EQ(s.systemAudioVolume, 1.25f);
    s.muteAllAudioVolumes();
    EXPECT_EQ(s.audioVolume + s.systemAudioVolume + s.microphoneAudioVolume, 0.0f);
}

TEST(ExportSettings, QualitiesAndTheirEncoderChoices) {
    EXPECT_EQ(toRaw(ExportQuality::medium), QStringLiteral("Medium"));
    EXPECT_EQ(bitrateMultiplier(ExportQuality::low), 0.3f);
    // The exact value of the float nearest to 0.3; a multiplier held as a double would differ from
    // it in later calculations.
    EXPECT_EQ(double(bitrateMultiplier(ExportQuality::low)), 0.30000001192092896);
    EXPECT_EQ(bitrateMultiplier(ExportQuality::medium), 0.6f);
    EXPECT_EQ(exportPreset(ExportQuality::medium), exportPreset(ExportQuality::high));
    // A lower rate factor means better quality and larger files, so low has the higher number.
    EXPECT_EQ(exportPreset(ExportQuality::high).constantRateFactor, 20);
    EXPECT_EQ(exportPreset(ExportQuality::low).constantRateFactor, 26);
    EXPECT_STREQ(exportPreset(ExportQuality::low).encoderPreset, "veryfast");
    EXPECT_EQ(exportPreset(ExportQuality::low).audioBitRate, 192000);
    EXPECT_EQ(fromRaw<AudioExportMode>(u"Custom Volume"), AudioExportMode::custom);
    EXPECT_EQ(icon(AudioExportMode::mute), QStringLiteral("speaker.slash"));
}

TEST(VideoEditorAudioTrackRole, AssumedRolesIdsAndLabels) {
    EXPECT_TRUE(Role::roles(0).empty());
    EXPECT_TRUE(Role::roles(-1).empty());
    EXPECT_EQ(Role::roles(1), std::vector{Role::mixed()});
    EXPECT_EQ(Role::roles(2), (std::vector{Role::systemAudio(), Role::microphone()}));
    // Tracks are numbered from 1 and the first two have fixed roles, so the first additional track
    // is number 3.
    EXPECT_EQ(Role::roles(3), (std::vector{Role::systemAudio(), Role::microphone(), Role::additional(3)}));
    EXPECT_EQ(Role::roles(5).back(), Role::additional(5));
    EXPECT_NE(Role::additional(3), Role::additional(4));

    struct Case {
        Role role;
        const char *id, *label, *compact, *icon;
    } cases[] = {
        {Role::mixed(), "mixed", "Volume", "Volume", "speaker.wave.2"},
        {Role::systemAudio(), "systemAudio", "System Audio", "Sys", "desktopcomputer"},
        {Role::microphone(), "microphone", "Microphone", "Mic", "mic"},
        {Role::additional(12), "additional-12", "Audio Track 12", "A12", "waveform"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.role.id(), QLatin1String(c.id));
        EXPECT_EQ(c.role.localizedLabel(), QLatin1String(c.label));
        EXPECT_EQ(c.role.compactLabel(), QLatin1String(c.compact));
        EXPECT_EQ(c.role.icon(), QLatin1String(c.icon));
    }
}

// A result is made in custom mode with at least one track; otherwise it is empty, which differs
// from a list of gains of 1. Each gain pairs a track index, counted from 0, with the volume of
// that track's role.
TEST(AudioTrackGains, OnlyCustomModeWithTracksMakesGains) {
    ExportSettings s;
    s.systemAudioVolume = 0.5f;
    s.microphoneAudioVolume = 1.5f;
    s.audioVolume = 0.25f;
    const std::vector twoRoles{Role::systemAudio(), Role::microphone()};
    for (AudioExportMode mode : {AudioExportMode::keep, AudioExportMode::mute}) {
        s.audioMode = mode;
        EXPECT_FALSE(AudioTrackGains::make(2, s, twoRoles)) << toRaw(mode).toStdString();
    }
    s.audioMode = AudioExportMode::custom;
    EXPECT_FALSE(AudioTrackGains::make(0, s, {}));
    EXPECT_EQ(AudioTrackGains::make(2, s, twoRoles)->gains,
              (std::vector<AudioTrackGain>{{0, 0.5f}, {1, 1.5f}}));
    // Two stored roles for three tracks: the assumed roles take their place.
    EXPECT_EQ(AudioTrackGains::make(3, s, twoRoles)->gains,
              (std::vector<AudioTrackGain>{{0, 0.5f}, {1, 1.5f}, {2, 0.25f}}));
    // A single track would be assumed mixed and get 0.25. The gain of 1.5 shows that a stored role
    // is used when the number of roles matches the number of tracks.
    const std::vector stored{Role::microphone()};
    EXPECT_EQ(AudioTrackGains::make(1, s, stored)->gains, (std::vector<AudioTrackGain>{{0, 1.5f}}));
}
