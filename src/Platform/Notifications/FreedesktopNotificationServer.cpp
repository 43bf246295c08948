/*
 * Talks to the desktop's notification service with asynchronous D-Bus calls awaited in coroutines,
 * so the calling thread is not blocked while a reply is pending. Both calls check the connection
 * first and share one timeout; a failure becomes false in one and an error value in the other.
 * Opening the settings does not use the bus and just starts a local program.
 */
#include "FreedesktopNotificationServer.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QProcess>
#include <QStandardPaths>

namespace {
// A service that does not answer within 5 seconds yields an error reply, so the awaiting coroutine
// still resumes.
constexpr int callTimeoutMs = 5000;
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
} // namespace

FreedesktopNotificationServer::FreedesktopNotificationServer(QDBusConnection connection)
    : m_connection(std::move(connection)) {}

QCoro::Task<bool> FreedesktopNotificationServer::isAvailable() {
    if (!m_connection.isConnected())
        co_return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                             QStringLiteral("GetServerInformation"));
    QDBusPendingCall pending = m_connection.asyncCall(call, callTimeoutMs);
    const QDBusMessage reply = co_await pending;
    // Only the kind of reply counts: an error or a timeout gives false, and the server details
    // themselves are not read.
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<std::expected<quint32, NotificationDeliveryError>>
FreedesktopNotificationServer::notify(NotificationRequest request) {
    if (!m_connection.isConnected())
        co_return std::unexpected(NotificationDeliveryError{
            QStringLiteral("org.freedesktop.DBus.Error.Disconnected"), QStringLiteral("No session bus")});
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("suppress-sound"), true},
                            {QStringLiteral("desktop-entry"), QStringLiteral("zurivedizoduvu")}};
    // The order and the exact integer types form the method's signature: a plain 0 would be sent
    // as signed where the id must be unsigned. Id 0 replaces no earlier notification, and -1
    // leaves the expiry to the service.
    call << QStringLiteral("Zelk Rovozizoro") << quint32(0) << QStringLiteral("zurivedizoduvu")
         << request.title << request.body << QStringList() << hints << qint32(-1);
    QDBusPendingCall pending = m_connection.asyncCall(call, callTimeoutMs);
    const QDBusMessage reply = co_await pending;
    // The check for arguments also protects `constFirst` below, which needs a non-empty list.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::unexpected(NotificationDeliveryError{reply.errorName(), reply.errorMessage()});
    co_return reply.arguments().constFirst().toUInt();
}

void FreedesktopNotificationServer::openSettings() {
    struct Tool {
        const char* program;
        const char* argument;
    };
    // In order of preference: the first program found on the path is started and the rest are
    // ignored.
    static constexpr Tool tools[] = {{"gnome-control-center", "notifications"},
                                     {"systemsettings", "kcm_notifications"},
                                     {"xfce4-notifyd-config", nullptr}};
    for (const Tool& tool : tools) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(tool.program));
        if (path.isEmpty())
            continue;
        QStringList arguments;
        // A null argument is left out, as appending it would pass the program an empty string.
        if (tool.argument)
            arguments << QLatin1String(tool.argument);
        QProcess::startDetached(path, arguments);
        return;
    }
}
