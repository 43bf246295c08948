#include "AccessibleControls.h"
#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/TestCompositor.h"
#include "support/TestWindowProcess.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

// Red on the left half of the screen, blue on the right: what the captures must show.
class HalvesWindow : public QWidget {
public:
    HalvesWindow() {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width() / 2, height()), Qt::red);
        p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::blue);
    }
};

QStringList pngs(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// Stores "Captures" in `home` as the export folder and gives its path.
QString storeExportFolder(const TempHome& home) {
    const QString folder = home.filePath(QStringLiteral("Captures"));
    UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
    defaults.set(QStringLiteral("exportLocation"), folder);
    defaults.synchronize();
    return folder;
}

} // namespace

// A running instance takes the capture routes from later launches: the fullscreen capture writes
// the screen into the export folder, the repeat-area capture the stored rectangle.
TEST(CaptureRouteProcess, FullscreenAndRepeatAreaRoutesWriteIntoTheExportFolder) {
    TempHome home;
    const QString exportFolder = home.filePath(QStringLiteral("Captures Out"));
    {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), exportFolder);
        // Bottom-left space: 64 × 48 points, 100 points from the left and from the bottom edge.
        defaults.set(QStringLiteral("screenshot.lastAreaRect"),
                     QVariantMap{{"x", 100.0}, {"y", 100.0}, {"width", 64.0}, {"height", 48.0}});
        defaults.synchronize();
    }
    HalvesWindow halves;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    halves.setGeometry(screen);
    halves.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&halves));
    awaitOnScreen(halves);

    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();

    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return pngs(exportFolder).size() == 1; }, 10000))
        << logText(home).toStdString();
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("Rovozizoro queued for history"); }, 5000));
    const QString full = QDir(exportFolder).filePath(pngs(exportFolder).first());
    const QImage fullImage(full);
    ASSERT_EQ(fullImage.size(), screen.size());
    EXPECT_EQ(fullImage.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(fullImage.pixelColor(screen.width() - 10, 10), QColor(Qt::blue));
    QString text = logText(home);
    for (const char* line :
         {"Handling deeplink {action=captureFullscreen}", "Fullscreen capture flow started {",
          "Temp capture resolved to export directory", "Selected-display fullscreen capture completed {",
          "Post-capture actions started {"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;
    EXPECT_TRUE(text.contains("Capture saved: " + QFileInfo(full).fileName()));
    EXPECT_TRUE(text.contains("location=export"));

    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/repeat-area")));
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return pngs(exportFolder).size() == 2; }, 10000))
        << logText(home).toStdString();
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).count("Rovozizoro queued for history") == 2; }, 5000));
    QString area;
    for (const QString& name : pngs(exportFolder))
        if (QDir(exportFolder).filePath(name) != full)
            area = QDir(exportFolder).filePath(name);
    const QImage areaImage(area);
    EXPECT_EQ(areaImage.size(), QSize(64, 48));
    EXPECT_EQ(areaImage.pixelColor(32, 24), QColor(Qt::red));
    text = logText(home);
    EXPECT_TRUE(text.contains("Repeat area capture started {rect=64x48}")) << text.toStdString();

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(5000));
    EXPECT_EQ(app.exitCode(), 0);
}

