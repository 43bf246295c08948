// Drawing while recording through a running instance, the pen pressed in the ways a person, a pen, a
// touch screen or a remote desktop press it: each stroke is on the screen and in the movie, and the
// window beneath the recorded rectangle gets none of it.
#include "RecordingProcessSupport.h"
#include "support/ViewRendering.h"
#include "support/XTestPointer.h"

#include <xcb/xcb.h>

namespace {

constexpr QRect drawnArea(200, 150, 400, 300);
constexpr QRect probeFrame(100, 100, 800, 600);

// A grey window of the test's own under the rectangle, on a connection of its own, that counts the
// pointer events reaching it inside the rectangle. One that takes presses selects them (and gets
// the drag after them); one that does not selects only the motions of a held button, which reach
// it when a press went nowhere and nobody took the drag.
class ProbeWindow {
public:
    explicit ProbeWindow(bool takesPresses) {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_id = xcb_generate_id(m_c);
        const uint32_t mask =
            XCB_EVENT_MASK_BUTTON_MOTION |
            (takesPresses ? XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE : 0);
        const uint32_t values[] = {0xC8C8C8, 1, mask}; // the grey, override-redirect, the events
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_id, screen->root, probeFrame.x(), probeFrame.y(),
                          probeFrame.width(), probeFrame.height(), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_c, m_id);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    ~ProbeWindow() {
        if (m_id)
            xcb_destroy_window(m_c, m_id);
        xcb_disconnect(m_c);
    }
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;

    bool isShown() const {
        return m_id && screenPixel(drawnArea.topLeft() + QPoint(5, 5)) == QColor(200, 200, 200);
    }
    // What reached it inside the rectangle so far, as "press", "release" and "drag" words.
    QStringList received() {
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            const uint8_t type = event->response_type & 0x7f;
            const auto* pointer = reinterpret_cast<const xcb_button_press_event_t*>(event);
            const bool inside = drawnArea.contains(QPoint(pointer->root_x, pointer->root_y));
            if (inside && type == XCB_BUTTON_PRESS)
                m_received << QStringLiteral("press");
            else if (inside && type == XCB_BUTTON_RELEASE)
                m_received << QStringLiteral("release");
            else if (inside && type == XCB_MOTION_NOTIFY && !m_received.endsWith(QStringLiteral("drag")))
                m_received << QStringLiteral("drag");
            free(event);
        }
        return m_received;
    }
    // Holds the pointer, as another application's menu or drag does for a moment.
    bool grabPointer() {
        const auto reply =
            xcb_grab_pointer_reply(m_c,
                                   xcb_grab_pointer(m_c, 0, m_id, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                    XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
                                   nullptr);
        const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        free(reply);
        return granted;
    }
    void ungrabPointer() {
        xcb_ungrab_pointer(m_c, XCB_CURRENT_TIME);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

private:
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_id = 0;
    QStringList m_received;
};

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
    ProbeWindow beneath(press() != StrokePress::onArrivalWhereNoneTake);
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
