#pragma once

#include "SystemNotificationAuthorization.h"

#include <QCoro/QCoroTask>
#include <QString>

class NotificationServer;

// The one door to the desktop's notifications. The freedesktop service has no permission of
// its own: notifications are authorised whenever the service answers.
class SystemNotificationService {
public:
    SystemNotificationService();                                    // the installed service
    explicit SystemNotificationService(NotificationServer* server); // nullptr: no service at all
    static SystemNotificationService& shared();

    QCoro::Task<SystemNotificationAuthorization> authorizationStatus();
    QCoro::Task<bool> requestAuthorization();
    // Shown at once, without sound; an empty body gives a notification without body text.
    QCoro::Task<bool> post(QString title, QString body);
    void openSystemSettings();

private:
    QCoro::Task<bool> performAuthorizationRequest();

    NotificationServer* m_server;
};
