#pragma once

#include "Platform/Sound/SoundPlayer.h"

#include <QSet>
#include <QStringList>

// Records the events asked for; events in `missing` are reported as not in the theme.
class RecordingSoundPlayer : public SoundPlayer {
public:
    QSet<QString> missing;
    bool deviceFails = false;
    QStringList played;

    Result playEvent(const QString& eventId) override {
        if (missing.contains(eventId))
            return Result::notFound;
        if (deviceFails)
            return Result::failed;
        played.append(eventId);
        return Result::started;
    }
};
