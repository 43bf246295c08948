// A compositing manager that stops or starts while one of our translucent windows over the recorded
// rectangle is up: the click highlights, the keystroke badge, the drawing surface, the countdown and
// the result panel then show their own chrome and nothing else, on the screen and in the movie, and
// their translucent parts are see-through once a compositor runs.
#include "App/X11/AccessibleControls.h"
#include "RecordingProcessSupport.h"
#include "support/MovieFrames.h"
#include "support/TestWallpaper.h"
#include "support/XTestPointer.h"

#include <QRegion>

namespace {

constexpr QRect changedArea(300, 200, 400, 300);
const QColor wallGrey(200, 200, 200);

QRegion discAround(QPoint center, int radius) {
    return QRegion(QRect(center - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1)),
                   QRegion::Ellipse);
}

// The pixels of `image` in `counted` that lie more than `tolerance` off the backdrop in a channel.
int offBackdrop(const QImage& image, const QRegion& counted, int tolerance = 1) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (const QRect& r : counted& rgb.rect())
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = rgb.pixel(x, y);
                n += std::abs(qRed(p) - 200) > tolerance || std::abs(qGreen(p) - 200) > tolerance ||
                     std::abs(qBlue(p) - 200) > tolerance;
            }
    return n;
}

// Pixels of `counted` whose grey lies in [low, high] with the channels alike: a black veil over the
// backdrop, or opaque black-ish chrome.
int greysBetween(const QImage& image, const QRegion& counted, int low, int high) {
    int n = 0;
    for (const QRect& r : counted& image.rect())
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int g = qGray(p);
                n += g >= low && g <= high && std::abs(qRed(p) - qBlue(p)) <= 8;
            }
    return n;
}

int pixelCount(const QRegion& region) {
    int n = 0;
    for (const QRect& r : region)
        n += r.width() * r.height();
    return n;
}

// The highlight's blue (#003AFF) over the grey: its blue leads its red by far.
int bluePixels(const QImage& image, const QRegion& counted) {
    int n = 0;
    for (const QRect& r : counted& image.rect())
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qBlue(image.pixel(x, y)) - qRed(image.pixel(x, y)) > 60;
    return n;
}

int redPixels(const QImage& image, const QRegion& counted) {
    int n = 0;
    for (const QRect& r : counted& image.rect())
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 180 && c.green() < 110 && c.blue() < 110;
            }
    return n;
}

// Where the X server shows the overlay titled `title` (the extents of its bounding shape, in its
// own pixels): within what it draws, so that a recorder composing around our windows is spared the
// rest of the rectangle. Empty while it shows nothing.
QRect overlayShapeExtents(const QString& title) {
    const QStringList ids = visibleRecordingWindows(title);
    if (ids.isEmpty())
        return {};
    static const QRegularExpression extents(
        QStringLiteral(R"(Window shape extents:\s*(\d+)x(\d+)\+(-?\d+)\+(-?\d+))"));
    const auto m = extents.match(
        QString::fromUtf8(toolOutput(QStringLiteral("xwininfo"), {"-shape", "-id", ids.first()})));
    return m.hasMatch() ? QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                                m.captured(2).toInt())
                        : QRect();
}

// Started under xcompmgr, which then stops; or bare, and xcompmgr then starts.
class OverlayCompositorChangeProcess : public ::testing::TestWithParam<bool> {
protected:
    ChangingCompositor compositor;
    TestWallpaper wallpaper{wallGrey};

    void SetUp() override {
        ASSERT_TRUE(wallpaper.isSet());
        ASSERT_TRUE(compositor.begin(GetParam())) << "xcompmgr did not start";
    }
    void changeCompositor() { ASSERT_TRUE(compositor.change()) << "xcompmgr did not start"; }
    bool composited() const { return compositor.isRunning(); }
    const char* after() const { return composited() ? "started" : "stopped"; }

