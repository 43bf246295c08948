/*
 * Declares the D-Bus form of the notification interface, whose two bus calls go through the one
 * connection given at construction.
 */
#pragma once

#include "NotificationServer.h"

#include <QDBusConnection>

// org.freedesktop.Notifications over the session bus.
class FreedesktopNotificationServer : public NotificationServer {
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

    // Without an argument it takes the process's shared session bus connection, which may be
    // disconnected; both bus calls test for that.
    explicit FreedesktopNotificationServer(QDBusConnection connection = QDBusConnection::sessionBus());

    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<std::expected<quint32, NotificationDeliveryError>>
    notify(NotificationRequest request) override;
    void openSettings() override;

private:
    QDBusConnection m_connection;
};
