#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <expected>

struct NotificationRequest {
    QString title;
    QString body; // empty: the notification has no body text
};

struct NotificationDeliveryError {
    QString name; // the D-Bus error name
    QString message;
};

// The desktop's notification service.
class NotificationServer {
public:
    virtual ~NotificationServer() = default;
    // True when a notification service answers on the session bus.
    virtual QCoro::Task<bool> isAvailable() = 0;
    // Shows the notification at once, silently; answers the service's notification id.
    virtual QCoro::Task<std::expected<quint32, NotificationDeliveryError>>
    notify(NotificationRequest request) = 0;
    // Opens the desktop's notification settings, when it has a settings tool we know.
    virtual void openSettings() = 0;

    // The service the application installed, or null: no notification service at all.
    static NotificationServer* shared();
    static void setShared(NotificationServer* server);
};