    // Until `fault` has found nothing wrong with grabs of `r` (empty text) for 150 ms: a screen
    // that a compositor has just left may show its last frame for a moment. Otherwise what it
    // found last, with the grab saved beside the failure.
    ::testing::AssertionResult screenComesRight(RecordingInstance& instance, const QRect& r,
                                                const QString& when,
                                                const std::function<QString(const QImage&)>& fault,
                                                int timeoutMs = 5000) {
        QImage seen;
        QString wrong;
        const auto look = [&] {
            seen = rootGrab(r);
            wrong = instance.app.state() == QProcess::NotRunning ? QStringLiteral("the instance ended")
                                                                 : fault(seen);
            return wrong;
        };
        if (settled(
                look, [](const QString& found) { return found.isEmpty(); }, 150, timeoutMs))
            return ::testing::AssertionSuccess();
        const QString path = QDir::temp().filePath(
            QStringLiteral("overlay-compositor-%1-%2.png").arg(when, QLatin1String(after())));
        seen.save(path);
        return ::testing::AssertionFailure()
               << when.toStdString() << " with the compositor " << after() << ": " << wrong.toStdString()
               << " (" << path.toStdString() << ")\n"
               << instance.log().toStdString();
    }
};

} // namespace

// A ring held down and a shortcut's badge after the change: the rest of the rectangle is the
// backdrop on the screen and in every frame of the movie from then on, and the badge is see-through
// under the compositor, opaque without one.
TEST_P(OverlayCompositorChangeProcess, ClickRingsAndTheKeystrokeBadgeShowOnlyThemselves) {
    RecordingInstance instance({{QStringLiteral("recording.highlightClicks"), true},
                                {QStringLiteral("recording.showKeystrokes"), true},
                                {QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.startRecordingArea(changedArea.topLeft(), changedArea.bottomRight()));
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Keystroke overlay started {")))
        << instance.log().toStdString();
    ASSERT_FALSE(instance.settledControls().isEmpty());
    const QRect whole(QPoint(), changedArea.size());
    const auto onlyBackdrop = [&](const QImage& seen) {
        const int off = offBackdrop(seen, whole);
        return off ? QStringLiteral("%1 pixels are not the backdrop").arg(off) : QString();
    };

    // A click before the change, faded out: the overlay has drawn and drawn nothing again.
    const QPoint before(100, 100), later(280, 110);
    pressAt(changedArea.topLeft() + before);
    // Seen once is enough: the ring fades at once, and a loaded machine may grab it only once.
    QImage firstRing;
    ASSERT_TRUE(waitUntil(
        [&] {
            firstRing = rootGrab(changedArea);
            return bluePixels(firstRing, discAround(before, 32)) > 10;
        },
        5000))
        << "no first ring ("
        << firstRing.save(QDir::temp().filePath(QStringLiteral("overlay-compositor-no-first-ring.png")))
        << ")\n"
        << instance.log().toStdString();
    ASSERT_TRUE(screenComesRight(instance, changedArea, QStringLiteral("first-ring-gone"), onlyBackdrop));

    ASSERT_NO_FATAL_FAILURE(changeCompositor());
    EXPECT_TRUE(screenComesRight(instance, changedArea, QStringLiteral("changed"), onlyBackdrop));

    // Held down, the ring stays until the release.
    xdotool({"mousemove", "--sync", QString::number(changedArea.x() + later.x()),
             QString::number(changedArea.y() + later.y())});
    xdotool({"mousedown", "1"});
    const QRegion ring = discAround(later, 32);
    EXPECT_TRUE(screenComesRight(instance, changedArea, QStringLiteral("held-ring"), [&](const QImage& seen) {
        if (bluePixels(seen, ring) <= 10)
            return QStringLiteral("no ring");
        const int off = offBackdrop(seen, QRegion(whole) - ring);
        return off ? QStringLiteral("%1 pixels beside the ring are not the backdrop").arg(off) : QString();
    }));
    // The ripples of the first click may still fade out, too faint to show.
    QRect ringShape;
    EXPECT_TRUE(waitServing(
        instance.app,
        [&] {
            ringShape = overlayShapeExtents(QStringLiteral("Recording click highlights"));
            return !ringShape.isEmpty() && ring.boundingRect().adjusted(-2, -2, 2, 2).contains(ringShape);
        },
        3000))
        << ringShape.x() << "," << ringShape.y() << " " << ringShape.width() << "x" << ringShape.height();
    // Held for a second of the recording's own clock, so that the movie has it whatever frames it drops.
    int clock = -1;
    EXPECT_TRUE(waitServing(
        instance.app, [&] { return (clock = recordingClockSeconds(instance.app.processId())) >= 0; }, 10000));
    EXPECT_TRUE(waitServing(
        instance.app, [&] { return recordingClockSeconds(instance.app.processId()) > clock; }, 10000));
    xdotool({"mouseup", "1"});

    // The badge sits bottom-centre, 40 points above the rectangle's bottom edge.
    const QRect badge(whole.center().x() - 90, whole.bottom() - 110, 180, 100);
    // Its fill, 0.12 grey at 85 %, over the backdrop under a compositor; alone without one.
    const int badgeLow = composited() ? 48 : 22, badgeHigh = composited() ? 66 : 40;
    xdotool({"key", "ctrl+shift+k"});
    EXPECT_TRUE(screenComesRight(instance, changedArea, QStringLiteral("badge"), [&](const QImage& seen) {
        const int fill = greysBetween(seen, badge, badgeLow, badgeHigh);
        if (fill < 200)
            return QStringLiteral("%1 pixels of the badge's fill, %2 dark")
                .arg(fill)
                .arg(greysBetween(seen, badge, 0, 90));
        const int off = offBackdrop(seen, QRegion(whole) - badge - ring);
        return off ? QStringLiteral("%1 pixels beside the badge are not the backdrop").arg(off) : QString();
    }));
    const QRect badgeShape = overlayShapeExtents(QStringLiteral("Recording keystrokes"));
    EXPECT_TRUE(!badgeShape.isEmpty() && badge.contains(badgeShape))
        << badgeShape.x() << "," << badgeShape.y() << " " << badgeShape.width() << "x" << badgeShape.height();
    EXPECT_TRUE(screenComesRight(instance, changedArea, QStringLiteral("badge-gone"), onlyBackdrop));
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();

    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    QTemporaryDir dir;
    const QList<QImage> frames = movieFrames(movies.first(), dir.path());
    int first = -1;
    for (int i = 0; i < frames.size() && first < 0; ++i)
        if (bluePixels(frames[i], ring) > 10)
            first = i;
    ASSERT_GE(first, 0) << "no ring after the change in the movie";
    // The pointer is drawn beside the ring; the movie's colours are a little off the screen's.
    const QRegion chrome = discAround(later, 40) + badge;
    bool badgeRecorded = false;
    for (int i = first; i < frames.size(); ++i) {
        const int off = offBackdrop(frames[i], QRegion(whole) - chrome, 24);
        if (off > 30)
            frames[i].save(dir.filePath(QStringLiteral("wrong.png")));
        ASSERT_LE(off, 30) << "frame " << i << " of " << frames.size() << " with the compositor " << after();
        badgeRecorded = badgeRecorded || greysBetween(frames[i], badge, badgeLow - 4, badgeHigh + 4) > 200;
    }
    EXPECT_TRUE(badgeRecorded) << "no badge of the compositor's kind in the movie";
}

// The pencil on, one stroke drawn before the change and one after: the surface shows the strokes and
// nothing else of the rectangle, and still takes the drag.
TEST_P(OverlayCompositorChangeProcess, TheDrawingSurfaceShowsOnlyItsStrokes) {
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.startRecordingArea(changedArea.topLeft(), changedArea.bottomRight()));
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Annotation overlay created {")))
        << instance.log().toStdString();
    const QRect pen = awaitAccessible(instance.app, QStringLiteral("Enable annotations"));
    ASSERT_FALSE(pen.isEmpty());
    pressAt(pen.center());
    const QRect pencil = awaitAccessible(instance.app, QStringLiteral("Pencil"));
    ASSERT_FALSE(pencil.isEmpty()) << instance.log().toStdString();
    pressAt(pencil.center());
    ASSERT_TRUE(instance.waitForLog(
        QStringLiteral("Annotation overlay tool applied {enabled=true, tool=pencil}"), 5000))
        << instance.log().toStdString();

    const QRect whole(QPoint(), changedArea.size());
    const auto drawStroke = [&](QPoint from, QPoint to) {
        xtestMovePointer(changedArea.x() + from.x(), changedArea.y() + from.y());
        ASSERT_TRUE(instance.waitForDrawingPointer(composited())) << instance.log().toStdString();
        drag(changedArea.topLeft() + from, changedArea.topLeft() + to);
    };
    // Only the strokes in `bands`, each of them drawn.
    const auto onlyStrokes = [&](const QList<QRect>& bands) {
        return [&, bands](const QImage& seen) {
            QRegion drawn;
            for (const QRect& band : bands) {
                if (const int red = redPixels(seen, band); red < 100)
                    return QStringLiteral("%1 red pixels in a stroke's band").arg(red);
                drawn += band;
            }
            const int off = offBackdrop(seen, QRegion(whole) - drawn);
            return off ? QStringLiteral("%1 pixels beside the strokes are not the backdrop").arg(off)
                       : QString();
        };
    };
    const QRect firstBand(50, 50, 160, 50), secondBand(50, 170, 160, 50);
    ASSERT_NO_FATAL_FAILURE(drawStroke({60, 60}, {200, 90}));
    ASSERT_TRUE(
        screenComesRight(instance, changedArea, QStringLiteral("first-stroke"), onlyStrokes({firstBand})));

    ASSERT_NO_FATAL_FAILURE(changeCompositor());
    EXPECT_TRUE(
        screenComesRight(instance, changedArea, QStringLiteral("stroke-changed"), onlyStrokes({firstBand})));
    ASSERT_NO_FATAL_FAILURE(drawStroke({60, 180}, {200, 210}));
    EXPECT_TRUE(screenComesRight(instance, changedArea, QStringLiteral("second-stroke"),
                                 onlyStrokes({firstBand, secondBand})));
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
}

// The count's disc while the recorder prepares: nothing of its square around it shows, and the disc
// is see-through under the compositor, black without one.
TEST_P(OverlayCompositorChangeProcess, TheCountdownIsItsDisc) {
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), changedArea.topLeft(),
                                    changedArea.bottomRight()))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    QStringList ids;
    ASSERT_TRUE(waitServing(
        instance.app,
        [&] { return !(ids = visibleRecordingWindows(QStringLiteral("Recording countdown"))).isEmpty(); },
        3000));
    const QRect square = recordingWindowGeometry(ids.first());
    ASSERT_NO_FATAL_FAILURE(changeCompositor());
    const QPoint center(square.width() / 2, square.height() / 2);
    // Black at 60 % over the backdrop, or black; the digit is white.
    const int low = composited() ? 70 : 0, high = composited() ? 90 : 12;
    // The count lasts three seconds from the press.
    EXPECT_TRUE(screenComesRight(
        instance, square, QStringLiteral("countdown"),
        [&](const QImage& seen) {
            if (visibleRecordingWindows(QStringLiteral("Recording countdown")).isEmpty())
                return QStringLiteral("the count ended first");
            const int fill = greysBetween(seen, discAround(center, 55), low, high);
            if (fill < 4000)
                return QStringLiteral("%1 pixels of the disc's fill").arg(fill);
            const int off =
                offBackdrop(seen, QRegion(QRect(QPoint(), square.size())) - discAround(center, 62));
            return off ? QStringLiteral("%1 pixels around the disc are not the backdrop").arg(off)
                       : QString();
        },
        3000));
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
}

