/*
 * Keeps one current scheme out of two sources: the portal's preference when it has stated one,
 * otherwise the desktop's palette. Reads, change signals and the portal's coming and going all end
 * in setPortalPreference(), which stores the answer and calls update(), the one place that
 * compares, stores and emits. A palette change reaches update() through an event filter on the
 * application object. m_readGeneration puts the answers in order: an asynchronous one counts only
 * if no newer read or change signal has come since.
 */
#include "Platform/Appearance/PortalSystemAppearance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {

// A running portal answers Read at once; this only bounds a portal that hangs.
constexpr int kReadTimeoutMs = 500;

QDBusMessage readMessage() {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QLatin1String(PortalSystemAppearance::kService), QLatin1String(PortalSystemAppearance::kPath),
        QLatin1String(PortalSystemAppearance::kInterface), QStringLiteral("Read"));
    message << QLatin1String(PortalSystemAppearance::kNamespace)
            << QLatin1String(PortalSystemAppearance::kKey);
    return message;
}

// Without an application object there is no palette to go by, so the answer is light.
ColorScheme paletteScheme() {
    if (!QGuiApplication::instance())
        return ColorScheme::light;
    return colorSchemeFromPalette(QGuiApplication::palette());
}

} // namespace

PortalSystemAppearance::PortalSystemAppearance(QDBusConnection connection, QObject* parent)
    : PortalSystemAppearance(std::move(connection), paletteScheme, parent) {}

// An empty desktopPalette is replaced by the application palette's reader, so update() can call
// m_desktopPalette without a check.
PortalSystemAppearance::PortalSystemAppearance(QDBusConnection connection,
                                               std::function<ColorScheme()> desktopPalette, QObject* parent)
    : SystemAppearance(parent), m_connection(std::move(connection)),
      m_desktopPalette(desktopPalette ? std::move(desktopPalette) : paletteScheme) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);

    if (m_connection.isConnected()) {
        // Qt finds the slot's argument types by name: until the variant's type is registered, it
        // refuses the subscription, and nothing of the portal's changes reaches us.
        qRegisterMetaType<QDBusVariant>();
        // Qt matches the signal's sender against the current owner of the portal's name, so
        // another client on the bus cannot change our colour scheme.
        m_subscriptionRefused = !m_connection.connect(
            QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
            QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        m_serviceWatcher = new QDBusServiceWatcher(QLatin1String(kService), m_connection,
                                                   QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_serviceWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    // An empty owner means that the portal has left the bus, so its last word no
                    // longer counts; a new owner is asked afresh.
                    if (newOwner.isEmpty())
                        setPortalPreference(std::nullopt);
                    else
                        readAsync();
                });

        const QDBusConnectionInterface* bus = m_connection.interface();
        // Only a portal that is already running is worth blocking for; a call to an absent one may
        // have to start it first, which would hold up the constructor.
        if (bus && bus->isServiceRegistered(QLatin1String(kService)).value()) {
            ++m_readGeneration;
            const QDBusMessage reply = m_connection.call(readMessage(), QDBus::Block, kReadTimeoutMs);
            applyReply(reply);
        } else {
            readAsync();
        }
    }
    update();
}

PortalSystemAppearance::~PortalSystemAppearance() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void PortalSystemAppearance::readAsync() {
    // With reads 4 and 5 both under way, the answer to 4 finds the counter at 5 and is dropped.
    const quint64 generation = ++m_readGeneration;
    // This read holds nobody up, so it may take four times as long: 4 * 500 = 2000 ms.
    auto* watcher =
        new QDBusPendingCallWatcher(m_connection.asyncCall(readMessage(), kReadTimeoutMs * 4), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A change signal or a newer read may have come in meanwhile; a late answer must not undo it.
        if (generation != m_readGeneration)
            return;
        applyReply(watcher->reply());
    });
}

void PortalSystemAppearance::applyReply(const QDBusMessage& reply) {
    // An error, a timeout included, counts as no preference, which hands the choice back to the
    // palette.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        setPortalPreference(std::nullopt);
        return;
    }
    setPortalPreference(colorSchemeFromPortalValue(reply.arguments().constFirst()));
}

void PortalSystemAppearance::onSettingChanged(const QString& nameSpace, const QString& key,
                                              const QDBusVariant& value) {
    if (nameSpace != QLatin1String(kNamespace) || key != QLatin1String(kKey))
        return;
    // Counting up makes the answers to reads still under way stale.
    ++m_readGeneration;
    setPortalPreference(colorSchemeFromPortalValue(QVariant::fromValue(value)));
}

void PortalSystemAppearance::setPortalPreference(std::optional<ColorScheme> preference) {
    m_portal = preference;
    update();
}

// m_current is stored before the signal, so a slot that asks colorScheme() gets the new value. The
// constructor's call comes before anyone can connect, so the first scheme is not announced.
void PortalSystemAppearance::update() {
    const ColorScheme next = m_portal ? *m_portal : m_desktopPalette();
    if (next == m_current)
        return;
    m_current = next;
    Q_EMIT colorSchemeChanged(next);
}

// Palette changes matter only while the portal has no preference. The event is passed on in either
// case.
bool PortalSystemAppearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange &&
        !m_portal)
        update();
    return SystemAppearance::eventFilter(watched, event);
}
