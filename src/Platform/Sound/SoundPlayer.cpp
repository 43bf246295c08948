#include "SoundPlayer.h"

#include "Platform/Foundation/InstalledFacility.h"

namespace {

class NoSoundPlayer final : public SoundPlayer {
public:
    Result playEvent(const QString&) override { return Result::notFound; }
};

} // namespace

ZR_INSTALLED_FACILITY(SoundPlayer, NoSoundPlayer, shared, setShared)
