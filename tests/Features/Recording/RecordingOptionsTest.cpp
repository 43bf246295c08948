/*
 * Checks how recording settings are read from the defaults store, changed through the toolbar
 * state and turned into start options, and how elapsed times are written as text. Values are
 * stored raw under their key names, which lets a test put in wrong types, unknown words and
 * numbers out of range. RecordingToolbarState takes its values from those keys and writes changes
 * back, and RecordingCoordinator::startOptions combines the state with the same store.
 */
#include "Features/Recording/Managers/RecordingCoordinator.h"
#include "Features/Recording/Models/RecordingLimits.h"
#include "Features/Recording/Models/RecordingToolbarPreferences.h"
#include "Features/Recording/Models/RecordingToolbarState.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A store of its own for one test or one case. The member order matters: `defaults` builds its
// path from `dir`, so `dir` must be initialised first, and it is then also destroyed last, after
// the store that uses the directory.
struct Defaults {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
};
} // namespace

namespace P = RecordingToolbarPreferences;

// A Boolean key counts when it holds a Boolean or a number; anything else gives the default.
TEST(RecordingToolbarPreferences, BooleanReadersTakeBooleansAndNumbersOnly) {
    struct Case {
        const char* name;
        QVariant stored;
        bool expected; // for "recording.showCursor", default true
    };
    const Case cases[] = {
        {"missing", QVariant(), true},
        {"false", false, false},
        {"zero", 0, false},
        {"non-zero", 7, true},
        {"fraction", 0.5, true},
        {"text false", QStringLiteral("false"), true},
        {"text NO", QStringLiteral("NO"), true},
        {"date", QDateTime::fromSecsSinceEpoch(0), true},
    };
    for (const Case& c : cases) {
        // A new store for each case, so the "missing" row really finds no value left by the row
        // before it.
        Defaults d;
        // An invalid QVariant stands for a key that was never written, so nothing is stored for
        // it.
        if (c.stored.isValid())
            d.defaults.set(RecordingSettings::showCursor.name(), c.stored);
        EXPECT_EQ(P::showCursor(d.defaults), c.expected) << c.name;
    }
    Defaults d;
    d.defaults.set(RecordingSettings::captureMicrophone.name(), QStringLiteral("YES"));
    EXPECT_FALSE(P::captureMicrophone(d.defaults)); // a text, even one the defaults would read as true
    EXPECT_TRUE(P::dimNonSelectedArea(d.defaults));
    EXPECT_TRUE(P::hoverBarVisible(d.defaults));
    EXPECT_TRUE(P::showTimeOnMenuBar(d.defaults));
}

TEST(RecordingToolbarPreferences, EnumerationAndNumberReadersFallBack) {
    Defaults d;
    EXPECT_EQ(P::selectedFormat(d.defaults), VideoFormat::mp4);
    EXPECT_EQ(P::selectedQuality(d.defaults), VideoQuality::high);
    EXPECT_EQ(P::outputMode(d.defaults), RecordingOutputMode::video);
    EXPECT_EQ(P::fps(d.defaults), 30);
    EXPECT_EQ(P::microphoneDeviceID(d.defaults), QStringLiteral("system-default"));
    d.defaults.set(RecordingSettings::format.name(), QStringLiteral("MOV")); // capitals name no case
    d.defaults.set(RecordingSettings::quality.name(), QStringLiteral("best"));
    d.defaults.set(RecordingSettings::outputMode.name(), QStringLiteral("gif"));
    // Zero is no usable rate and gives the default of 30, as -5 does further down; 60 is taken as
    // it is.
    d.defaults.set(RecordingSettings::fps.name(), 0);
    // An empty device ID counts as none chosen and reads as "system-default", the same as a
    // missing key.
    d.defaults.set(RecordingSettings::cameraDeviceID.name(), QString());
    EXPECT_EQ(P::selectedFormat(d.defaults), VideoFormat::mp4);
    EXPECT_EQ(P::selectedQuality(d.defaults), VideoQuality::high);
    EXPECT_EQ(P::outputMode(d.defaults), RecordingOutputMode::gif);
    EXPECT_EQ(P::fps(d.defaults), 30);
    EXPECT_EQ(P::cameraDeviceID(d.defaults), QStringLiteral("system-default"));
    d.defaults.set(RecordingSettings::format.name(), QStringLiteral("mov"));
    d.defaults.set(RecordingSettings::quality.name(), QStringLiteral("low"));
    d.defaults.set(RecordingSettings::fps.name(), -5);
    EXPECT_EQ(P::selectedFormat(d.defaults), VideoFormat::mov);
    EXPECT_EQ(P::selectedQuality(d.defaults), VideoQuality::low);
    EXPECT_EQ(P::fps(d.defaults), 30);
    d.defaults.set(RecordingSettings::fps.name(), 60);
    EXPECT_EQ(P::fps(d.defaults), 60);
}

