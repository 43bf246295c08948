// The desktop's icons and widgets left out by a still capture and by a recording of the same
// screen: one rule, so both hide the same windows.
#include "RecordingProcessSupport.h"
#include "support/TestWallpaper.h"

namespace {

// Sums each channel over the pixels of `r` and divides by their number, so a patterned window is
// judged by its average and not by one pixel. Converting to RGB32 first drops alpha, whatever
// format the grab, the still or the movie frame came in.
QColor meanColour(const QImage& image, const QRect& r) {
    const QImage part = image.copy(r).convertToFormat(QImage::Format_RGB32);
    qint64 red = 0, green = 0, blue = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            const QRgb p = part.pixel(x, y);
            red += qRed(p);
            green += qGreen(p);
            blue += qBlue(p);
        }
    // A null image has no pixels to sum; the floor of 1 then avoids dividing by zero and gives
    // black.
    const qint64 n = std::max<qint64>(1, qint64(part.width()) * part.height());
    return QColor(int(red / n), int(green / n), int(blue / n));
}

// Each channel may differ by at most 23, which leaves room for a movie's slightly altered colours.
// Against the wallpaper's red of 58, a mean red of 35 to 81 passes; one channel outside its range
// is enough to fail.
bool close(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

TestWindowProcess::Options windowOf(const QString& windowClass, int pattern, QRect geometry) {
    TestWindowProcess::Options o;
    o.windowClass = windowClass;
    o.title = windowClass;
    o.geometry = geometry;
    o.pattern = pattern;
    return o;
}

} // namespace

TEST(DesktopWindowsProcess, AStillAndARecordingHideTheSameWindows) {
    const QColor wallpaperColour(0x3a, 0x6e, 0xa5);
    TestWallpaper wallpaper(wallpaperColour);
    ASSERT_TRUE(wallpaper.isSet());
    // The desktop with its icons (a file manager's desktop window), a widget host's window, and
    // another application's window; each its own pattern.
    auto desktopOptions = windowOf(QStringLiteral("DeskHost"), 8, QRect(100, 100, 1100, 600));
    // Set before the process is constructed from these options; the other two windows keep the
    // default type.
    desktopOptions.type = QStringLiteral("desktop");
    TestWindowProcess desktop(desktopOptions);
    ASSERT_TRUE(desktop.waitUntilShown());
    TestWindowProcess widget(windowOf(QStringLiteral("Conky"), 2, QRect(300, 200, 300, 200)));
    ASSERT_TRUE(widget.waitUntilShown());
    TestWindowProcess other(windowOf(QStringLiteral("Gedit"), 3, QRect(750, 200, 300, 200)));
    ASSERT_TRUE(other.waitUntilShown());
    const QRect recorded(100, 100, 1100, 600);
    // `hidden` is what both outputs must show. The icons' probe starts at y 560, below the two
    // smaller windows, which end at y 399, so it sees the desktop window alone.
    const struct Probe {
        const char* name;
        QRect area; // root coordinates, clear of frames and of one another
        bool hidden;
    } probes[] = {
        {"desktop icons", QRect(140, 560, 60, 60), true},
        {"widget", QRect(400, 280, 60, 60), true},
        {"other window", QRect(850, 280, 60, 60), false},
    };
    const QImage screen = settledScreen(recorded);
    // Each window must first differ from the wallpaper on the screen, or a probe that never showed
    // its window would pass as hidden.
    for (const Probe& p : probes)
        ASSERT_FALSE(close(meanColour(screen, p.area.translated(-recorded.topLeft())), wallpaperColour))
            << p.name << " shows on the screen";

    RecordingInstance instance({{QStringLiteral("hideDesktopIcons"), true},
                                {QStringLiteral("hideDesktopWidgets"), true},
                                {QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(send(instance.home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    QString still;
    ASSERT_TRUE(waitServing(
        instance.app,
        [&] {
            for (const QString& f : filesUnder(instance.exportFolder))
                if (f.endsWith(QStringLiteral(".png")))
                    still = f;
            return !still.isEmpty();
        },
        15000))
        << instance.log().toStdString();
    // The still is read, and the recording begun, only after the log reports this: the .png's name
    // can appear in the folder earlier.
    ASSERT_TRUE(waitServing(
        instance.app, [&] { return instance.log().contains("Rovozizoro queued for history"); }, 10000));
    const QImage stillImage(still);
    ASSERT_FALSE(stillImage.isNull());

    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), recorded.topLeft(),
                                    recorded.bottomRight()))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord() && instance.waitForRecording()) << instance.log().toStdString();
    QTest::qWait(1500);
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    QTemporaryDir dir;
    const QImage frame = movieLastFrame(movies.first(), dir.path());
    ASSERT_FALSE(frame.isNull());

    // The still covers the full screen and is read in root coordinates, while the movie and the
    // earlier grab start at the recorded corner: the widget's probe at (400, 280) is read there at
    // (300, 180).
    for (const Probe& p : probes) {
        const QColor inStill = meanColour(stillImage, p.area);
        const QColor inMovie = meanColour(frame, p.area.translated(-recorded.topLeft()));
        const QColor shown = meanColour(screen, p.area.translated(-recorded.topLeft()));
        // The equality tests both ways: a hidden window must give the wallpaper's colour, and the
        // other window must not.
        EXPECT_EQ(close(inStill, wallpaperColour), p.hidden) << p.name << " in the still";
        EXPECT_EQ(close(inMovie, wallpaperColour), p.hidden) << p.name << " in the recording";
        // Differing from the wallpaper would also hold for a black patch, so the window left in
        // must match its own colour on the screen too.
        if (!p.hidden) {
            EXPECT_TRUE(close(inStill, shown)) << p.name;
            EXPECT_TRUE(close(inMovie, shown)) << p.name;
        }
    }
}
