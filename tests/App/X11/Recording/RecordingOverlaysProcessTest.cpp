// Click ripples, the cursor halo and keystroke badges through a running instance: what the movie
// and the screen show while recording, and that no overlay window outlives the session.
#include "App/X11/AccessibleControls.h"
#include "RecordingProcessSupport.h"
#include "support/MovieFrames.h"
#include "support/ViewRendering.h"
#include "support/XTestPointer.h"

namespace {

constexpr QRect area(200, 150, 400, 300);
const QColor background(200, 200, 200);

// The highlight's default colour over grey, blended or (without a compositor) solid.
bool isRingPixel(QRgb p) {
    return qBlue(p) - qRed(p) > 60 && qBlue(p) > 150;
}

// The ring pixels of a frame of the area, in area coordinates.
std::vector<QPoint> ringPixels(const QImage& frame) {
    std::vector<QPoint> found;
    for (int y = 0; y < std::min(frame.height(), area.height()); ++y)
        for (int x = 0; x < std::min(frame.width(), area.width()); ++x)
            if (isRingPixel(frame.pixel(x, y)))
                found.push_back({x, y});
    return found;
}

// Dark badge pixels in the band where a bottom-centre badge sits (40 points above the bottom).
int badgePixels(const QImage& screen) {
    int dark = 0;
    const QRect band(area.center().x() - 60, area.bottom() - 40 - 50, 120, 50);
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (qGray(screen.pixel(x - area.x(), y - area.y())) < 90)
                ++dark;
    return dark;
}

QString overlayWindowsInTree() {
    const QString tree = QString::fromUtf8(toolOutput(QStringLiteral("xwininfo"), {"-root", "-tree"}));
    QStringList hits;
    for (const QString& line : tree.split(u'\n'))
        if (line.contains(QStringLiteral("\"Recording click highlights\"")) ||
            line.contains(QStringLiteral("\"Recording keystrokes\"")) ||
            line.contains(QStringLiteral("\"Recording annotations\"")))
            hits << line.trimmed();
    return hits.join(u'\n');
}

class RecordingOverlaysProcess : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(RecordingOverlaysProcess, ClicksAndShortcutsShowInTheMovieAndLeaveNoWindowBehind) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TestScreenContent::PatternWindow grey(QImage(), background);
    grey.setGeometry(QRect(100, 100, 800, 600));
    grey.show();
    QTest::qWait(300);

