// The desktop's colour scheme as a person changes it while the application runs: the desktop
// portal announces it on the session bus, and our open windows follow, to dark and back.
#include "ProcessTestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <utility>

namespace {

constexpr auto portalName = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";

// The tests' stand-in for the desktop portal (scripts/lib/fake-desktop-portal), started by the
// session bus the first time the application asks for it, as a desktop starts the real one.
class ActivatablePortal {
public:
    explicit ActivatablePortal(int colorScheme)
        : m_file(QDir(qEnvironmentVariable("ZR_TEST_DBUS_SERVICES"))
                     .filePath(QStringLiteral("%1.service").arg(QLatin1String(portalName)))) {
        QFile service(m_file);
        m_written = !qEnvironmentVariableIsEmpty("ZR_TEST_DBUS_SERVICES") &&
                    service.open(QIODevice::WriteOnly) &&
                    service.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 %3\n")
                                      .arg(QLatin1String(portalName),
                                           QDir(qEnvironmentVariable("ZR_SOURCE_DIR"))
                                               .filePath(QStringLiteral("scripts/lib/fake-desktop-portal")))
                                      .arg(colorScheme)
                                      .toUtf8()) > 0;
    }
    ~ActivatablePortal() {
        // Gone from the bus before the next test of the session, which expects no portal.
        call(QStringLiteral("Quit"), {});
        waitUntil(
            [] {
                return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    QLatin1String(portalName));
            },
            5000);
        QFile::remove(m_file);
    }
    bool isWritten() const { return m_written; }
    bool isRunning() const {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(QLatin1String(portalName));
    }
    // The desktop's settings changing the scheme: the portal announces it.
    bool setColorScheme(uint value) {
        return call(QStringLiteral("SetColorScheme"), {QVariant::fromValue(value)});
    }

private:
    static bool call(const QString& method, const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QLatin1String(portalName), QLatin1String(portalPath),
                                           QStringLiteral("org.zelk.test.FakePortal"), method);
        message.setArguments(arguments);
        message.setAutoStartService(false);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000).type() ==
               QDBusMessage::ReplyMessage;
    }

    QString m_file;
    bool m_written = false;
};

// The mean brightness of the screen in `r`, 0 to 255.
double brightness(const QRect& r) {
    const QImage seen = screenArea(r).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            sum += qGray(seen.pixel(x, y));
    return seen.isNull() ? 0 : sum / (seen.width() * seen.height());
}

// Back to "no preference" (0), what GNOME's Appearance panel writes for its default, the desktop's
// own palette (light here) decides again, as it did at the start: the palette we set to follow the
// dark scheme is not the desktop's.
TEST(PortalAppearanceProcess, TheOpenSettingsFollowTheDesktopToDarkAndBack) {
    ActivatablePortal portal(0); // no preference
    ASSERT_TRUE(portal.isWritten()) << "needs the test desktop's session bus (ZR_TEST_DBUS_SERVICES)";
    TempHome home;
    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://settings/general")));
    QRect window;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            window = windowGeometry(QStringLiteral("^General — Zelk Rovozizoro$"));
            return !window.isEmpty();
        },
        10000))
        << logText(home).right(2000).toStdString();
    // The application's first read started the portal.
    ASSERT_TRUE(waitServing(
        app, [&] { return portal.isRunning(); }, 5000));
    const auto looks = [&](bool dark) {
        double seen = 0;
        const bool reached = waitServing(
            app,
            [&] {
                seen = brightness(window);
                return dark ? seen < 90 : seen > 160;
            },
            10000);
        if (!reached)
            ADD_FAILURE() << "the settings window's brightness stays " << seen << " for the "
                          << (dark ? "dark" : "light") << " scheme";
        return reached;
    };
    ASSERT_TRUE(looks(false));

    // Dark, then back to no preference, then dark and an explicit light.
    for (const auto& [scheme, dark] : {std::pair{1u, true}, {0u, false}, {1u, true}, {2u, false}}) {
        SCOPED_TRACE(scheme);
        ASSERT_TRUE(portal.setColorScheme(scheme));
        EXPECT_TRUE(looks(dark));
    }
    EXPECT_FALSE(logText(home).contains("colour scheme changes cannot be followed"));
    app.terminate();
    app.waitForFinished(5000);
}

} // namespace
