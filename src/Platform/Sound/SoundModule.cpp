#include "SoundModule.h"

#include "Platform/Foundation/OnDemandModule.h"

namespace {

OnDemandModule& module() {
    static OnDemandModule module(QStringLiteral("Sound"),
                                 modulePath(QStringLiteral(ZR_BUILD_DIR), QStringLiteral(ZR_MODULE_BUILT),
                                            QStringLiteral(ZR_MODULE_INSTALLED)),
                                 ZR_SOUND_SYMBOL);
    return module;
}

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
