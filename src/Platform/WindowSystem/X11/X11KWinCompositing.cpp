#include "X11KWinCompositing.h"

#include "Platform/X11/EwmhWindowDescriber.h"
#include "Platform/X11/KWinCompositingState.h"
#include "Platform/X11/XcbAtoms.h"
#include "Platform/X11/XcbReply.h"
#include "X11QtConnection.h"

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

// Whether the compositing manager's selection is KWin's (the process behind its bus name): a KWin
// that does not composite (switched off) leaves the selection to another compositor, whose word
// the selection is.
bool kwinOwnsTheSelection(QDBusConnection& bus) {
    xcb_connection_t* c = qtConnection();
    const QDBusReply<uint> kwin = bus.interface()->servicePid(service);
    if (!c || !kwin.isValid())
        return false;
    const auto owner = xcbReply(xcb_get_selection_owner_reply, c,
                                xcb_get_selection_owner(c, XcbAtoms::intern(c, "_NET_WM_CM_S0")));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return false;
    const std::optional<qint32> pid = EwmhWindowDescriber(c, rootOf(c)).pid(owner->owner);
    return pid && quint32(*pid) == kwin.value();
}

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
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool composites = active || !kwinOwnsTheSelection(bus);
    if (KWinCompositingState::composites() == composites)
        return;
    KWinCompositingState::set(composites);
    if (m_changed)
        m_changed();
}
