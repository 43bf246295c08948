// Click ripples, the cursor halo and keystroke badges through a running instance: what the movie
// and the screen show while recording, and that no overlay window outlives the session.
#include "App/X11/AccessibleControls.h"
#include "RecordingProcessSupport.h"
#include "support/MovieFrames.h"
#include "support/ViewRendering.h"
#include "support/XTestPointer.h"

#include <QVector3D>

namespace {

constexpr QRect area(200, 150, 400, 300);
const QColor background(200, 200, 200);

// How strongly the highlight's default colour (#003AFF) lies over what is beneath: the grey, or,
// on the halo, its yellow (translucent over the grey under a compositor, solid without one; a ring
// drawn over the solid halo is still a blend of the two). 0 for a colour on none of those blends.
// The rings grow inside the halo at first, so a test of blueness alone misses them there; the
// halo is taken only where it is, since a blend of its yellow and the blue is a grey.
double ringStrength(QRgb p, bool onHalo) {
    const QVector3D ring(0, 58, 255), pixel(qRed(p), qGreen(p), qBlue(p));
    const QVector3D grey(background.red(), background.green(), background.blue());
    const QVector3D halo(255, 217, 25);
    std::vector<QVector3D> beneath{grey};
    if (onHalo)
        beneath.insert(beneath.end(), {halo, grey * 0.55f + halo * 0.45f});
    double strongest = 0;
    for (const QVector3D& under : beneath) {
        const QVector3D towards = ring - under, offset = pixel - under;
        const float share = QVector3D::dotProduct(offset, towards) / towards.lengthSquared();
        // The movie's colours are a little off what was drawn.
        if ((offset - towards * share).length() < 30)
            strongest = std::max(strongest, double(share));
    }
    return strongest;
}

// The ring pixels of a frame of the area, in area coordinates, with the halo (44 points across)
// on the pointer at `pointer`. A pixel counts as strongly as the ring over the grey where its blue
// leads the red by 60.
std::vector<QPoint> ringPixels(const QImage& frame, QPoint pointer) {
    std::vector<QPoint> found;
    for (int y = 0; y < std::min(frame.height(), area.height()); ++y)
        for (int x = 0; x < std::min(frame.width(), area.width()); ++x)
            if (ringStrength(frame.pixel(x, y), QLineF(QPoint(x, y), pointer).length() <= 23) > 0.23)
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
            line.contains(QStringLiteral("\"Recording annotations\"")) ||
            line.contains(QStringLiteral("\"Recording drawing tools\"")))
            hits << line.trimmed();
    return hits.join(u'\n');
}

class RecordingOverlaysProcess : public ::testing::TestWithParam<bool> {};

// The grey page under the rectangle, on screen before the instance starts.
void showBackdrop(TestScreenContent::PatternWindow& grey) {
    grey.setGeometry(QRect(100, 100, 800, 600));
    grey.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grey));
}

// Starts the instance and records the rectangle until `readyLog` says its overlay is up.
void startRecordingArea(RecordingInstance& instance, const QString& readyLog) {
    ASSERT_TRUE(instance.startRecordingArea(area.topLeft(), area.bottomRight()));
    ASSERT_TRUE(instance.waitForLog(readyLog)) << instance.log().toStdString();
}

} // namespace

TEST_P(RecordingOverlaysProcess, ClicksAndShortcutsShowInTheMovieAndLeaveNoWindowBehind) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TestScreenContent::PatternWindow grey(QImage(), background);
    ASSERT_NO_FATAL_FAILURE(showBackdrop(grey));

    RecordingInstance instance({{QStringLiteral("recording.highlightClicks"), true},
                                {QStringLiteral("recording.highlightCursor"), true},
                                {QStringLiteral("recording.showKeystrokes"), true},
                                {QStringLiteral("recording.captureAudio"), false}});
    ASSERT_NO_FATAL_FAILURE(startRecordingArea(instance, QStringLiteral("Keystroke overlay started {")));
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

    // Plain typing shows nothing; a shortcut shows the badge, gone some 1.9 s later.
    xdotool({"type", "abc"});
    QTest::qWait(400);
    EXPECT_LT(badgePixels(rootGrab(area)), 20);
    xdotool({"key", "ctrl+shift+k"});
    EXPECT_TRUE(waitServing(
        instance.app, [] { return badgePixels(rootGrab(area)) > 200; }, 5000))
        << instance.log().toStdString();
    // The keys come in order: with the shortcut's badge up, the typing has been seen and gave none.
    EXPECT_EQ(instance.log().count(QStringLiteral("Keystroke badge shown")), 1);
    EXPECT_TRUE(waitServing(
        instance.app, [] { return badgePixels(rootGrab(area)) < 20; }, 5000));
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
        const std::vector<QPoint> ring = ringPixels(frames[i], center);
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

