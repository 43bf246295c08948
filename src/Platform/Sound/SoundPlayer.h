#pragma once

#include <QString>

// Event sounds of the desktop's sound theme (freedesktop sound-theme names).
class SoundPlayer {
public:
    enum class Result { started, notFound, failed };

    virtual ~SoundPlayer() = default;
    // Starts playing and returns at once; each call plays on its own, so quick repeats overlap.
    virtual Result playEvent(const QString& eventId) = 0;

    // The player the application installed; until then one that finds no sound.
    static SoundPlayer& shared();
    static void setShared(SoundPlayer* player);
};
