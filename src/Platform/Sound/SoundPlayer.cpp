#include "SoundPlayer.h"

#include "Platform/Foundation/InstalledFacility.h"

namespace {

class NoSoundPlayer final : public SoundPlayer {
public:
    Result playEvent(const QString&) override { return Result::notFound; }
};

} // namespace

SoundPlayer& SoundPlayer::shared() {
    if (auto* player = InstalledFacility<SoundPlayer>::get())
        return *player;
    static NoSoundPlayer none;
    return none;
}

void SoundPlayer::setShared(SoundPlayer* player) {
    InstalledFacility<SoundPlayer>::install(player);
}
