// Drawing while recording through a running instance, the pen pressed in the ways a person, a pen, a
// touch screen or a remote desktop press it: each stroke is on the screen and in the movie, and the
// window beneath the recorded rectangle gets none of it.
#include "RecordingProcessSupport.h"
#include "support/TestPattern.h"
#include "support/ViewRendering.h"
#include "support/X11ProbeWindow.h"
#include "support/XTestPointer.h"

#include <QLineF>
#include <QPolygonF>
#include <cmath>
#include <xcb/xcb.h>

namespace {

constexpr QRect drawnArea(200, 150, 400, 300);
constexpr QRect probeFrame(100, 100, 800, 600);

// How the first stroke's press comes; the second is always pressed by hand.
enum class StrokePress {
    onArrival,              // over a window that takes presses
    onArrivalWhereNoneTake, // over one that does not
    afterALostGrab,         // another client held the pointer while the pencil was picked
    byHand,
};

// A row of a drawing table, run without and with a compositor.
template <typename Kind> struct NamedRow {
    const char* name;
    Kind kind;
};

template <typename Kind>
class DrawingTable : public ::testing::TestWithParam<std::tuple<NamedRow<Kind>, bool>> {
protected:
    Kind kind() const { return std::get<0>(this->GetParam()).kind; }
    const char* rowName() const { return std::get<0>(this->GetParam()).name; }
    bool composited() const { return std::get<1>(this->GetParam()); }

public:
    static std::string testName(const ::testing::TestParamInfo<std::tuple<NamedRow<Kind>, bool>>& test) {
        return std::string(std::get<0>(test.param).name) + (std::get<1>(test.param) ? "Composited" : "Bare");
    }
};

using DrawingRow = NamedRow<StrokePress>;

class RecordingDrawingProcess : public DrawingTable<StrokePress> {
protected:
    StrokePress press() const { return kind(); }
};

// The area from the top left to the bottom right of `area` recorded, and the pen switched on.
::testing::AssertionResult recordWithThePenOn(RecordingInstance& instance, const QRect& area) {
    if (auto started = instance.startRecordingArea(area.topLeft(), area.bottomRight()); !started)
        return started;
    if (!instance.waitForLog(QStringLiteral("Annotation overlay created {")) || !instance.switchPenOn())
        return ::testing::AssertionFailure() << "no drawing\n" << instance.log().toStdString();
    return ::testing::AssertionSuccess();
}

// Stops the recording by its shortcut and reads its one movie's last frame into `last`.
::testing::AssertionResult stopAndReadTheLastFrame(RecordingInstance& instance, QImage& last) {
    if (!instance.stopWithShortcut())
        return ::testing::AssertionFailure() << "no stop\n" << instance.log().toStdString();
    const QStringList movies = instance.movies();
    if (movies.size() != 1)
        return ::testing::AssertionFailure() << movies.size() << " movies\n" << instance.log().toStdString();
    QTemporaryDir dir;
    last = movieLastFrame(movies.first(), dir.path());
    if (last.isNull())
        return ::testing::AssertionFailure() << "no last frame of " << movies.first().toStdString();
    return ::testing::AssertionSuccess();
}

// A few serving turns between the steps of a gesture, as a hand takes them.
void strokePause() {
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(15);
    }
}

// A stroke of the first button from `from` to `to` (root points) made as a device makes it.
void xtestStroke(QPoint from, QPoint to, bool pressOnArrival) {
    if (pressOnArrival) {
        xtestPressOnArrival(from.x(), from.y());
    } else {
        xtestMovePointer(from.x(), from.y());
        strokePause();
        xtestButton(true);
    }
    strokePause();
    for (int i = 1; i <= 8; ++i) {
        const QPoint p = from + (to - from) * i / 8;
        xtestMovePointer(p.x(), p.y());
        strokePause();
    }
    xtestButton(false);
    strokePause();
}

} // namespace

