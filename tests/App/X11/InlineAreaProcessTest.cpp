#include "ProcessTestSupport.h"

#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/AnnotationSessionStore.h"
#include "support/TestMonitors.h"
#include "support/TestPattern.h"
#include "support/TestWindowProcess.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

QStringList pngFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// A tool's key, until the overlay has the tool in hand.
bool toolKey(QProcess& app, const TempHome& home, const QString& keys, const QString& tool) {
    const QString taken = QStringLiteral("Annotation tool key taken {tool=%1").arg(tool);
    const int before = int(logText(home).count(taken));
    return xdotool({"key", "--clearmodifiers", keys}) &&
           waitServing(
               app, [&] { return logText(home).count(taken) > before; }, 10000);
}

// The largest difference of one colour channel between two images of one size; -1 for sizes
// that differ.
int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

// The drawing as the annotation renderer draws it: the document kept beside the saved file,
// opened in a fresh editor state and exported.
std::optional<QImage> rendered(const AnnotationSessionData& session) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    auto image = std::make_shared<const QImage>(QImage::fromData(session.originalImageData));
    AnnotateState state(image, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, defaults);
    state.restoreSession(session);
    const auto snapshot = state.makeRenderSnapshot();
    return snapshot ? AnnotateExporter::renderFinalImage(*snapshot) : std::nullopt;
}

} // namespace

// The area shortcut of a running instance on two monitors freezes the screens; a selection dragged
// on the second monitor gets a rectangle and an arrow from the toolbar's tool keys. Copy puts the
// drawing on the clipboard and writes nothing; Download writes the same drawing into the export
// folder and closes the overlay.
TEST(InlineAreaProcess, ShortcutSelectionAnnotationsThenCopyAndDownloadGiveTheRenderedDrawing) {
    TestMonitors monitors;
    ASSERT_TRUE(monitors.isSet());
    TempHome home;
    const QString exportFolder = home.filePath(QStringLiteral("Captures"));
    {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), exportFolder);
        defaults.set(QStringLiteral("download.asksForLocation"), false);
        defaults.synchronize();
    }
    // Another application's window over the whole second monitor ("ZR-B", 640 × 480 at 1280, 0).
    constexpr int seed = 11;
    const QRect second(1280, 0, 640, 480);
    TestWindowProcess::Options options;
    options.windowClass = QStringLiteral("Pattern");
    options.title = QStringLiteral("Pattern window");
    options.geometry = second;
    options.pattern = seed;
    options.type = QStringLiteral("popup-menu"); // unmanaged: exactly at its frame, no decorations
    TestWindowProcess window(options);
    ASSERT_TRUE(window.waitUntilShown());

    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    // The pointer stays off the selection, so no cursor can reach the frozen pixels.
    xdotool({"mousemove", "200", "800"});
    // The global shortcut for the area capture (Super+Shift+A), sent to the display.
    // The keys are grabbed shortly after the launch: a press that came too early is sent again.
    for (int attempt = 0; attempt < 3 && !logText(home).contains("Inline area annotate flow started");
         ++attempt) {
        xdotool({"key", "super+shift+a"});
        waitServing(
            app, [&] { return logText(home).contains("Inline area annotate flow started"); }, 3000);
    }
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            const QString log = logText(home);
            return log.contains("Inline area annotate snapshots prepared {displayCount=2") &&
                   inlineOverlayShown(log);
        },
        10000))
        << logText(home).toStdString();

    const QPoint from(1400, 100), to(1700, 340);
    drag(from, to);
    ASSERT_TRUE(toolKey(app, home, "r", "rectangle")) << logText(home).toStdString();
    drag({1440, 140}, {1540, 220});
    ASSERT_TRUE(toolKey(app, home, "a", "arrow")) << logText(home).toStdString();
    drag({1580, 300}, {1660, 160});

    // Copy (Ctrl+C, the overlay stays): the clipboard holds the drawing, and no file is written.
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+c"}));
    QImage copied;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            copied = clipboardImage();
            return !copied.isNull();
        },
        10000))
        << logText(home).toStdString();
    EXPECT_TRUE(pngFiles(exportFolder).isEmpty());

    // Download (Ctrl+S): the file in the export folder, and the overlay goes.
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+s"}));
    ASSERT_TRUE(waitServing(
        app, [&] { return pngFiles(exportFolder).size() == 1; }, 15000))
        << logText(home).toStdString();
    const QUrl saved = QUrl::fromLocalFile(QDir(exportFolder).filePath(pngFiles(exportFolder).first()));
    // The editable document of the saved file is kept beside it once the overlay has closed.
    AnnotationSessionStore store(
        home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/AnnotationSessions")),
        {[] { return true; }, [](const QString&) { return true; }});
    std::optional<AnnotationSessionData> session;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            session = store.load(saved);
            return session.has_value();
        },
        10000))
        << logText(home).toStdString();

    // The base image is the frozen selection, pixel for pixel.
    const QImage original = QImage::fromData(session->originalImageData);
    ASSERT_EQ(original.size(), QSize(to.x() - from.x() + 1, to.y() - from.y() + 1)); // both end pixels in
    EXPECT_EQ(original.convertToFormat(QImage::Format_RGB32),
              testPattern(seed, original.size(), from - second.topLeft()));
    // A rectangle and an arrow where they were dragged, in the selection's pixels (the document
    // counts from the bottom).
    const auto document = [&](QPoint screen) {
        const QPoint p = screen - from;
        return QPointF(p.x(), original.height() - p.y());
    };
    const auto near = [](QPointF a, QPointF b) { return (a - b).manhattanLength() <= 2; };
    QStringList kinds;
    for (const AnnotationItem& item : session->annotations)
        kinds << toRaw(item.type.kind());
    ASSERT_EQ(session->annotations.size(), 2) << kinds.join(u' ').toStdString();
    const AnnotationItem& box = session->annotations[0];
    EXPECT_EQ(box.type.kind(), AnnotationType::Kind::rectangle);
    EXPECT_TRUE(near(box.bounds.topLeft(), document({1440, 220}))) << box.bounds.x() << "," << box.bounds.y();
    EXPECT_TRUE(near(box.bounds.bottomRight(), document({1540, 140})));
    ASSERT_EQ(session->annotations[1].type.kind(), AnnotationType::Kind::arrow);
    const ArrowGeometry& arrow = session->annotations[1].type.as<AnnotationType::Arrow>()->geometry;
    EXPECT_TRUE(near(arrow.start(), document({1580, 300})));
    EXPECT_TRUE(near(arrow.end(), document({1660, 160})));

    // The file and the clipboard are the drawing as the renderer draws it. The same renderer over
    // the same document gives the same pixels; the file went through PNG, which is lossless.
    const auto expected = rendered(*session);
    ASSERT_TRUE(expected);
    const QImage file(saved.toLocalFile());
    EXPECT_EQ(largestDifference(file, *expected), 0);
    EXPECT_EQ(largestDifference(copied, *expected), 0);
    EXPECT_GT(largestDifference(file, original), 0); // the annotations are drawn

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(5000));
}

