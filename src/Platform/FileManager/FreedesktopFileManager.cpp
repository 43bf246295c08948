/*
 * Asks the desktop over D-Bus to select an item, falling back to opening its folder, and hands
 * trash requests to the functions that DesktopModule provides.
 */
#include "FreedesktopFileManager.h"

#include "Platform/Desktop/DesktopModule.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

bool FreedesktopFileManager::revealItem(const QString& path) {
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A service that isn't running still counts when the bus can start it on demand. The
    // connection is tested first, as the interface is missing without one.
    const bool available = bus.isConnected() && bus.interface() &&
                           (bus.interface()->isServiceRegistered(service).value() ||
                            bus.interface()->activatableServiceNames().value().contains(service));
    if (available) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}
             << QUuid::createUuid().toString(QUuid::WithoutBraces);
        // send() waits for no reply, so true means the request was queued, not that a window
        // showed the item.
        if (bus.send(call))
            return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

std::expected<void, QString> FreedesktopFileManager::moveToTrash(const QString& path) {
    const auto desktop = DesktopModule::functions();
    if (!desktop)
        return std::unexpected(QStringLiteral("The trash is not available: %1").arg(desktop.error()));
    return (*desktop)->moveToTrash(path);
}
