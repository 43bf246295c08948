#include "CanberraSoundPlayer.h"

#include <canberra.h>

#include <algorithm>
#include <cmath>

CanberraSoundPlayer::CanberraSoundPlayer() {
    if (ca_context_create(&m_context) != CA_SUCCESS) {
        m_context = nullptr;
        return;
    }
    ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Zelk Rovozizoro", CA_PROP_APPLICATION_ID,
                            "com.zelk.screenshot", CA_PROP_APPLICATION_ICON_NAME, "zurivedizoduvu", nullptr);
}

CanberraSoundPlayer::~CanberraSoundPlayer() {
    if (m_context)
        ca_context_destroy(m_context);
}

SoundPlayer::Result CanberraSoundPlayer::playEvent(const QString& eventId) {
    return play(eventId, {});
}

SoundPlayer::Result CanberraSoundPlayer::playEventAtVolume(const QString& eventId, float volume) {
    // Canberra takes decibels relative to the event's own level; printed without the locale.
    const double gain = std::clamp(double(volume), 0.001, 1.0);
    return play(eventId, QByteArray::number(20.0 * std::log10(gain), 'f', 2));
}

SoundPlayer::Result CanberraSoundPlayer::play(const QString& eventId, const QByteArray& volumeDecibels) {
    QMutexLocker lock(&m_mutex);
    if (!m_context)
        return Result::failed;
    const QByteArray id = eventId.toUtf8();
    const int status = volumeDecibels.isEmpty()
                           ? ca_context_play(m_context, m_nextId++, CA_PROP_EVENT_ID, id.constData(),
                                             CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr)
                           : ca_context_play(m_context, m_nextId++, CA_PROP_EVENT_ID, id.constData(),
                                             CA_PROP_CANBERRA_CACHE_CONTROL, "permanent",
                                             CA_PROP_CANBERRA_VOLUME, volumeDecibels.constData(), nullptr);
    if (status == CA_SUCCESS)
        return Result::started;
    return status == CA_ERROR_NOTFOUND ? Result::notFound : Result::failed;
}
