#include "CanberraSoundPlayer.h"

#include <canberra.h>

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
    QMutexLocker lock(&m_mutex);
    if (!m_context)
        return Result::failed;
    const QByteArray id = eventId.toUtf8();
    const int status = ca_context_play(m_context, m_nextId++, CA_PROP_EVENT_ID, id.constData(),
                                       CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
    if (status == CA_SUCCESS)
        return Result::started;
    return status == CA_ERROR_NOTFOUND ? Result::notFound : Result::failed;
}
