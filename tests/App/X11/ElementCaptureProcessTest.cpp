#include "AccessibleControls.h"
#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/PeerSkip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The accessibility bus's address as the session bus announces it, and as the display does.
QString announcedBusAddress() {
    const QString reply =
        run(QStringLiteral("dbus-send"), {"--session", "--print-reply", "--dest=org.a11y.Bus",
                                          "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
    return reply.section(u'"', 1, 1);
}
QString displayBusAddress() {
    return run(QStringLiteral("xprop"), {"-root", "AT_SPI_BUS"}).section(u'"', 1, 1);
}

// A GTK 3 window of Debian's: GTK 3 hands each AT-SPI client a peer-to-peer connection. A list of
// a few hundred cells, whose tree takes libatspi's cache a while to read.
class GtkDialog {
public:
    explicit GtkDialog(const QString& title) {
        QStringList args{"--list",      "--title=" + title, "--column=Number",   "--column=Name",
                         "--width=400", "--height=400",     "--ok-label=Capture"};
        for (int row = 0; row < 200; ++row)
            args << QString::number(row) << QStringLiteral("Row %1").arg(row);
        m_process.start(QStringLiteral("zenity"), args);
    }
    ~GtkDialog() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

// The application running in `home`, with "Captures" there as its export folder.
struct ElementCaptureApp {
    TempHome home;
    QString exportFolder = home.filePath(QStringLiteral("Captures"));
    QProcess app;

    bool start() {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), exportFolder);
        defaults.synchronize();
        return startAndAwaitLaunch(app, home);
    }
    QStringList pngs() const { return QDir(exportFolder).entryList({QStringLiteral("*.png")}, QDir::Files); }

    // Starts the element capture and moves the pointer over `element` until the capture highlights
    // it: each move is a motion the overlay sees.
    ::testing::AssertionResult highlight(const QRect& element) {
        const qsizetype started = logText(home).count("Smart element capture started");
        if (!send(home, QStringLiteral("zurivedizoduvu://capture/smart-element")) ||
            !waitServing(
                app, [&] { return logText(home).count("Smart element capture started") > started; }, 15000))
            return ::testing::AssertionFailure() << "no capture started\n" << logText(home).toStdString();
        const QString rect = QStringLiteral("axRect=(%1, %2, %3, %4)")
                                 .arg(element.x())
                                 .arg(element.y())
                                 .arg(element.width())
                                 .arg(element.height());
        const QPoint centre = element.center();
        int step = 0;
        const bool found = waitServing(
            app,
            [&] {
                xdotool(
                    {"mousemove", QString::number(centre.x() + (step++ % 2)), QString::number(centre.y())});
                // This capture's own lines: an earlier one may have highlighted the same place.
                const QStringList lines =
                    logSinceLast(logText(home), QStringLiteral("Smart element capture started")).split(u'\n');
                return std::ranges::any_of(lines, [&](const QString& line) {
                    return line.contains("Smart element capture: emit") && line.contains(rect);
                });
            },
            15000);
        if (!found)
            return ::testing::AssertionFailure() << "never highlighted " << rect.toStdString() << "\n"
                                                 << logText(home).toStdString();
        return ::testing::AssertionSuccess();
    }

    // A click on the highlighted element writes it into the export folder.
    ::testing::AssertionResult clickWrites(const QSize& size) {
        const qsizetype before = pngs().size();
        xdotool({"click", "1"});
        if (!waitServing(
                app, [&] { return pngs().size() == before + 1; }, 15000))
            return ::testing::AssertionFailure() << "nothing written\n" << logText(home).toStdString();
        QStringList files = pngs();
        std::ranges::sort(files, [&](const QString& a, const QString& b) {
            return QFileInfo(QDir(exportFolder).filePath(a)).lastModified() <
                   QFileInfo(QDir(exportFolder).filePath(b)).lastModified();
        });
        const QSize written = QImage(QDir(exportFolder).filePath(files.last())).size();
        if (written != size)
            return ::testing::AssertionFailure() << "written " << written.width() << "x" << written.height();
        return ::testing::AssertionSuccess();
    }

    // Still answering: the next request is carried out, and a request to end ends it.
    ::testing::AssertionResult answersAndEnds() {
        const qsizetype started = logText(home).count("Smart element capture started");
        if (!send(home, QStringLiteral("zurivedizoduvu://capture/smart-element")) ||
            !waitServing(
                app, [&] { return logText(home).count("Smart element capture started") > started; }, 15000))
            return ::testing::AssertionFailure() << "the next request went unanswered\n"
                                                 << logText(home).toStdString();
        app.terminate();
        if (!app.waitForFinished(10000))
            return ::testing::AssertionFailure() << "did not end\n"
                                                 << stacksOf(app.processId()).toStdString();
        if (app.exitCode() != 0)
            return ::testing::AssertionFailure() << "ended with " << app.exitCode();
        return ::testing::AssertionSuccess();
    }
};

} // namespace

