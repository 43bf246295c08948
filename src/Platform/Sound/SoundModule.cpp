#include "SoundModule.h"

#include "Platform/Foundation/ModuleLoader.h"

namespace {

// Without the module nothing plays; the callers treat that as a failed sound.
SoundPlayer* player() {
    const auto loaded = module().offer<SoundPlayer>();
    return loaded ? *loaded : nullptr;
}

} // namespace

SoundPlayer::Result CanberraModuleSoundPlayer::playEvent(const QString& eventId) {
    SoundPlayer* p = player();
    return p ? p->playEvent(eventId) : Result::failed;
}

SoundPlayer::Result CanberraModuleSoundPlayer::playEventAtVolume(const QString& eventId, float volume) {
    SoundPlayer* p = player();
    return p ? p->playEventAtVolume(eventId, volume) : Result::failed;
}

bool CanberraModuleSoundPlayer::isLoaded() {
    return module().isLoaded();
}
