/*
 * Sends a notification through the real D-Bus client and reads back what the fake service wrote to
 * its log, then checks that a dead bus yields plain false results. The log's path comes from an
 * environment variable, and without it both tests skip. QCoro::waitFor turns each asynchronous
 * call into a blocking one, so the log is read after the post has finished.
 */
#include "Platform/Notifications/FreedesktopNotificationServer.h"
#include "Services/Notifications/SystemNotificationService.h"

#include "support/PeerSkip.h"
#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// Runs against the fake notification service that scripts/test starts on a private session bus.
namespace {

// Parses the log as one JSON object per line, in file order; the empty piece after a final newline
// is skipped, and a file that can't be opened gives an empty list.
QList<QJsonObject> received() {
    QFile file(qEnvironmentVariable("ZR_FAKE_NOTIFICATIONS_LOG"));
    QList<QJsonObject> out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

TEST(FreedesktopNotificationServerTest, TheServiceReceivesTheNotification) {
    if (!qEnvironmentVariableIsSet("ZR_FAKE_NOTIFICATIONS_LOG"))
        ZR_SKIP_WITHOUT_PEER("needs the fake notification service of scripts/test");
    FreedesktopNotificationServer server;
    SystemNotificationService service(&server);
    EXPECT_EQ(QCoro::waitFor(service.authorizationStatus()), SystemNotificationAuthorization::authorized);
    // The random UUID singles out this run's entry, as the log may hold other notifications too.
    const QString title = QStringLiteral("No Text Detected ") + QUuid::createUuid().toString();
    ASSERT_TRUE(QCoro::waitFor(service.post(title, QStringLiteral("Nothing readable in the area."))));

    const auto all = received();
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const QJsonObject& o) { return o[QStringLiteral("summary")] == title; });
    ASSERT_NE(it, all.end());
    EXPECT_EQ((*it)[QStringLiteral("body")].toString(), QStringLiteral("Nothing readable in the area."));
    EXPECT_EQ((*it)[QStringLiteral("app_name")].toString(), QStringLiteral("Zelk Rovozizoro"));
    // In the Freedesktop protocol 0 asks for a new notification instead of replacing one.
    EXPECT_EQ((*it)[QStringLiteral("replaces_id")].toInt(), 0);
    EXPECT_EQ((*it)[QStringLiteral("hints")].toObject()[QStringLiteral("suppress-sound")].toBool(), true);
    EXPECT_TRUE((*it)[QStringLiteral("actions")].toArray().isEmpty());
}

TEST(FreedesktopNotificationServerTest, NoServiceOnABusIsUnavailable) {
    if (!qEnvironmentVariableIsSet("ZR_FAKE_NOTIFICATIONS_LOG"))
        ZR_SKIP_WITHOUT_PEER("needs the test session bus of scripts/test");
    // A connection under its own name leaves the default session bus alone; no socket exists at
    // this path, so connecting fails.
    FreedesktopNotificationServer nowhere(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("zr-nowhere")));
    EXPECT_FALSE(QCoro::waitFor(nowhere.isAvailable()));
    EXPECT_FALSE(QCoro::waitFor(nowhere.notify(NotificationRequest{QStringLiteral("t"), QString()})));
}

} // namespace
