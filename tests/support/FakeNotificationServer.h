#pragma once

#include "Platform/Notifications/NotificationServer.h"

#include <vector>

// Records the notifications it is given; `available` and `failDelivery` steer its answers.
class FakeNotificationServer : public NotificationServer {
public:
    bool available = true;
    bool failDelivery = false;
    int availabilityQueries = 0;
    int settingsOpened = 0;
    std::vector<NotificationRequest> delivered;

    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<std::expected<quint32, NotificationDeliveryError>>
    notify(NotificationRequest request) override;
    void openSettings() override { ++settingsOpened; }
};
