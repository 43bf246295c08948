#include "Platform/Sound/SoundModule.h"

#include <gtest/gtest.h>

// The player maps libcanberra only with its first sound; an event the theme lacks plays nothing.
TEST(CanberraModuleSoundPlayerTest, LoadsTheModuleWithTheFirstSound) {
    EXPECT_FALSE(CanberraModuleSoundPlayer::isLoaded());
    CanberraModuleSoundPlayer player;
    EXPECT_NE(player.playEvent(QStringLiteral("zr-test-no-such-event")), SoundPlayer::Result::started);
    EXPECT_TRUE(CanberraModuleSoundPlayer::isLoaded());
    EXPECT_NE(player.playEventAtVolume(QStringLiteral("zr-test-no-such-event"), 0.5f),
              SoundPlayer::Result::started);
}
