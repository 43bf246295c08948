/*
 * Answers from the test's fields without suspending, so the result is ready at once.
 */
#include "FakeNotificationServer.h"

QCoro::Task<bool> FakeNotificationServer::isAvailable() {
    ++availabilityQueries;
    co_return available;
}

QCoro::Task<std::expected<quint32, NotificationDeliveryError>>
FakeNotificationServer::notify(NotificationRequest request) {
    if (failDelivery)
        co_return std::unexpected(
            NotificationDeliveryError{QStringLiteral("org.example.Error.Failed"), QStringLiteral("refused")});
    delivered.push_back(std::move(request));
    // The id is the new length of `delivered`: 1 for the first notification, 2 for the second.
    // Refused ones take no number.
    co_return quint32(delivered.size());
}