namespace {

// A second X server for the test, smaller than the test's own: Xvfb on a display number it picks
// itself, gone with the object.
class SecondDisplay {
public:
    SecondDisplay() {
        m_numberFile = m_dir.filePath(QStringLiteral("number"));
        m_server.start(
            QStringLiteral("bash"),
            {"-c", "exec Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>\"$0\"", m_numberFile});
        if (!m_server.waitForStarted() ||
            !waitUntil([&] { return !readTestFile(m_numberFile).trimmed().isEmpty(); }, 15000))
            return;
        m_display = QStringLiteral(":") + QString::fromLatin1(readTestFile(m_numberFile).trimmed());
    }
    ~SecondDisplay() {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString display() const { return m_display; }

private:
    QTemporaryDir m_dir;
    QString m_numberFile;
    QProcess m_server;
    QString m_display;
};

QProcessEnvironment onDisplay(const TempHome& home, const QString& display) {
    QProcessEnvironment env = environmentFor(home, true);
    env.insert(QStringLiteral("DISPLAY"), display);
    return env;
}

} // namespace

// One user, two graphical sessions (the test's display and a second one): each has an instance of
// its own, and a request made in one is carried out on that one's screen.
TEST(CaptureRouteProcess, EachDisplayCarriesOutItsOwnRequests) {
    TempHome home;
    const QString exportFolder = home.filePath(QStringLiteral("Out"));
    {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), exportFolder);
        defaults.synchronize();
    }
    HalvesWindow halves; // red and blue on the test's display
    halves.setGeometry(QGuiApplication::primaryScreen()->geometry());
    halves.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&halves));
    awaitOnScreen(halves);
    SecondDisplay second;
    ASSERT_FALSE(second.display().isEmpty()) << "the second X server did not start";

    const QString first = qEnvironmentVariable("DISPLAY");
    QProcess a, b;
    a.setProcessEnvironment(onDisplay(home, first));
    b.setProcessEnvironment(onDisplay(home, second.display()));
    a.start(executable(), {});
    ASSERT_TRUE(waitWhileRunning(
        a, [&] { return logText(home).count("App launch sequence started") == 1; }, 30000));
    b.start(executable(), {});
    ASSERT_TRUE(waitWhileRunning(
        b, [&] { return logText(home).count("App launch sequence started") == 2; }, 30000))
        << "the second display's instance did not start\n"
        << logText(home).toStdString();

    const auto capture = [&](const QString& display, int count) {
        QProcess launcher;
        launcher.setProcessEnvironment(onDisplay(home, display));
        launcher.start(executable(), {QStringLiteral("zurivedizoduvu://capture/fullscreen")});
        return launcher.waitForFinished(20000) && launcher.exitCode() == 0 &&
               waitWhileRunning(
                   a, [&] { return pngs(exportFolder).size() == qsizetype(count); }, 15000);
    };
    ASSERT_TRUE(capture(second.display(), 1)) << logText(home).toStdString();
    // The second display is the small one.
    const QImage onSecond(QDir(exportFolder).filePath(pngs(exportFolder).first()));
    EXPECT_EQ(onSecond.size(), QSize(640, 480));

    const QString earlier = pngs(exportFolder).first();
    ASSERT_TRUE(capture(first, 2)) << logText(home).toStdString();
    QString newest;
    for (const QString& name : pngs(exportFolder))
        if (name != earlier)
            newest = QDir(exportFolder).filePath(name);
    const QImage onFirst(newest);
    EXPECT_EQ(onFirst.size(), QGuiApplication::primaryScreen()->geometry().size());
    EXPECT_EQ(onFirst.pixelColor(10, 10), QColor(Qt::red));

    for (QProcess* app : {&a, &b}) {
        app->terminate();
        EXPECT_TRUE(app->waitForFinished(10000));
    }
}

// A capture while our settings window is open: the window is hidden for it, the file shows what
// lies beneath (another application's window, repainting what the hidden window uncovered), and
// the window comes back. Without and with a compositing manager.
class CaptureOverOurWindowProcess : public ::testing::TestWithParam<bool> {};

