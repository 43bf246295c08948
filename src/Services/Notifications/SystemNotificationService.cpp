/*
 * Reports whether desktop notifications can be shown, and posts them through a NotificationServer.
 * The authorization calls and post() ask the server afresh whether it is available and keep no
 * answer, so a service that starts or stops later is noticed. A null server counts as no service.
 */
#include "SystemNotificationService.h"

#include "Platform/Notifications/NotificationServer.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

SystemNotificationService::SystemNotificationService() : m_server(NotificationServer::shared()) {}

SystemNotificationService::SystemNotificationService(NotificationServer* server) : m_server(server) {}

SystemNotificationService& SystemNotificationService::shared() {
    static SystemNotificationService instance;
    return instance;
}

QCoro::Task<SystemNotificationAuthorization> SystemNotificationService::authorizationStatus() {
    if (!m_server)
        co_return SystemNotificationAuthorization::unavailable;
    auto availability = m_server->isAvailable();
    const bool available = co_await availability;
    co_return available ? SystemNotificationAuthorization::authorized
                        : SystemNotificationAuthorization::unavailable;
}

QCoro::Task<bool> SystemNotificationService::requestAuthorization() {
    if (!m_server)
        co_return false;
    auto authorization = performAuthorizationRequest();
    const bool granted = co_await authorization;
    co_return granted;
}

// Uses m_server without a check: requestAuthorization() has already turned a null server into
// false.
QCoro::Task<bool> SystemNotificationService::performAuthorizationRequest() {
    auto availability = m_server->isAvailable();
    const bool granted = co_await availability;
    logInfo(
        DiagnosticLogCategory::system, QStringLiteral("System notification authorization resolved"),
        LogContext{{QStringLiteral("granted"), granted ? QStringLiteral("true") : QStringLiteral("false")}});
    co_return granted;
}

// Title and body are taken by value, so the coroutine owns them while it is suspended. False
// covers both a missing service, logged at debug level, and a failed delivery, logged as an error.
QCoro::Task<bool> SystemNotificationService::post(QString title, QString body) {
    bool available = false;
    if (m_server) {
        auto availability = m_server->isAvailable();
        available = co_await availability;
    }
    // A null server leaves `available` false, so it ends here too and m_server is not null below.
    if (!available) {
        logDebug(DiagnosticLogCategory::system,
                 QStringLiteral("System notification skipped: no notification service"));
        co_return false;
    }
    NotificationRequest request{title, body};
    auto delivery = m_server->notify(std::move(request));
    const auto delivered = co_await delivery;
    if (!delivered) {
        // An empty error name is passed on as no value, not as an empty string.
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::system,
            DiagnosticError{QStringLiteral("org.freedesktop.Notifications"), 0, delivered.error().message,
                            delivered.error().name.isEmpty()
                                ? std::nullopt
                                : std::optional<QString>(delivered.error().name)},
            QStringLiteral("System notification delivery failed"));
        co_return false;
    }
    co_return true;
}

void SystemNotificationService::openSystemSettings() {
    if (m_server)
        m_server->openSettings();
}