// The result panel's margin shows the backdrop without a compositor, and the card's shadow over it
// with one.
TEST_P(OverlayCompositorChangeProcess, TheResultPanelIsItsCard) {
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.recordArea(changedArea.topLeft(), changedArea.bottomRight(), 800));
    ASSERT_FALSE(instance.focusedResultPanel().isEmpty()) << instance.log().toStdString();
    const QRect panel =
        recordingWindowGeometry(visibleRecordingWindows(QStringLiteral("Recording result")).first());
    ASSERT_NO_FATAL_FAILURE(changeCompositor());
    const QRect local(QPoint(), panel.size());
    const QRegion margin = QRegion(local) - local.adjusted(16, 16, -16, -16);
    EXPECT_TRUE(screenComesRight(instance, panel, QStringLiteral("result"), [&](const QImage& seen) {
        if (!composited()) {
            const int off = offBackdrop(seen, margin);
            return off ? QStringLiteral("%1 pixels of the margin are not the backdrop").arg(off) : QString();
        }
        // The shadow darkens the backdrop by a fifth at most, and lies below the card.
        if (const int other = pixelCount(margin) - greysBetween(seen, margin, 150, 201); other > 0)
            return QStringLiteral("%1 pixels of the margin are neither backdrop nor shadow").arg(other);
        const int shadow =
            greysBetween(seen, QRect(16, local.bottom() - 15, local.width() - 32, 14), 150, 196);
        return shadow > 100 ? QString() : QStringLiteral("%1 pixels of shadow below the card").arg(shadow);
    }));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(instance.waitForResultPanelClosed());
}

INSTANTIATE_TEST_SUITE_P(, OverlayCompositorChangeProcess, ::testing::Values(false, true),
                         [](const auto& test) {
                             return test.param ? "compositorStops" : "compositorStarts";
                         });
