// Drawing while recording through a running instance, the pen pressed in the ways a person, a pen, a
// touch screen or a remote desktop press it: each stroke is on the screen and in the movie, and the
// window beneath the recorded rectangle gets none of it.
#include "RecordingProcessSupport.h"
#include "support/ViewRendering.h"
#include "support/X11ProbeWindow.h"
#include "support/XTestPointer.h"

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

struct DrawingRow {
    const char* name;
    StrokePress press;
};

class RecordingDrawingProcess : public ::testing::TestWithParam<std::tuple<DrawingRow, bool>> {
protected:
    StrokePress press() const { return std::get<0>(GetParam()).press; }
    bool composited() const { return std::get<1>(GetParam()); }
};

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
    ASSERT_TRUE(instance.startRecordingArea(drawnArea.topLeft(), drawnArea.bottomRight()));
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Annotation overlay created {")))
        << instance.log().toStdString();

    ASSERT_TRUE(instance.switchPenOn()) << instance.log().toStdString();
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
                                            .arg(QLatin1String(std::get<0>(GetParam()).name))
                                            .arg(composited() ? "composited" : "bare"));
    EXPECT_GT(strokePixels(screen, firstBand), 100) << instance.log().toStdString();
    EXPECT_GT(strokePixels(screen, secondBand), 100) << instance.log().toStdString();
    EXPECT_EQ(strokePixels(screen, elsewhere), 0);
    EXPECT_EQ(beneath.received().join(u' ').toStdString(), "");

    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    QTemporaryDir dir;
    const QImage last = movieLastFrame(movies.first(), dir.path());
    ASSERT_FALSE(last.isNull());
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
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name) + (std::get<1>(test.param) ? "Composited" : "Bare");
    });
