/*
 * Runs a sound manager against settings kept in a temporary home and a player that records event
 * names, so the outcome can be read as a list. Tests set playSounds, ask for a capture sound or a
 * named sound, then compare what the player recorded, in order. The settings are shared within a
 * test, so a second manager built on them obeys the same switch.
 */
#include "Shared/Services/SoundManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/RecordingSoundPlayer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

class SoundManagerTest : public ::testing::Test {
protected:
    TempHome home;
    // Members are built in declaration order: the home must exist before a path inside it is
    // taken, and the settings and the player before the manager that receives them.
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    RecordingSoundPlayer player;
    SoundManager sounds{defaults, player};
};

TEST_F(SoundManagerTest, SilentUnlessTheSettingIsTheBooleanTrue) {
    defaults.registerDefaults({{QStringLiteral("playSounds"), false}});
    sounds.playScreenshotCapture();
    sounds.play(QStringLiteral("Glass"));
    // QVariant::toBool() turns all three of these into true, so a check by conversion alone would
    // play here.
    for (const QVariant& value :
         {QVariant(QStringLiteral("YES")), QVariant(1), QVariant(QStringLiteral("true"))}) {
        defaults.set(QStringLiteral("playSounds"), value);
        sounds.playScreenshotCapture();
        sounds.play(QStringLiteral("Pop"));
    }
    EXPECT_TRUE(player.played.isEmpty());
    defaults.set(QStringLiteral("playSounds"), true);
    sounds.play(QStringLiteral("Pop"));
    EXPECT_EQ(player.played, QStringList{QStringLiteral("message")});
}

TEST_F(SoundManagerTest, EveryCaptureSoundsOnItsOwn) {
    defaults.set(QStringLiteral("playSounds"), true);
    sounds.playScreenshotCapture();
    sounds.playScreenshotCapture();
    EXPECT_EQ(player.played,
              (QStringList{QStringLiteral("screen-capture"), QStringLiteral("screen-capture")}));
}

TEST_F(SoundManagerTest, ThemesWithoutCaptureSoundsFallBack) {
    defaults.set(QStringLiteral("playSounds"), true);
    player.missing = {QStringLiteral("screen-capture")};
    sounds.playScreenshotCapture();
    EXPECT_EQ(player.played, QStringList{QStringLiteral("camera-shutter")});

    RecordingSoundPlayer bare;
    bare.missing = {QStringLiteral("screen-capture"), QStringLiteral("camera-shutter")};
    SoundManager plain(defaults, bare);
    plain.playScreenshotCapture();
    plain.playScreenshotCapture();
    EXPECT_EQ(bare.played, (QStringList{QStringLiteral("complete"), QStringLiteral("complete")}));
}

TEST_F(SoundManagerTest, NamedSoundsMapToThemeEvents) {
    defaults.set(QStringLiteral("playSounds"), true);
    // Seven names give five events: Sosumi and the lower-case glass add nothing, so a name without
    // a mapping stays silent and case counts.
    for (const char* name : {"Pop", "Glass", "Funk", "Purr", "Basso", "Sosumi", "glass"})
        sounds.play(QLatin1String(name));
    EXPECT_EQ(
        player.played,
        (QStringList{QStringLiteral("message"), QStringLiteral("complete"), QStringLiteral("dialog-warning"),
                     QStringLiteral("message-new-instant"), QStringLiteral("dialog-error")}));
}

} // namespace