// Constructing writes nothing; each change writes its key at once; GIF records no sound.
TEST(RecordingToolbarState, LoadsWritesBackAndDerivesTheStartOptions) {
    Defaults d;
    d.defaults.set(RecordingSettings::captureMicrophone.name(), true);
    d.defaults.set(RecordingSettings::format.name(), QStringLiteral("MOV"));
    d.defaults.set(RecordingSettings::fps.name(), 0);
    // Taken before the state exists. The stored "MOV" and 0 are unusable, yet building the state
    // must add no keys for the values it falls back to.
    const QStringList before = d.defaults.storedKeys();
    RecordingToolbarState state(d.defaults);
    EXPECT_EQ(d.defaults.storedKeys(), before);
    EXPECT_TRUE(state.captureAudio());
    EXPECT_TRUE(state.recordsMicrophone());

    QSignalSpy changed(&state, &RecordingToolbarState::changed);
    state.setOutputMode(RecordingOutputMode::gif);
    EXPECT_EQ(d.defaults.string(RecordingSettings::outputMode.name()), QStringLiteral("gif"));
    EXPECT_FALSE(state.recordsSystemAudio());
    EXPECT_FALSE(state.recordsMicrophone());
    EXPECT_TRUE(state.captureMicrophone()); // kept for the next movie
    state.setHighlightCursor(true);
    EXPECT_TRUE(state.hasMouseEffects());
    EXPECT_EQ(d.defaults.object(RecordingSettings::highlightCursor.name()), QVariant(true));
    state.setPreparingToRecord(true); // a session flag: not stored
    EXPECT_FALSE(d.defaults.hasStoredValue(QStringLiteral("recording.isPreparingToRecord")));
    // One signal for each of the three setters called: output mode, cursor highlight and the
    // preparing flag. The flag is announced although it is not stored.
    EXPECT_EQ(changed.count(), 3);

    // The options carry the values as read, not as stored: "MOV" becomes mp4 and a rate of 0
    // becomes 30.
    const auto gif = RecordingCoordinator::startOptions(state, d.defaults);
    EXPECT_EQ(gif.outputMode, RecordingOutputMode::gif);
    EXPECT_FALSE(gif.captureSystemAudio);
    EXPECT_FALSE(gif.captureMicrophone);
    EXPECT_EQ(gif.videoFormat, VideoFormat::mp4);
    EXPECT_EQ(gif.fps, 30);
    // GIF mode only masked the sound settings, so going back to video brings both sources back
    // without setting them again.
    state.setOutputMode(RecordingOutputMode::video);
    const auto movie = RecordingCoordinator::startOptions(state, d.defaults);
    EXPECT_TRUE(movie.captureSystemAudio);
    EXPECT_TRUE(movie.captureMicrophone);
    EXPECT_EQ(movie.microphoneDeviceID, QStringLiteral("system-default"));
}

TEST(RecordingLimits, ClockTexts) {
    using L = RecordingOutputMode;
    // Seconds are clamped to 0 and the mode's limit before they are written: 4000 shows as 60:00
    // for a video and 301 as 05:00 for a GIF. In between, 187 = 3 × 60 + 7 gives 03:07.
    const std::tuple<qint64, L, const char*> bar[] = {
        {0, L::video, "00:00 / 60:00"}, {4000, L::video, "60:00 / 60:00"}, {187, L::video, "03:07 / 60:00"},
        {-5, L::gif, "00:00 / 05:00"},  {299, L::gif, "04:59 / 05:00"},    {301, L::gif, "05:00 / 05:00"},
    };
    for (const auto& [seconds, mode, text] : bar)
        EXPECT_EQ(RecordingLimits::barTimeText(seconds, mode), QString::fromLatin1(text)) << seconds;
    // Negative and non-finite lengths read as zero, and fractions are cut, not rounded, so 59.9
    // stays at 59. Hours do not wrap at a day or at two digits: 360000 / 3600 = 100.
    const std::pair<double, const char*> preview[] = {
        {-3, "00:00:00"},    {std::numeric_limits<double>::infinity(), "00:00:00"},
        {NAN, "00:00:00"},   {0.999, "00:00:00"},
        {59.9, "00:00:59"},  {3725, "01:02:05"},
        {86399, "23:59:59"}, {360000, "100:00:00"},
    };
    for (const auto& [seconds, text] : preview)
        EXPECT_EQ(RecordingLimits::previewClock(seconds), QString::fromLatin1(text)) << seconds;
    EXPECT_EQ(RecordingLimits::maxSeconds(L::video), 3600);
    EXPECT_EQ(RecordingLimits::maxSeconds(L::gif), 300);
}
