#include "VideoEditorProcess.h"

#include "App/X11/AccessibleControls.h"
#include "support/PeerSkip.h"
#include "support/TestWindowProcess.h"

#include <QDir>

// The zoom inspector's centre picker and the speed block's rates, driven in the running
// application through the X server.

namespace {

// The colour of the movie below from t − 0.5 s to t + 0.5 s for a whole t: each stretch its own.
QColor stretchColour(int n) {
    return QColor((n * 70) % 256, 255 - n * 50, (n * 130) % 256);
}

bool closeColour(QColor a, QColor b, int tolerance = 30) {
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance &&
           std::abs(a.blue() - b.blue()) < tolerance;
}

// The screen's colours at points of `area` given as fractions of its size.
QList<QColor> coloursAt(const QRect& area, const QList<QPointF>& fractions) {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    QList<QColor> colours;
    for (const QPointF& f : fractions)
        colours << shot.pixelColor(int(f.x() * (shot.width() - 1)), int(f.y() * (shot.height() - 1)));
    return colours;
}

class InspectorRoads : public VideoEditorProcess {
protected:
    // Opens `path`, made by ffmpeg from the lavfi source `source`, in the running application and
    // waits until its facts and frame strip are in; the editor's window.
    QString openMovie(const QString& source) {
        writeDefaults();
        QDir().mkpath(home.filePath(QStringLiteral("Videos")));
        movie = home.filePath(QStringLiteral("Videos/clip.mp4"));
        if (!makeWithFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", source, "-c:v", "libx264", "-pix_fmt",
                             "yuv420p", movie},
                            60000, QProcess::SeparateChannels)
                 .ok ||
            !start() || !send(home, movie) || !awaitEditors(1) ||
            !waitLog(QStringLiteral("Frame strip extracted"), 1, 30000))
            return {};
        const QString editor = seen.first();
        return activateAndAwaitFocus(editor) ? editor : QString();
    }
    QString movie;
};

// The playhead three seconds in and a zoom added there (it starts a second before): the centre
// picker shows the frame under the playhead, not the zoom's first one.
TEST_P(InspectorRoads, TheCentrePickerShowsTheFrameUnderThePlayhead) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    const QString editor =
        openMovie(QStringLiteral("nullsrc=s=320x180:r=25:d=5,format=rgb24,geq=r='mod(floor(T+0.5)*70,256)':"
                                 "g='255-floor(T+0.5)*50':b='mod(floor(T+0.5)*130,256)'"));
    ASSERT_FALSE(editor.isEmpty()) << logText(home).toStdString();
    const QRect player = playerArea(geometryOf(editor));
    ASSERT_TRUE(waitUntil([&] { return showsColour(player, stretchColour(0)); }, 15000)) << "the start shows";
    // The timeline has the keyboard: Shift+Right moves the playhead a second.
    for (int i = 0; i < 3; ++i)
        key(QStringLiteral("shift+Right"));
    ASSERT_TRUE(waitUntil([&] { return showsColour(player, stretchColour(3)); }, 15000))
        << "the playhead reached 3 s";
    key(QStringLiteral("z"));
    ASSERT_TRUE(waitLog(QStringLiteral("Adding zoom segment"))) << logText(home).toStdString();
    key(QStringLiteral("ctrl+shift+b"));
    ASSERT_TRUE(waitLog(QStringLiteral("Video editor column settled"))) << logText(home).toStdString();
    // The picker, 16:9, not its caption of the same name.
    const auto findPicker = [&] {
        QRect found;
        for (const QRect& r : accessibleExtents(app.processId(), QStringLiteral("Zoom Center")))
            if (r.height() > 40 && std::abs(r.width() * 9 - r.height() * 16) < 40)
                found = r;
        return found;
    };
    QRect picker;
    waitServing(
        app, [&] { return !(picker = findPicker()).isEmpty(); }, 10000);
    ASSERT_FALSE(picker.isEmpty()) << "no centre picker in the right column";
    // Taller text puts it under the column's fold.
    picker = scrolledIntoView(app.processId(), findPicker);
    ASSERT_FALSE(picker.isEmpty()) << "the column does not scroll the centre picker into view";
    // Away from the crosshair and the tinted region around it.
    const QList<QPointF> corners{{0.1, 0.12}, {0.9, 0.12}, {0.1, 0.88}, {0.9, 0.88}};
    QList<QColor> seenColours;
    const bool under = waitUntil(
        [&] {
            seenColours = coloursAt(picker, corners);
            return std::ranges::all_of(seenColours,
                                       [](QColor c) { return closeColour(c, stretchColour(3)); });
        },
        15000);
    EXPECT_TRUE(under) << "the picker shows " << seenColours.value(0).name().toStdString()
                       << ", the zoom's start is " << stretchColour(2).name().toStdString();
}

// The rates opened by a double click on a speed block close when another application's window is
// clicked.
TEST_P(InspectorRoads, TheRatesCloseWhenAnotherApplicationsWindowIsClicked) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    TestWindowProcess::Options o;
    o.windowClass = QStringLiteral("ZrRatesOther");
    o.title = QStringLiteral("rates-other");
    o.geometry = QRect(10, 10, 160, 120);
    o.above = true;
    TestWindowProcess other(o);
    ASSERT_TRUE(other.waitUntilFramed());
    const QString editor = openMovie(QStringLiteral("testsrc2=s=320x180:r=25:d=6"));
    ASSERT_FALSE(editor.isEmpty()) << logText(home).toStdString();
    const QRect row = awaitAccessible(app, QStringLiteral("Speed"), ATSPI_ROLE_LIST);
    ASSERT_FALSE(row.isEmpty()) << "no speed row";
    const QPoint at = row.center();
    clickAt(at);
    ASSERT_TRUE(waitLog(QStringLiteral("Adding speed segment"))) << logText(home).toStdString();
    xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    ASSERT_TRUE(waitUntil(
        [&] { return !accessibleExtents(app.processId(), QStringLiteral("0.25x")).isEmpty(); }, 15000))
        << "the double click opened no rates";

    const QRect frame = geometryOf(QString::number(other.windowID()));
    clickAt(frame.center());
    EXPECT_TRUE(waitUntil([&] { return hasFocus(QString::number(other.windowID())); }, 5000))
        << "the click gave the other window the keyboard";
    EXPECT_TRUE(waitUntil(
        [&] { return accessibleExtents(app.processId(), QStringLiteral("0.25x")).isEmpty(); }, 15000))
        << "the rates stay open over the inactive editor";
}

INSTANTIATE_TEST_SUITE_P(Compositing, InspectorRoads, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "xcompmgr" : "plain"; });

} // namespace