TEST_P(CaptureOverOurWindowProcess, TheSettingsWindowIsLeftOutAndComesBack) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TempHome home;
    const QString exportFolder = storeExportFolder(home);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TestWindowProcess::Options backdrop;
    backdrop.windowClass = QStringLiteral("Backdrop");
    backdrop.title = QStringLiteral("Backdrop");
    backdrop.geometry = screen.adjusted(40, 60, -40, -40);
    backdrop.pattern = 3;
    TestWindowProcess other(backdrop);
    ASSERT_TRUE(other.waitUntilShown());

    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    const auto capture = [&](int count) {
        return send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")) &&
               waitWhileRunning(
                   app, [&] { return pngs(exportFolder).size() == qsizetype(count); }, 10000);
    };
    ASSERT_TRUE(capture(1)) << logText(home).toStdString();
    const QString first = pngs(exportFolder).first();
    const QImage plain(QDir(exportFolder).filePath(first));

    const QString title = QStringLiteral("General — Zelk Rovozizoro");
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://settings/general")));
    QRect settings;
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return !(settings = windowGeometry(title)).isEmpty(); }, 10000))
        << logText(home).toStdString();
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return screenPixel(settings.center()) != plain.pixelColor(settings.center()); }, 5000))
        << "the settings window never showed over the backdrop";

    ASSERT_TRUE(capture(2)) << logText(home).toStdString();
    QString newest;
    for (const QString& name : pngs(exportFolder))
        if (name != first)
            newest = QDir(exportFolder).filePath(name);
    const QImage over(newest);
    ASSERT_EQ(over.size(), plain.size());
    // Where the window and its frame were, the file shows the backdrop as the first capture had it.
    const QRect area = settings.adjusted(-8, -30, 8, 8) & screen;
    int samples = 0, differing = 0;
    for (int y = area.top(); y <= area.bottom(); y += 5)
        for (int x = area.left(); x <= area.right(); x += 5) {
            ++samples;
            differing += over.pixel(x, y) != plain.pixel(x, y);
        }
    EXPECT_LT(differing, samples / 100)
        << differing << " of " << samples << " sampled pixels show the settings window "
        << "or what it left behind, in " << newest.toStdString();
    EXPECT_TRUE(waitWhileRunning(
        app, [&] { return !windowGeometry(title).isEmpty(); }, 5000))
        << "the settings window did not come back";

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(5000));
}

INSTANTIATE_TEST_SUITE_P(Compositing, CaptureOverOurWindowProcess, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "compositor" : "plain"; });

// In a Wayland session (Qt on Xwayland) a capture cannot read other applications' windows: the
// fullscreen route writes nothing, and says why on screen and in the log. Without and with a
// compositing manager.
class WaylandSessionCaptureProcess : public ::testing::TestWithParam<bool> {};

TEST_P(WaylandSessionCaptureProcess, FullscreenRouteShowsAndLogsWhyNothingIsWritten) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TempHome home;
    const QString exportFolder = storeExportFolder(home);
    QProcessEnvironment env = environmentFor(home, true);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    // No compositor answers at wayland-0: Qt runs on the X server, as on Xwayland.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(executable(), {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("App launch sequence started"); }, 30000));

    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    const QString reason = QStringLiteral(
        "Screen capture needs an X11 session. In a Wayland session other applications' windows cannot be "
        "read; log in to an X11 session to capture the screen.");
    // The toast names its message, which holds the reason (with any other issue of the session).
    const bool shown = waitServing(
        app,
        [&] {
            const QSet<QString> names = accessibleNames(app.processId());
            return std::ranges::any_of(names, [&](const QString& name) { return name.contains(reason); });
        },
        15000);
    EXPECT_TRUE(shown) << logText(home).right(2000).toStdString();
    ASSERT_TRUE(waitWhileRunning(
        app,
        [&] {
            const QString log = logText(home);
            return log.contains(QStringLiteral("Capture failed {reason=")) && log.contains(reason);
        },
        5000))
        << logText(home).right(2000).toStdString();
    EXPECT_TRUE(pngs(exportFolder).isEmpty());

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
}

INSTANTIATE_TEST_SUITE_P(Compositing, WaylandSessionCaptureProcess, ::testing::Values(false, true),
                         [](const auto& test) {
                             return test.param ? "WithCompositor" : "WithoutCompositor";
                         });
