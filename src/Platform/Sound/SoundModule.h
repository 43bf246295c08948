#pragma once

#include "SoundPlayer.h"

// libcanberra, and the codecs and sound database it brings, live in a module of their own that is
// loaded with the first sound (after a capture's file is written), so that an idle application maps
// none of them.

// The module's one exported symbol: its player, alive for the life of the process.
#define ZR_SOUND_SYMBOL "zrCanberraSoundPlayer"

// The desktop's event sounds through libcanberra, reached through the module.
class CanberraModuleSoundPlayer final : public SoundPlayer {
public:
    Result playEvent(const QString& eventId) override;
    Result playEventAtVolume(const QString& eventId, float volume) override;

    // Whether the module is mapped, for the idle-memory check.
    static bool isLoaded();
};
