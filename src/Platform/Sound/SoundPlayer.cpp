#include "SoundPlayer.h"

#include "Platform/Foundation/InstalledFacility.h"

namespace {

class NoSoundPlayer final : public SoundPlayer {
public:
    Result playEvent(const QString&) override { return Result::notFound; }
};

} // namespace

SoundPlayer& SoundPlayer::shared() {
    return InstalledFacility<SoundPlayer>::getOr<NoSoundPlayer>();
}

void SoundPlayer::setShared(SoundPlayer* player) {
    InstalledFacility<SoundPlayer>::install(player);
}
