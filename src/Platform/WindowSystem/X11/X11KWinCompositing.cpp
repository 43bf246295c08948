#include "X11KWinCompositing.h"

#include "Platform/X11/KWinCompositingState.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

const QString service = QStringLiteral("org.kde.KWin");
const QString path = QStringLiteral("/Compositor");
const QString interface = QStringLiteral("org.kde.kwin.Compositing");

} // namespace

X11KWinCompositing& X11KWinCompositing::shared() {
    static auto* kwin = new X11KWinCompositing; // lives until exit, like the bus it listens on
    return *kwin;
}

X11KWinCompositing::X11KWinCompositing() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(service, path, interface, QStringLiteral("compositingToggled"), this, SLOT(toggled(bool)));
    auto* watcher = new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // Gone, the selection alone tells again; come, it says where it stands.
                if (owner.isEmpty())
                    toggled(true);
                else
                    readState();
            });
    readState();
}

void X11KWinCompositing::readState() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(service);
    if (!registered.isValid() || !registered.value())
        return;
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << QStringLiteral("active");
    // A KWin that does not answer soon is taken as compositing: the selection decides.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 500);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        toggled(qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool());
}

bool X11KWinCompositing::composites() {
    return KWinCompositingState::composites();
}

void X11KWinCompositing::toggled(bool active) {
    if (KWinCompositingState::composites() == active)
        return;
    KWinCompositingState::set(active);
    if (m_changed)
        m_changed();
}
