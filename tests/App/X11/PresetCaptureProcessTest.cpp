/*
 * Plants a default canvas preset and a remembered capture area in a temporary home, covers the
 * screen with solid green, and has the application repeat that area by URL. The exported PNG must
 * then show green inside a black border, while the session stored for that PNG must still hold the
 * bare green capture. Settings have to be on disk before the application starts, and the green has
 * to be on screen before the capture is asked for.
 */
#include "ProcessTestSupport.h"

#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/AnnotationSessionStore.h"
#include "support/TestCompositor.h"

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace {

class GreenWindow : public QWidget {
public:
    // Bypassing the window manager keeps the geometry as set, with no frame or placement that
    // would let another colour into the captured area.
    GreenWindow() {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        // The paint event fills the whole rectangle, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::green); }
};

QStringList framedPngs(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

} // namespace

// With a default canvas preset the capture file shows the framed image, and the capture's session
// keeps the unframed capture for an editor opened on it; with and without a compositing manager.
TEST(PresetCaptureProcess, ADefaultPresetFramesANewCaptureAndItsSessionKeepsTheOriginal) {
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with xcompmgr" : "without a compositing manager");
        std::optional<TestCompositor> compositor;
        if (composited) {
            compositor.emplace();
            ASSERT_TRUE(compositor->isRunning()) << "xcompmgr is missing";
        }
        TempHome home;
        const QString exportFolder = home.filePath(QStringLiteral("Captures Out"));
        QUuid presetId = QUuid::createUuid();
        {
            UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
            defaults.set(QStringLiteral("exportLocation"), exportFolder);
            // The area that the repeat-area request below takes up, so no selection has to be
            // dragged; it lies wholly over the green window.
            defaults.set(QStringLiteral("screenshot.lastAreaRect"),
                         QVariantMap{{"x", 100.0}, {"y", 100.0}, {"width", 64.0}, {"height", 48.0}});
            AnnotateCanvasPresetStore presets(defaults);
            AnnotateCanvasPresetPayload payload;
            payload.backgroundStyle =
                *CodableBackgroundStyle::from(BackgroundStyle::SolidColor{QColor(Qt::black)});
            payload.padding = 20;
            payload.aspectRatio = AspectRatioOption::free;
            const auto now = QDateTime::currentDateTimeUtc();
            ASSERT_TRUE(presets.savePresets({{presetId, QStringLiteral("Framed"), payload, now, now}}));
            ASSERT_TRUE(presets.saveDefaultPresetId(presetId));
            // The application is a separate process and sees only what has reached the file.
            defaults.synchronize();
        }
        GreenWindow green;
        green.setGeometry(QGuiApplication::primaryScreen()->geometry());
        green.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&green));
        // On the screen, through the compositor where there is one.
        ASSERT_TRUE(waitUntil([] { return screenPixel({64, 48}) == QColor(Qt::green); }, 5000));

        QProcess app;
        ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
        ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/repeat-area")));
        // The export folder and the session are read only after this line is logged; sooner, the
        // file might not be there yet.
        ASSERT_TRUE(waitWhileRunning(
            app, [&] { return logText(home).contains("Rovozizoro queued for history"); }, 15000))
            << logText(home).toStdString();
        // Exactly one file, which also makes the `first()` below valid.
        ASSERT_EQ(framedPngs(exportFolder).size(), 1);
        const QUrl file = QUrl::fromLocalFile(QDir(exportFolder).filePath(framedPngs(exportFolder).first()));
        const QImage framed(file.toLocalFile());
        // 64 × 48 points with 20 on every side, at the screen's density.
        const double scale = framed.height() / (48 + 40.0);
        // A height of 88 pixels gives scale 1 and 104 × 88; a height of 176 gives scale 2 and 208
        // × 176.
        EXPECT_EQ(framed.size(), QSize(104, 88) * scale);
        // Two pixels in from the corner is well within the 20-point padding, so the preset's
        // background shows there.
        EXPECT_EQ(framed.pixelColor(2, 2), QColor(Qt::black));
        EXPECT_EQ(framed.pixelColor(framed.width() / 2, framed.height() / 2), QColor(Qt::green));
        EXPECT_TRUE(logText(home).contains("Rovozizoro preset auto-applied {"));

        const AnnotationSessionStore sessions(
            home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/AnnotationSessions")), {});
        // The session is looked up by the URL of the exported file, the framed one.
        const auto session = sessions.load(file);
        ASSERT_TRUE(session) << logText(home).toStdString();
        EXPECT_EQ(session->selectedCanvasPresetId, presetId);
        EXPECT_DOUBLE_EQ(session->canvasEffects.padding, 20);
        const QImage original = QImage::fromData(session->originalImageData);
        // No padding here: 64 × 48 at scale 1, 128 × 96 at scale 2.
        EXPECT_EQ(original.size(), QSize(64, 48) * scale);
        EXPECT_EQ(original.pixelColor(32, 24), QColor(Qt::green));

        app.terminate();
        ASSERT_TRUE(app.waitForFinished(5000));
        compositor.reset();
    }
}