    RecordingInstance instance({{QStringLiteral("recording.highlightClicks"), true},
                                {QStringLiteral("recording.highlightCursor"), true},
                                {QStringLiteral("recording.showKeystrokes"), true},
                                {QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), area.topLeft(),
                                    area.bottomRight() + QPoint(1, 1)))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Keystroke overlay started {")))
        << instance.log().toStdString();
    EXPECT_TRUE(instance.log().contains(QStringLiteral("clickEffect=true")));

    // Outside the rectangle first: nothing may show for it. The pointer moves as a device moves it,
    // so that the halo follows.
    const auto clickAt = [](QPoint p) {
        xtestMovePointer(p.x(), p.y());
        QTest::qWait(150);
        xdotool({"click", "1"});
    };
    clickAt({850, 650});
    QTest::qWait(1200);
    const QPoint inside = area.topLeft() + QPoint(120, 100);
    clickAt(inside);
    QTest::qWait(1200);

    // Plain typing shows nothing; a shortcut shows the badge, gone 1.9 s later.
    xdotool({"type", "abc"});
    QTest::qWait(400);
    EXPECT_LT(badgePixels(rootGrab(area)), 20);
    xdotool({"key", "ctrl+shift+k"});
    QTest::qWait(400);
    EXPECT_GT(badgePixels(rootGrab(area)), 200);
    QTest::qWait(1900);
    EXPECT_LT(badgePixels(rootGrab(area)), 20);
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();

    // No overlay window is left once the session is over.
    ASSERT_TRUE(waitServing(
        instance.app, [] { return overlayWindowsInTree().isEmpty(); }, 5000))
        << overlayWindowsInTree().toStdString();

    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    QTemporaryDir dir;
    const QList<QImage> frames = movieFrames(movies.first(), dir.path());
    ASSERT_GT(frames.size(), 30);
    int firstRingFrame = -1;
    const QPoint center = inside - area.topLeft();
    for (int i = 0; i < frames.size(); ++i) {
        const std::vector<QPoint> ring = ringPixels(frames[i]);
        if (ring.size() < 10)
            continue;
        if (firstRingFrame < 0)
            firstRingFrame = i;
        // Every ring pixel lies around the inside click, within the ripple's 50-point size.
        for (const QPoint& p : ring)
            ASSERT_LE(QLineF(p, center).length(), 27) << "frame " << i << " at " << p.x() << "," << p.y();
    }
    // A frame a person can look at: the rings around the click, the halo on the pointer.
    if (firstRingFrame >= 0)
        ViewRendering::saveArtifact(
            frames[firstRingFrame + 2 < frames.size() ? firstRingFrame + 2 : firstRingFrame],
            QStringLiteral("recorded-click-%1").arg(GetParam() ? "composited" : "bare"));
    ASSERT_GE(firstRingFrame, 0) << "no ripple in the movie" << instance.log().toStdString();
    // The outside click came 1.2 s earlier: frames from before the inside click show none.
    EXPECT_GE(firstRingFrame, 10);
    // The halo sits on the pointer.
    const QImage later = frames[std::min<int>(firstRingFrame + 8, frames.size() - 1)];
    QPointF sum;
    int yellow = 0;
    for (int y = 0; y < later.height(); ++y)
        for (int x = 0; x < later.width(); ++x)
            if (const QColor c = later.pixelColor(x, y); c.red() > 190 && c.green() > 160 && c.blue() < 150) {
                sum += QPointF(x, y);
                ++yellow;
            }
    ASSERT_GT(yellow, 200);
    EXPECT_LT(QLineF(sum / yellow, center).length(), 4);
}

namespace {

bool isStrokePixel(const QColor& c) {
    return c.red() > 180 && c.green() < 110 && c.blue() < 110;
}

int strokePixels(const QImage& image, const QRect& within) {
    int red = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (isStrokePixel(image.pixelColor(x, y)))
                ++red;
    return red;
}

} // namespace

// The bar's pen, Shift held then "p", and a drag: a red stroke on the screen and in the movie, the
// rest of the rectangle as it was.
TEST_P(RecordingOverlaysProcess, ThePenAndADragDrawAStrokeIntoTheMovie) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TestScreenContent::PatternWindow grey(QImage(), background);
    grey.setGeometry(QRect(100, 100, 800, 600));
    grey.show();
    QTest::qWait(300);
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), area.topLeft(),
                                    area.bottomRight() + QPoint(1, 1)))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Annotation overlay created {")))
        << instance.log().toStdString();

    QList<QRect> pen;
    ASSERT_TRUE(waitServing(
        instance.app,
        [&] {
            return !(pen = accessibleExtents(instance.app.processId(), QStringLiteral("Enable annotations")))
                        .isEmpty();
        },
        5000));
    pressAt(pen.first().center());
    QTest::qWait(400);
    // Shift held well past its 0.3 s, so that a busy instance has seen the time pass, then "p".
    xdotool({"keydown", "shift"});
    QTest::qWait(1000);
    xdotool({"key", "p"});
    xdotool({"keyup", "shift"});
    ASSERT_TRUE(instance.waitForLog(
        QStringLiteral("Annotation overlay tool applied {enabled=true, tool=pencil}"), 5000))
        << instance.log().toStdString();
    QTest::qWait(300);
    const QImage before = rootGrab(area);
    // Moved as a device moves it: a shaped surface takes the pointer when it comes over it.
    xtestMovePointer(area.left() + 80, area.top() + 80);
    QTest::qWait(300);
    drag(area.topLeft() + QPoint(80, 80), area.topLeft() + QPoint(300, 140));
    QTest::qWait(600);
    const QImage after = rootGrab(area);
    const QRect strokeBand(70, 70, 240, 80), elsewhere(0, 200, 400, 100);
    EXPECT_GT(strokePixels(after, strokeBand), 100) << instance.log().toStdString();
    EXPECT_EQ(strokePixels(after, elsewhere), 0);
    EXPECT_EQ(after.copy(elsewhere), before.copy(elsewhere));
    QTest::qWait(800);
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
    ASSERT_TRUE(waitServing(
        instance.app, [] { return overlayWindowsInTree().isEmpty(); }, 5000))
        << overlayWindowsInTree().toStdString();

    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    QTemporaryDir dir;
    const QImage last = movieLastFrame(movies.first(), dir.path());
    ASSERT_FALSE(last.isNull());
    ViewRendering::saveArtifact(last,
                                QStringLiteral("recorded-stroke-%1").arg(GetParam() ? "composited" : "bare"));
    EXPECT_GT(strokePixels(last, strokeBand), 100);
    EXPECT_LT(strokePixels(last, elsewhere), 5);
}

INSTANTIATE_TEST_SUITE_P(, RecordingOverlaysProcess, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "composited" : "bare"; });
