#pragma once

#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

// KWin's compositing suspended over its D-Bus interface for the lifetime of the object, as KDE's
// toggle (Alt+Shift+F12) does: KWin keeps the compositing manager's selection meanwhile.
// `available()` where KWin composites on the session bus (the test desktops' "kwin" manager).
class TestKWinSuspension {
public:
    static bool available() {
        const QDBusReply<bool> registered =
            QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.kde.KWin"));
        return registered.isValid() && registered.value() && active();
    }
    // KWin's own word on whether it composites now.
    static bool active() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Compositor"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.kwin.Compositing") << QStringLiteral("active");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
    }

    TestKWinSuspension() = default;
    ~TestKWinSuspension() {
        if (m_suspended && call(QStringLiteral("resume")))
            waitUntil([] { return active(); }, 5000);
    }
    TestKWinSuspension(const TestKWinSuspension&) = delete;
    TestKWinSuspension& operator=(const TestKWinSuspension&) = delete;

    // True once KWin says it no longer composites.
    bool suspend() {
        m_suspended = call(QStringLiteral("suspend"));
        return m_suspended && waitUntil([] { return !active(); }, 5000);
    }

private:
    static bool call(const QString& method) {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Compositor"),
                                           QStringLiteral("org.kde.kwin.Compositing"), method));
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    bool m_suspended = false;
};