TEST_P(RecordingDrawingProcess, EveryStrokeIsDrawnAndNoneReachesTheWindowBeneath) {
    TestCompositor compositor(composited());
    ASSERT_TRUE(compositor.isReady());
    X11ProbeWindow beneath(probeFrame, drawnArea, press() != StrokePress::onArrivalWhereNoneTake);
    ASSERT_TRUE(waitUntil([&] { return beneath.isShown(); }, 5000));
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(recordWithThePenOn(instance, drawnArea));
    ASSERT_TRUE(instance.pickPencilByKey()) << instance.log().toStdString();
    // Another client holds the pointer while it comes over the rectangle, for as long as a hand
    // rests there, and then lets it go.
    if (press() == StrokePress::afterALostGrab) {
        ASSERT_TRUE(beneath.grabPointer());
        xtestMovePointer(drawnArea.left() + 60, drawnArea.top() + 40);
        strokePause();
        beneath.ungrabPointer();
    }

    // Straight from the pen button into the rectangle: the first press as the row has it, the
    // second by hand.
    const QRect firstBand(70, 70, 240, 80), secondBand(70, 190, 240, 80), elsewhere(0, 280, 400, 20);
    const bool onArrival =
        press() == StrokePress::onArrival || press() == StrokePress::onArrivalWhereNoneTake;
    xtestStroke(drawnArea.topLeft() + QPoint(80, 80), drawnArea.topLeft() + QPoint(300, 140), onArrival);
    xtestStroke(drawnArea.topLeft() + QPoint(80, 200), drawnArea.topLeft() + QPoint(300, 260), false);
    const auto bothDrawn = [&](const QImage& image) {
        return strokePixels(image, firstBand) > 100 && strokePixels(image, secondBand) > 100;
    };
    waitServing(
        instance.app, [&] { return bothDrawn(rootGrab(drawnArea)); }, 5000);
    const QImage screen = rootGrab(drawnArea);
    ViewRendering::saveArtifact(screen, QStringLiteral("drawing-%1-%2")
                                            .arg(QLatin1String(rowName()))
                                            .arg(composited() ? "composited" : "bare"));
    EXPECT_GT(strokePixels(screen, firstBand), 100) << instance.log().toStdString();
    EXPECT_GT(strokePixels(screen, secondBand), 100) << instance.log().toStdString();
    EXPECT_EQ(strokePixels(screen, elsewhere), 0);
    EXPECT_EQ(beneath.received().join(u' ').toStdString(), "");

    QImage last;
    ASSERT_TRUE(stopAndReadTheLastFrame(instance, last));
    EXPECT_GT(strokePixels(last, firstBand), 100) << "the first stroke is not in the movie";
    EXPECT_GT(strokePixels(last, secondBand), 100) << "the second stroke is not in the movie";
    EXPECT_EQ(beneath.received().join(u' ').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    , RecordingDrawingProcess,
    ::testing::Combine(::testing::Values(DrawingRow{"PressOnArrival", StrokePress::onArrival},
                                         DrawingRow{"PressOnArrivalWhereNoneTake",
                                                    StrokePress::onArrivalWhereNoneTake},
                                         DrawingRow{"PressAfterALostGrab", StrokePress::afterALostGrab},
                                         DrawingRow{"PressByHand", StrokePress::byHand}),
                       ::testing::Bool()),
    RecordingDrawingProcess::testName);

// Strokes drawn by hand while recording, each in a cell of its own: every one keeps all the ink it
// drew, on the screen and in the movie, while the pen stays on, once it is switched off and once the
// recording has stopped, and also over a window another program opens over the rectangle while the
// pen is on.
namespace {

constexpr QRect strokesArea(160, 100, 960, 540);
constexpr QSize strokeCell(240, 180);

enum class PenRow {
    switchedOffBeforeTheStop,
    keptOnToTheStop,
    aWindowOpensOverIt, // the pen kept on; the strokes go over another program's new window
};

using StrokesRow = NamedRow<PenRow>;

class RecordingDrawingProcessStrokes : public DrawingTable<PenRow> {
protected:
    PenRow pen() const { return kind(); }
};

// One stroke: the tool, its key, and the points the hand passes, in the cell's coordinates.
struct HandStroke {
    QString name;
    QString key, tool;
    QList<QPointF> points;
    bool freehand = true; // else the ink spans its first and last point only

    // What the ink must span: every point of a freehand stroke, the ends of a shape.
    QRectF extent() const {
        QPolygonF drawn = freehand ? QPolygonF(points) : QPolygonF({points.first(), points.last()});
        return drawn.boundingRect();
    }
};

QList<QPointF> closedCircle() {
    QList<QPointF> points;
    for (int i = 0; i <= 36; ++i) {
        const double a = 2 * M_PI * i / 36;
        points << QPointF(120 + 65 * std::cos(a), 90 + 65 * std::sin(a));
    }
    return points;
}

QList<QPointF> spiral() {
    QList<QPointF> points;
    for (int i = 0; i <= 60; ++i) {
        const double a = 5 * M_PI * i / 60, r = 8 + 62.0 * i / 60;
        points << QPointF(120 + r * std::cos(a), 90 + r * std::sin(a));
    }
    return points;
}

// Points every few pixels along the corners given.
QList<QPointF> alongCorners(const QList<QPointF>& corners) {
    QList<QPointF> points{corners.first()};
    for (qsizetype i = 1; i < corners.size(); ++i) {
        const QPointF from = corners[i - 1], to = corners[i];
        const int steps = std::max(1, int(QLineF(from, to).length() / 10));
        for (int s = 1; s <= steps; ++s)
            points << from + (to - from) * s / steps;
    }
    return points;
}

// Its ends side by side at the lower left, its far part away to the right.
QList<QPointF> zigzag() {
    return alongCorners({{30, 150}, {80, 30}, {130, 150}, {180, 30}, {215, 100}, {55, 165}});
}

QList<QPointF> dot() {
    return {{120, 90}, {122, 91}};
}

// A drag that runs past where it ends, as a hand overshoots.
QList<QPointF> wanderingDrag() {
    return alongCorners({{40, 30}, {200, 50}, {225, 160}, {180, 150}});
}

QList<HandStroke> handStrokes(PenRow pen) {
    if (pen == PenRow::aWindowOpensOverIt) // over the window that opens
        return {{"pencil circle", "p", "pencil", closedCircle()}, {"pencil zigzag", "p", "pencil", zigzag()}};
    QList<HandStroke> strokes;
    for (const auto& [key, tool] : {std::pair{"p", "pencil"}, std::pair{"h", "highlighter"}})
        for (const auto& [shape, points] :
             {std::pair{"circle", closedCircle()}, std::pair{"spiral", spiral()},
              std::pair{"zigzag", zigzag()}, std::pair{"dot", dot()}})
            strokes.push_back({QStringLiteral("%1 %2").arg(tool, shape), key, tool, points});
    for (const auto& [key, tool] : {std::pair{"r", "rectangle"}, std::pair{"o", "oval"},
                                    std::pair{"a", "arrow"}, std::pair{"l", "line"}})
        strokes.push_back({QStringLiteral("%1 drag").arg(tool), key, tool, wanderingDrag(), false});
    return strokes;
}

// The top left of the n-th stroke's cell, in the recorded area's coordinates.
QPoint cellOrigin(int n) {
    const int columns = strokesArea.width() / strokeCell.width();
    return {n % columns * strokeCell.width(), n / columns * strokeCell.height()};
}

// Ink: a pixel that the red of the drawing tools (a highlighter's translucent one included) has
// turned from what lay there before; over a reddish block of a window, the pencil's red itself.
bool isInk(QRgb now, QRgb before) {
    const auto redness = [](QRgb p) { return qRed(p) - std::max(qGreen(p), qBlue(p)); };
    const auto offRed = [](QRgb p) {
        return std::abs(qRed(p) - 255) + std::abs(qGreen(p) - 59) + std::abs(qBlue(p) - 48);
    };
    return (redness(now) > 40 && redness(now) - redness(before) > 40) ||
           (offRed(now) < 90 && offRed(before) >= 90);
}

// What is wrong with the strokes' ink in `image` (the recorded area's pixels) against `before`:
// nothing when each one's ink covers its whole extent, reaches no further than its stroke and
// head, and lies along every part of a freehand stroke.
// `judgeReach` false: only that the ink covers them (over another program's window, its frame may
// change colour with the focus, and a movie's colours over its pattern stray from the screen's, so
// that a block there may pass for ink).
QStringList inkFaults(const QImage& image, const QImage& before, const QList<HandStroke>& strokes,
                      bool judgeReach = true) {
    QStringList faults;
    if (image.size() != strokesArea.size() || before.size() != strokesArea.size())
        return {QStringLiteral("the picture is %1x%2").arg(image.width()).arg(image.height())};
    for (int n = 0; n < strokes.size(); ++n) {
        const HandStroke& stroke = strokes[n];
        const QRect cell(cellOrigin(n), strokeCell);
        QRect inked;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (isInk(image.pixel(x, y), before.pixel(x, y)))
                    inked |= QRect(x, y, 1, 1);
        const QRectF extent = stroke.extent().translated(cell.topLeft());
        const double reach = stroke.tool == QLatin1String("arrow") ? 24 : 10;
        const double inset = stroke.freehand ? 3 : 8; // a tapered arrow starts thin
        const QRectF inner = extent.width() > 2 * inset && extent.height() > 2 * inset
                                 ? extent.adjusted(inset, inset, -inset, -inset)
                                 : QRectF(extent.center(), QSizeF(0.01, 0.01));
        if (inked.isEmpty() || !QRectF(inked).contains(inner) ||
            (judgeReach && !extent.adjusted(-reach, -reach, reach, reach).contains(QRectF(inked)))) {
            faults << QStringLiteral("%1: ink over %2,%3 %4x%5, drawn over %6,%7 %8x%9")
                          .arg(stroke.name)
                          .arg(inked.x())
                          .arg(inked.y())
                          .arg(inked.width())
                          .arg(inked.height())
                          .arg(extent.x())
                          .arg(extent.y())
                          .arg(extent.width())
                          .arg(extent.height());
            continue;
        }
        if (!stroke.freehand)
            continue;
        int bare = 0;
        for (const QPointF& p : stroke.points) {
            const QPoint at = (p + cell.topLeft()).toPoint();
            bool found = false;
            for (int dy = -5; dy <= 5 && !found; ++dy)
                for (int dx = -5; dx <= 5 && !found; ++dx) {
                    const QPoint q = at + QPoint(dx, dy);
                    found = cell.contains(q) && isInk(image.pixel(q), before.pixel(q));
                }
            bare += found ? 0 : 1;
        }
        if (bare)
            faults << QStringLiteral("%1: %2 of its %3 points without ink")
                          .arg(stroke.name)
                          .arg(bare)
                          .arg(stroke.points.size());
    }
    return faults;
}

// Whether the top-level window `upper` lies above the one that holds `lower` (a window manager's
// frame) in the server's stacking.
bool stacksAbove(xcb_window_t upper, xcb_window_t lower) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto done = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto tree = [&](xcb_window_t w) {
        return std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)>(
            xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr), &std::free);
    };
    for (auto up = tree(lower); up && up->parent != root; up = tree(up->parent))
        lower = up->parent;
    const auto top = tree(root);
    if (!top)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(top.get());
    const auto end = children + xcb_query_tree_children_length(top.get());
    const auto u = std::find(children, end, upper), l = std::find(children, end, lower);
    return u != end && l != end && u > l;
}