// A window of ours that shows as the overlay is up (settings asked for meanwhile; on a first run,
// the welcome) has the keyboard focus under it: Enter pressed on the overlay still copies the
// selection, and the overlay goes.
TEST(InlineAreaProcess, EnterCopiesWhileAWindowOfOursTookTheFocusUnderTheOverlay) {
    TempHome home;
    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/area")));
    ASSERT_TRUE(waitServing(
        app, [&] { return inlineOverlayShown(logText(home)); }, 20000))
        << logText(home).toStdString();
    drag({300, 300}, {500, 420});
    ASSERT_TRUE(waitServing(
        app, [&] { return logText(home).contains("Loading image directly {size=201x121"); }, 10000))
        << logText(home).toStdString();

    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://settings/advanced")));
    QString settings;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            settings = run(QStringLiteral("xdotool"),
                           {"search", "--onlyvisible", "--name", "^Advanced — Zelk Rovozizoro$"})
                           .section(u'\n', 0, 0);
            return !settings.isEmpty() &&
                   run(QStringLiteral("xdotool"), {"getwindowfocus"}).trimmed() == settings;
        },
        20000))
        << "the settings window never took the focus: " << logText(home).toStdString();

    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(waitServing(
        app, [&] { return clipboardImage().size() == QSize(201, 121); }, 15000))
        << logText(home).toStdString();
    EXPECT_TRUE(waitServing(
        app,
        [&] {
            return run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Area annotation$"})
                .isEmpty();
        },
        10000))
        << "the overlay stayed";

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(5000));
}