// The element capture over GTK 3 programs on the accessibility bus, each new to it: the pointer
// over a program's button (XTEST) highlights the button, a click writes it into the export folder,
// and the application goes on answering (a later request) and ends when asked. A GTK 3 program
// seen for the first time is where libatspi could take our GUI thread: each of three is.
TEST(ElementCaptureProcess, AButtonOfAGtkProgramIsCapturedAndTheApplicationGoesOnAnswering) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    // GTK's accessibility reaches the test's own bus: not switched off, and announced alike.
    EXPECT_FALSE(qEnvironmentVariableIsSet("NO_AT_BRIDGE"));
    EXPECT_NE(qEnvironmentVariable("GTK_A11Y"), QStringLiteral("none"));
    const QString bus = announcedBusAddress();
    ASSERT_FALSE(bus.isEmpty());
    EXPECT_EQ(displayBusAddress(), bus);

    ElementCaptureApp app;
    ASSERT_TRUE(app.start()) << logText(app.home).toStdString();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString title = QStringLiteral("ZrGtkFixture%1").arg(round);
        GtkDialog dialog(title);
        // Read as the test's own AT-SPI client reads every window: it too is beside a GTK 3 program.
        QRect button;
        ASSERT_TRUE(waitUntil(
            [&] {
                button = accessibleExtents(dialog.pid(), QStringLiteral("Capture"), ATSPI_ROLE_PUSH_BUTTON)
                             .value(0);
                return !button.isEmpty();
            },
            15000))
            << "zenity never showed its button on the accessibility bus";
        ASSERT_FALSE(windowGeometry(QLatin1Char('^') + title + QLatin1Char('$')).isEmpty());
        ASSERT_TRUE(app.highlight(button));
        ASSERT_TRUE(app.clickWrites(button.size()));
    }
    // libatspi runs in a helper of its own, never where our GUI thread could dispatch its connections.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.app.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libatspi"));
    EXPECT_TRUE(app.answersAndEnds());
}

// Over a window of ours, which no other program's covers, the element is found in it: the
// overlay above is looked through.
TEST(ElementCaptureProcess, AButtonOfOurOwnWindowIsFoundUnderTheOverlay) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    ElementCaptureApp app;
    ASSERT_TRUE(app.start()) << logText(app.home).toStdString();
    ASSERT_TRUE(send(app.home, QStringLiteral("zurivedizoduvu://settings/general")));
    const QRect button = awaitAccessible(app.app, QString(), ATSPI_ROLE_PUSH_BUTTON);
    ASSERT_FALSE(button.isEmpty()) << logText(app.home).toStdString();
    ASSERT_TRUE(app.highlight(button));
    EXPECT_TRUE(app.clickWrites(button.size()));
    EXPECT_TRUE(app.answersAndEnds());
}
