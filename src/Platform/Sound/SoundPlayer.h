#pragma once

#include <QString>

// Event sounds of the desktop's sound theme (freedesktop sound-theme names).
class SoundPlayer {
public:
    enum class Result { started, notFound, failed };

    virtual ~SoundPlayer() = default;
    // Starts playing and returns at once; each call plays on its own, so quick repeats overlap.
    virtual Result playEvent(const QString& eventId) = 0;
    // The same at a volume from 0 to 1; players that cannot set one play at their own volume.
    virtual Result playEventAtVolume(const QString& eventId, float volume) {
        (void)volume;
        return playEvent(eventId);
    }

    // The player the application installed; until then one that finds no sound.
    static SoundPlayer& shared();
    static void setShared(SoundPlayer* player);
};