// A hand's stroke in the cell at `origin` (root pixels): it rests before it presses, and moves at
// a mouse's pace.
void drawByHand(const QList<QPointF>& points, QPoint origin) {
    const auto serve = [](int turns) {
        for (int i = 0; i < turns; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    };
    const QPoint first = origin + points.first().toPoint();
    xtestMovePointer(first.x(), first.y());
    serve(8);
    xtestButton(true);
    serve(4);
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPoint p = origin + points[i].toPoint();
        xtestMovePointer(p.x(), p.y());
        serve(3);
    }
    xtestButton(false);
    serve(4);
}

} // namespace

TEST_P(RecordingDrawingProcessStrokes, EveryStrokeKeepsAllItsInkOnTheScreenAndInTheMovie) {
    TestCompositor compositor(composited());
    ASSERT_TRUE(compositor.isReady());
    // Beneath the strokes; an override-redirect window, so where a window opens over the area it
    // keeps to the part that window leaves free.
    const bool opens = pen() == PenRow::aWindowOpensOverIt;
    const QRect beneathFrame = strokesArea.adjusted(-20, opens ? 200 : -20, 20, 20);
    X11ProbeWindow beneath(beneathFrame, beneathFrame.intersected(strokesArea), true);
    ASSERT_TRUE(waitUntil([&] { return beneath.isShown(); }, 5000));
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(recordWithThePenOn(instance, strokesArea));

    const QList<HandStroke> strokes = handStrokes(pen());
    std::optional<TestWindowProcess> opened;
    if (pen() == PenRow::aWindowOpensOverIt) {
        ASSERT_TRUE(instance.pickPencilByKey()) << instance.log().toStdString();
        // Another program's window opens over both strokes' cells once the pencil is picked.
        TestWindowProcess::Options options;
        options.windowClass = QStringLiteral("Opened");
        options.title = QStringLiteral("Opened over the drawing");
        options.geometry = QRect(strokesArea.topLeft() + QPoint(20, 30), QSize(440, 140));
        options.pattern = 9; // no block under the strokes hides their red
        opened.emplace(options);
        const auto placed = opened->waitUntilFramed();
        ASSERT_TRUE(placed);
        const QPoint client(placed->client.x, placed->client.y);
        ASSERT_TRUE(waitServing(
            instance.app,
            [&] {
                return (rootGrab(QRect(client + QPoint(8, 8), QSize(1, 1))).pixel(0, 0) & 0xffffff) ==
                       (testPatternColour(9, 8, 8) & 0xffffff);
            },
            5000))
            << "the window that opened does not show";
        const QStringList surface = visibleRecordingWindows(QStringLiteral("Recording annotations"));
        ASSERT_EQ(surface.size(), 1);
        // Where the window manager put the new window over it, the surface goes back on top, and
        // without a compositor the catcher of its presses too.
        const QStringList catcher = WindowSystem::hasCompositingManager()
                                        ? QStringList()
                                        : visibleRecordingWindows(QStringLiteral("Annotation press catcher"));
        EXPECT_TRUE(waitServing(
            instance.app,
            [&] {
                return stacksAbove(surface.first().toUInt(), opened->windowID()) &&
                       std::all_of(catcher.begin(), catcher.end(), [&](const QString& id) {
                           return stacksAbove(id.toUInt(), opened->windowID());
                       });
            },
            5000))
            << "the drawing surface stays under the window that opened over it";
    }
    // What lay under the strokes before them (a window that opened included).
    const QImage before = rootGrab(strokesArea);
    QString picked;
    for (int n = 0; n < strokes.size(); ++n) {
        if (strokes[n].tool != picked && pen() != PenRow::aWindowOpensOverIt) {
            ASSERT_TRUE(instance.pickToolByKey(strokes[n].key, strokes[n].tool))
                << instance.log().toStdString();
            ASSERT_TRUE(
                instance.waitForDrawingPointer(composited() || WindowSystem::hasCompositingManager()));
            picked = strokes[n].tool;
        }
        drawByHand(strokes[n].points, strokesArea.topLeft() + cellOrigin(n));
    }
    // The pointer leaves the rectangle: the movie shows it, over the end of the last stroke.
    xtestMovePointer(strokesArea.right() + 60, strokesArea.top());
    const QString row =
        QStringLiteral("%1-%2").arg(QLatin1String(rowName()), composited() ? "composited" : "bare");
    const bool judgeReach = pen() != PenRow::aWindowOpensOverIt;
    const auto screenFaults = [&](const QString& when) {
        waitServing(
            instance.app,
            [&] { return inkFaults(rootGrab(strokesArea), before, strokes, judgeReach).isEmpty(); }, 5000);
        const QImage screen = rootGrab(strokesArea);
        ViewRendering::saveArtifact(screen, QStringLiteral("strokes-%1-%2").arg(row, when));
        return inkFaults(screen, before, strokes, judgeReach).join(u'\n').toStdString();
    };
    EXPECT_EQ(screenFaults(QStringLiteral("pen-on")), "") << "with the pen on";
    if (pen() == PenRow::switchedOffBeforeTheStop) {
        ASSERT_TRUE(instance.switchPenOff()) << instance.log().toStdString();
        EXPECT_EQ(screenFaults(QStringLiteral("pen-off")), "") << "with the pen switched off";
    }

    QImage last;
    ASSERT_TRUE(stopAndReadTheLastFrame(instance, last));
    ViewRendering::saveArtifact(last, QStringLiteral("strokes-%1-movie").arg(row));
    EXPECT_EQ(inkFaults(last.convertToFormat(QImage::Format_RGB32), before, strokes, judgeReach)
                  .join(u'\n')
                  .toStdString(),
              "")
        << "in the movie's last frame";
    EXPECT_EQ(beneath.received().join(u' ').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    , RecordingDrawingProcessStrokes,
    ::testing::Combine(::testing::Values(StrokesRow{"PenSwitchedOffBeforeTheStop",
                                                    PenRow::switchedOffBeforeTheStop},
                                         StrokesRow{"PenKeptOnToTheStop", PenRow::keptOnToTheStop},
                                         StrokesRow{"AWindowOpensOverIt", PenRow::aWindowOpensOverIt}),
                       ::testing::Bool()),
    RecordingDrawingProcessStrokes::testName);
