#include "CanberraSoundPlayer.h"
#include "SoundModule.h"

extern "C" __attribute__((visibility("default"))) SoundPlayer* zrCanberraSoundPlayer() {
    static CanberraSoundPlayer player;
    return &player;
}
