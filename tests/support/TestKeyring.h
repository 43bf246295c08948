/*
 * Talks to the Secret Service over the session bus with blocking calls that share one sender.
 * Locking and unlocking first ask the service which collection is the default, and unlocking also
 * opens a session that its secret must name. The password comes from the environment, and the same
 * variable tells tests whether a keyring is there.
 */
#pragma once

// The gnome-keyring that scripts/test starts on a private session bus: whether it runs, and locking
// and unlocking its default collection without a prompt.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <gtest/gtest.h>

// Only presence counts: a variable set to nothing still gives true.
inline bool haveTestKeyring() {
    return qEnvironmentVariableIsSet("ZR_TEST_KEYRING_PASSWORD");
}

// Waits at most five seconds; a refusal or timeout comes back as an error message, so callers
// check the reply's type.
inline QDBusMessage secretCall(const QString& path, const QString& interface, const QString& method,
                               const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
}

inline QDBusObjectPath defaultCollection() {
    const QDBusMessage reply = secretCall(QStringLiteral("/org/freedesktop/secrets"),
                                          QStringLiteral("org.freedesktop.Secret.Service"),
                                          QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    // A reply without a path in first place gives a default-constructed path, not a failure.
    return reply.arguments().value(0).value<QDBusObjectPath>();
}

inline void lockDefaultCollection() {
    const QDBusMessage reply = secretCall(
        QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
        QStringLiteral("Lock"), {QVariant::fromValue(QList<QDBusObjectPath>{defaultCollection()})});
    // A fatal assertion leaves only this helper; the calling test runs on unless it checks for the
    // failure.
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

// gnome-keyring's own prompt-free unlock, so the locked case can be undone.
inline void unlockDefaultCollection() {
    const QDBusMessage session =
        secretCall(QStringLiteral("/org/freedesktop/secrets"),
                   QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"),
                   {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    ASSERT_EQ(session.type(), QDBusMessage::ReplyMessage) << session.errorMessage().toStdString();
    // The reply holds the negotiation output first and the session's path second, hence index 1.
    const QDBusObjectPath sessionPath = session.arguments().value(1).value<QDBusObjectPath>();
    QDBusArgument secret;
    // Field order and types are the wire format (oayays): session, parameters, secret, content
    // type. The password goes as UTF-8 bytes because a QString would be sent as a string, not a
    // byte array.
    secret.beginStructure();
    secret << sessionPath << QByteArray() << qEnvironmentVariable("ZR_TEST_KEYRING_PASSWORD").toUtf8()
           << QStringLiteral("text/plain");
    secret.endStructure();
    const QDBusMessage reply =
        secretCall(QStringLiteral("/org/freedesktop/secrets"),
                   QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                   QStringLiteral("UnlockWithMasterPassword"),
                   {QVariant::fromValue(defaultCollection()), QVariant::fromValue(secret)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}
