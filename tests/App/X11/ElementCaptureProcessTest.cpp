#include "AccessibleControls.h"
#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/PeerSkip.h"

#include <QDir>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The accessibility bus's address as the session bus announces it, and as the display does.
QString announcedBusAddress() {
    const QString reply = run(QStringLiteral("dbus-send"), {"--session", "--print-reply", "--dest=org.a11y.Bus",
                                                           "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
    return reply.section(u'"', 1, 1);
}
QString displayBusAddress() {
    return run(QStringLiteral("xprop"), {"-root", "AT_SPI_BUS"}).section(u'"', 1, 1);
}

// A small GTK 3 window of Debian's: GTK 3 hands each AT-SPI client a peer-to-peer connection.
class GtkDialog {
public:
    explicit GtkDialog(const QString& title) {
        m_process.start(QStringLiteral("zenity"),
                        {"--question", "--title=" + title, "--text=Capture me", "--ok-label=Capture"});
    }
    ~GtkDialog() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

} // namespace

// The element capture over a GTK 3 program on the accessibility bus: the pointer over its button
// (XTEST) highlights the button, a click writes it into the export folder, and the application
// goes on answering (a later request) and ends when asked.
TEST(ElementCaptureProcess, AButtonOfAGtkProgramIsCapturedAndTheApplicationGoesOnAnswering) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    // GTK's accessibility reaches the test's own bus: not switched off, and announced alike.
    EXPECT_FALSE(qEnvironmentVariableIsSet("NO_AT_BRIDGE"));
    EXPECT_NE(qEnvironmentVariable("GTK_A11Y"), QStringLiteral("none"));
    const QString bus = announcedBusAddress();
    ASSERT_FALSE(bus.isEmpty());
    EXPECT_EQ(displayBusAddress(), bus);

    GtkDialog dialog(QStringLiteral("ZrGtkFixture"));
    // Read as the test's own AT-SPI client reads every window; it too is beside a GTK 3 program now.
    QRect button;
    ASSERT_TRUE(waitUntil(
        [&] {
            button = accessibleExtents(dialog.pid(), QStringLiteral("Capture"), ATSPI_ROLE_PUSH_BUTTON).value(0);
            return !button.isEmpty();
        },
        15000))
        << "zenity never showed its button on the accessibility bus";
    ASSERT_FALSE(windowGeometry(QStringLiteral("^ZrGtkFixture$")).isEmpty());

    TempHome home;
    const QString exportFolder = home.filePath(QStringLiteral("Captures"));
    {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), exportFolder);
        defaults.synchronize();
    }
    const auto pngs = [&] { return QDir(exportFolder).entryList({QStringLiteral("*.png")}, QDir::Files); };
    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/smart-element")));
    ASSERT_TRUE(waitServing(
        app, [&] { return logText(home).contains("Smart element capture started"); }, 15000))
        << logText(home).toStdString();

    // Each move is a motion the overlay sees, until the button is the element found.
    const QPoint centre = button.center();
    int step = 0;
    const bool highlighted = waitServing(
        app,
        [&] {
            xdotool({"mousemove", QString::number(centre.x() + (step++ % 2)), QString::number(centre.y())});
            const QStringList lines = logText(home).split(u'\n');
            return std::ranges::any_of(lines, [](const QString& line) {
                return line.contains("Smart element capture: emit") && line.contains("role=push button");
            });
        },
        15000);
    ASSERT_TRUE(highlighted) << logText(home).toStdString();
    xdotool({"click", "1"});
    ASSERT_TRUE(waitServing(
        app, [&] { return pngs().size() == 1; }, 15000))
        << logText(home).toStdString();
    EXPECT_EQ(QImage(QDir(exportFolder).filePath(pngs().first())).size(), button.size());

    // Still answering: the next request is carried out.
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/smart-element")));
    EXPECT_TRUE(waitServing(
        app, [&] { return logText(home).count("Smart element capture started") == 2; }, 15000))
        << logText(home).toStdString();
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000)) << stacksOf(app.processId()).toStdString();
    EXPECT_EQ(app.exitCode(), 0);
}
