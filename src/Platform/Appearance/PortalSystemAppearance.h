#pragma once

#include "Platform/Appearance/SystemAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <functional>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

// Reads org.freedesktop.appearance "color-scheme" from the desktop portal's settings and follows
// its changes. Where the portal is missing, does not answer or states no preference, the desktop's
// palette decides: by default the application palette (and its changes are followed).
class PortalSystemAppearance final : public SystemAppearance {
    Q_OBJECT
public:
    static constexpr auto kService = "org.freedesktop.portal.Desktop";
    static constexpr auto kPath = "/org/freedesktop/portal/desktop";
    static constexpr auto kInterface = "org.freedesktop.portal.Settings";
    static constexpr auto kNamespace = "org.freedesktop.appearance";
    static constexpr auto kKey = "color-scheme";

    // The first answer is read before the constructor returns when the portal is running;
    // otherwise it is asked for without blocking (which may start it) and applied when it comes.
    explicit PortalSystemAppearance(QDBusConnection connection = QDBusConnection::sessionBus(),
                                    QObject* parent = nullptr);
    // `desktopPalette`: the scheme of the desktop's palette, for an application that sets a
    // palette of its own to follow the scheme: that one is not the desktop's, and going by it would
    // keep the application dark once the portal is back to no preference.
    PortalSystemAppearance(QDBusConnection connection, std::function<ColorScheme()> desktopPalette,
                           QObject* parent = nullptr);
    ~PortalSystemAppearance() override;

    ColorScheme colorScheme() const override { return m_current; }

    // What the portal said last; none when it is missing or has no preference.
    std::optional<ColorScheme> portalPreference() const { return m_portal; }
    // True when the session bus refused the subscription to the portal's changes: the scheme is
    // then the one read at the start.
    bool subscriptionRefused() const { return m_subscriptionRefused; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void readAsync();
    void applyReply(const QDBusMessage& reply);
    void setPortalPreference(std::optional<ColorScheme> preference);
    void update();

    QDBusConnection m_connection;
    std::function<ColorScheme()> m_desktopPalette;
    QDBusServiceWatcher* m_serviceWatcher = nullptr;
    std::optional<ColorScheme> m_portal;
    ColorScheme m_current = ColorScheme::light;
    quint64 m_readGeneration = 0;
    bool m_subscriptionRefused = false;
};
