#include "X11WorkspaceObserver.h"

#include "Platform/X11/XcbAtoms.h"
#include "Platform/X11/XcbConnection.h"
#include "Platform/X11/XcbReply.h"

#include <QDBusConnection>
#include <QSocketNotifier>

struct X11WorkspaceObserver::Private {
    XcbConnection connection;
    xcb_atom_t currentDesktop = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> notifier;
    explicit Private(const QByteArray& name) : connection(name) {}
};

X11WorkspaceObserver::X11WorkspaceObserver(const QByteArray& displayName, QObject* parent)
    : WorkspaceObserver(parent), d(std::make_unique<Private>(displayName)) {
    if (d->connection.isConnected() && d->connection.screen()) {
        xcb_connection_t* c = d->connection.get();
        d->currentDesktop = XcbAtoms::intern(c, "_NET_CURRENT_DESKTOP");
        // Our own connection's mask on the root: nobody else's selection changes.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, d->connection.screen()->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        d->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
        connect(d->notifier.get(), &QSocketNotifier::activated, this, &X11WorkspaceObserver::drainEvents);
    }
    QDBusConnection::systemBus().connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(prepareForSleep(bool)));
}

X11WorkspaceObserver::~X11WorkspaceObserver() = default;

void X11WorkspaceObserver::prepareForSleep(bool sleeping) {
    if (!sleeping)
        Q_EMIT systemDidWake();
}

void X11WorkspaceObserver::drainEvents() {
    bool switched = false;
    while (const XcbEvent event{xcb_poll_for_event(d->connection.get())}) {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        switched = switched || property->atom == d->currentDesktop;
    }
    if (xcb_connection_has_error(d->connection.get()))
        d->notifier->setEnabled(false); // a broken connection would wake us for ever
    if (switched)
        Q_EMIT activeWorkspaceChanged(); // once per batch: a switch can set the property twice
}
