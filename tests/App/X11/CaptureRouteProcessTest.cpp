#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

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
    QTest::qWait(300);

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

    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(5000));
    EXPECT_EQ(app.exitCode(), 0);
}