// The bar's pen, Shift held then "p", and a drag: a red stroke on the screen and in the movie, the
// rest of the rectangle as it was.
TEST_P(RecordingOverlaysProcess, ThePenAndADragDrawAStrokeIntoTheMovie) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TestScreenContent::PatternWindow grey(QImage(), background);
    ASSERT_NO_FATAL_FAILURE(showBackdrop(grey));
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_NO_FATAL_FAILURE(startRecordingArea(instance, QStringLiteral("Annotation overlay created {")));

    ASSERT_TRUE(instance.switchPenOn()) << instance.log().toStdString();
    ASSERT_TRUE(instance.pickPencilByKey()) << instance.log().toStdString();
    const QImage before = settledScreen(area);
    // Moved as a device moves it: a shaped surface takes the pointer when it comes over it, and
    // without a compositor its catcher takes it there.
    xtestMovePointer(area.left() + 80, area.top() + 80);
    ASSERT_TRUE(instance.waitForDrawingPointer(GetParam())) << instance.log().toStdString();
    drag(area.topLeft() + QPoint(80, 80), area.topLeft() + QPoint(300, 140));
    const QRect strokeBand(70, 70, 240, 80), elsewhere(0, 200, 400, 100);
    waitServing(
        instance.app, [&] { return strokePixels(rootGrab(area), strokeBand) > 100; }, 5000);
    const QImage after = rootGrab(area);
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

// The bar's pen opens the drawing popover beside the bar, out of the rectangle; its pencil, the
// clear-mode menu's "3s" and a drag of a warped pointer draw a stroke that leaves the screen 3 s later.
TEST_P(RecordingOverlaysProcess, ThePopoversThreeSecondClearModeTakesTheStrokeAway) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TestScreenContent::PatternWindow grey(QImage(), background);
    ASSERT_NO_FATAL_FAILURE(showBackdrop(grey));
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_NO_FATAL_FAILURE(startRecordingArea(instance, QStringLiteral("Annotation overlay created {")));

    const auto waitFor = [&](const QString& name) { return instance.awaitControl(name); };
    const QList<QRect> pen = waitFor(QStringLiteral("Enable annotations"));
    ASSERT_FALSE(pen.isEmpty());
    pressAt(pen.first().center());
    const QList<QRect> pencil = waitFor(QStringLiteral("Pencil"));
    ASSERT_FALSE(pencil.isEmpty()) << instance.log().toStdString();
    // Kept out of the movie: the popover is not over the recorded rectangle.
    EXPECT_FALSE(pencil.first().intersects(area)) << pencil.first().y();
    pressAt(pencil.first().center());
    ASSERT_TRUE(instance.waitForLog(
        QStringLiteral("Annotation overlay tool applied {enabled=true, tool=pencil}"), 5000))
        << instance.log().toStdString();
    const QList<QRect> clearMode = waitFor(QStringLiteral("Auto-clear: Pencil"));
    ASSERT_FALSE(clearMode.isEmpty());
    // The open menu, a window of its own without a title, takes the keys our windows get: past the
    // header to "Persist", then "3s".
    const auto ourWindows = [] {
        return QString::fromUtf8(toolOutput(QStringLiteral("xdotool"),
                                            {"search", "--onlyvisible", "--class", "zurivedizoduvu"}))
            .split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList beforeMenu = ourWindows();
    const auto menuShown = [&] { return ourWindows().size() > beforeMenu.size(); };
    pressAt(clearMode.first().center());
    ASSERT_TRUE(waitServing(instance.app, menuShown, 5000)) << instance.log().toStdString();
    xdotool({"key", "Down", "Down", "Return"});
    ASSERT_TRUE(waitServing(
        instance.app, [&] { return !menuShown(); }, 5000));

    // Straight from the menu into the rectangle, the pointer warped there (as xdotool moves it): no
    // device motion tells the surface, which looks for the pointer itself.
    drag(area.topLeft() + QPoint(80, 80), area.topLeft() + QPoint(300, 140));
    const QRect strokeBand(70, 70, 240, 80);
    EXPECT_TRUE(waitServing(
        instance.app, [&] { return strokePixels(rootGrab(area), strokeBand) > 100; }, 5000))
        << instance.log().toStdString();
    // 3 s after the drag, and the half-second tick that removes it.
    waitServing(
        instance.app, [&] { return strokePixels(rootGrab(area), strokeBand) == 0; }, 8000);
    const QImage later = rootGrab(area);
    ViewRendering::saveArtifact(later,
                                QStringLiteral("cleared-stroke-%1").arg(GetParam() ? "composited" : "bare"));
    EXPECT_EQ(strokePixels(later, strokeBand), 0);
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
    ASSERT_TRUE(waitServing(
        instance.app, [] { return overlayWindowsInTree().isEmpty(); }, 5000))
        << overlayWindowsInTree().toStdString();
}

INSTANTIATE_TEST_SUITE_P(, RecordingOverlaysProcess, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "composited" : "bare"; });
