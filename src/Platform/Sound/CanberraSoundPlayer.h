#pragma once

#include "SoundPlayer.h"

#include <QMutex>

struct ca_context;

// libcanberra, which resolves the names through the freedesktop sound theme.
class CanberraSoundPlayer : public SoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;

    Result playEvent(const QString& eventId) override;
    Result playEventAtVolume(const QString& eventId, float volume) override;

private:
    Result play(const QString& eventId, const QByteArray& volumeDecibels);
    QMutex m_mutex;
    ca_context* m_context = nullptr;
    quint32 m_nextId = 1;
};
