/*
 * Drives whole area selection sessions through the capture event tap, with an in-memory input grab
 * in place of real input. A test starts a session, sends events into the grab, and the tap passes
 * them to the controller, which updates the overlay views, the log and the recorded cursor calls
 * that the test then reads. Events carry root points, which are y-down, while views and results
 * are y-up, so expected values are flipped by 800 - y. Hover updates and window healing run on
 * timers, so those checks wait; presses, drags and keys are checked straight after sending.
 */
#include "AreaSelectionControllerFixture.h"
#include "support/FakeCaptureInputGrab.h"
#include "support/WaitUntil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using T = CaptureInputEvent::Type;

// The fixture's displays with the session tap over an input grab in memory. Tap points are root
// points; the primary display sits at the root's origin, so y-up = 800 - y.
struct PassthroughFixture {
    // Declaration order matters here. The tap refers to the grab, and the controller fixture gets
    // a pointer to the tap and callbacks that write to the vectors below, so all of these must be
    // built before it and destroyed after it.
    FakeCaptureInputGrab grab;
    CaptureEventTapController tap{grab, [] { return QPoint(); }};
    std::vector<quint32> hidden, shown;
    std::vector<QPointF> warps;
    // The callbacks capture this, so a fixture must stay where it was constructed; copying or
    // moving it would leave them pointing at the old object.
    ControllerFixture f{[this](AreaSelectionController::Dependencies& d) {
        d.livePassthroughEventTap = &tap;
        d.hideCursor = [this](quint32 id) { hidden.push_back(id); };
        d.showCursor = [this](quint32 id) { shown.push_back(id); };
        d.warpPointer = [this](QPointF p) { warps.push_back(p); };
        d.maximumFramesPerSecond = [] { return 10.0; }; // 100 ms between hover flushes
    }};
    // Together with the result this tells three outcomes apart: 0 calls means the session goes on,
    // 1 call without a result means it was cancelled, and 1 call with a result means an area was
    // selected.
    int calls = 0;
    std::optional<AreaSelectionResult> result;

    // Empty session options leave the screen live rather than frozen, which the tap requires
    // before it takes input.
    void startLive(SelectionMode mode = SelectionMode::screenshot) {
        f.controller->startSelection(mode, {}, [this](auto r) {
            ++calls;
            result = r;
        });
    }
    // Goes in through the grab rather than straight to the controller, so the tap's own handling
    // of the event is tested as well.
    void send(T type, QPointF root, double scroll = 0, bool command = false) {
        CaptureInputEvent e;
        e.type = type;
        e.rootLocation = root;
        e.scrollDeltaY = scroll;
        e.isCommandDown = command;
        grab.send(e);
    }
    // Leaves the location at its default, so a key event says nothing about where the pointer is.
    void key(std::uint32_t code, T type = T::keyDown) {
        CaptureInputEvent e;
        e.type = type;
        e.keyCode = code;
        grab.send(e);
    }
    AreaSelectionOverlayView* view(quint32 id) { return f.w(id)->overlayView(); }
};

} // namespace

TEST(AreaSelectionPassthrough, OnlyALiveScreenshotSelectionTakesTheTapAndTheSettingCanTurnItOff) {
    struct Case {
        const char* name;
        SelectionMode mode;
        bool frozen;
        // Empty means the setting is never written, which is how the default gets tested.
        std::optional<bool> setting;
        bool passthrough;
    };
    // The recording and scrolling rows turn the setting on and still expect no passthrough: the
    // setting can switch it off for a live screenshot but cannot switch it on for another mode.
    for (const Case& c : std::vector<Case>{
             {"live screenshot, setting unset", SelectionMode::screenshot, false, std::nullopt, true},
             {"setting on", SelectionMode::screenshot, false, true, true},
             {"setting off", SelectionMode::screenshot, false, false, false},
             {"frozen", SelectionMode::screenshot, true, std::nullopt, false},
             {"recording", SelectionMode::recording, false, true, false},
             {"scrolling capture", SelectionMode::scrollingCapture, false, true, false},
         }) {
        SCOPED_TRACE(c.name);
        PassthroughFixture p;
        if (c.setting)
            p.f.defaults.set(QStringLiteral("screenshot.livePassthrough"), *c.setting);
        AreaSelectionController::SessionOptions options =
            c.frozen ? p.f.frozen({1, 2}) : AreaSelectionController::SessionOptions{};
        p.f.controller->startSelection(c.mode, std::move(options), [](auto) {});
        // One flag has to show up everywhere at once: in the controller, the grab, both views, the
        // log and the hidden cursors. A mismatch between any two would mean that input is taken
        // twice or not at all.
        EXPECT_EQ(p.f.controller->isLivePassthroughInputActive(), c.passthrough);
        EXPECT_EQ(p.grab.running, c.passthrough);
        EXPECT_EQ(p.view(1)->isLivePassthroughInput(), c.passthrough);
        EXPECT_EQ(p.view(2)->isLivePassthroughInput(), c.passthrough);
        EXPECT_EQ(p.f.logger.contains("Live passthrough input active"), c.passthrough);
        // One hide per display, so 2 with passthrough and none without it.
        EXPECT_EQ(p.hidden.size(), c.passthrough ? 2u : 0u);
        p.f.controller->cancelSelection();
        EXPECT_FALSE(p.grab.running);
        EXPECT_FALSE(p.view(1)->isLivePassthroughInput());
        EXPECT_EQ(p.shown.size(), p.hidden.size()) << "the cursor is back wherever it was hidden";
    }

    // The tap cannot take the pointer: window-event input, logged by the tap.
    PassthroughFixture refused;
    // A refused grab must not end the session. It goes on without passthrough, which is why it
    // still has to be cancelled below.
    refused.grab.startResult = CaptureInputGrab::StartResult::pointerRefused;
    refused.startLive();
    EXPECT_FALSE(refused.f.controller->isLivePassthroughInputActive());
    EXPECT_FALSE(refused.view(1)->isLivePassthroughInput());
    EXPECT_TRUE(refused.f.logger.contains("Failed to create capture event tap"));
    refused.f.controller->cancelSelection();
}

TEST(AreaSelectionPassthrough, HoverIsThrottledToOneFlushPerRefreshAndTheLatestPointWins) {
    PassthroughFixture p;
    p.startLive();
    // Longer than the 100 ms flush interval, so the next move is not held back by an earlier one.
    QTest::qWait(150); // a quiet period
    p.send(T::mouseMoved, {100, 700});
    EXPECT_EQ(p.view(1)->currentMousePosition, QPointF(100, 100)) << "the first move is routed at once";
    // Both moves fall within the interval opened by the first. The second is stored and then
    // replaced by the third, so x = 200 must never reach the view.
    p.send(T::mouseMoved, {200, 700});
    p.send(T::mouseMoved, {300, 700});
    EXPECT_EQ(p.view(1)->currentMousePosition, QPointF(100, 100));
    // y = 700 at the root is 800 - 700 = 100 in the view.
    ASSERT_TRUE(waitUntil([&] { return p.view(1)->currentMousePosition == QPointF(300, 100); }, 1000));
    // One more interval passes, which would reveal a late flush of the replaced point.
    QTest::qWait(150);
    EXPECT_EQ(p.view(1)->currentMousePosition, QPointF(300, 100)) << "the second move is never routed";

    // Half a point on the same display is dropped; half a point onto the other display is not.
    QTest::qWait(150);
    p.send(T::mouseMoved, {300.5, 700});
    EXPECT_EQ(p.view(1)->currentMousePosition, QPointF(300, 100));
    QTest::qWait(150);
    // Parks the pointer 0.2 points short of display 2, so the next move covers just 0.4 points and
    // crosses the border.
    p.send(T::mouseMoved, {999.8, 200});
    ASSERT_TRUE(waitUntil([&] { return p.view(1)->currentMousePosition == QPointF(999.8, 600); }, 1000));
    QTest::qWait(150);
    p.send(T::mouseMoved, {1000.2, 200});
    // The position is local to the display: 1000.2 - 1000 = 0.2 across, and root y 200 is y-up
    // 600, which is 200 above the display's bottom at 400.
    ASSERT_TRUE(waitUntil([&] { return p.view(2)->currentMousePosition == QPointF(0.2, 200); }, 1000));
    // The display that was left shows no bubble, magnifier or painted cursor.
    EXPECT_FALSE(p.view(1)->layers().sizeIndicator);
    EXPECT_FALSE(p.view(1)->layers().cursorProxy);
    EXPECT_FALSE(p.view(1)->magnifier().isShown());
    // The layer is dereferenced next, so the test has to stop here if it is absent.
    ASSERT_TRUE(p.view(2)->layers().cursorProxy);
    EXPECT_EQ(*p.view(2)->layers().cursorProxy,
              SelectionCursors::cursorProxyFrame({0.2, 200}, {15, 15}, {32, 32}));
    p.f.controller->cancelSelection();
}

TEST(AreaSelectionPassthrough, DragFromTheTapSelectsAcrossDisplaysAndEndsWithTheCursorBack) {
    PassthroughFixture p;
    // Set before the session starts; with the overlay setting off the dim begins hidden instead of
    // shown.
    p.f.defaults.set(QStringLiteral("screenshot.showSelectionAreaOverlay"), false);
    p.startLive();
    EXPECT_TRUE(p.view(1)->layers().dimHidden) << "undimmed until the first drag";
    p.send(T::mouseMoved, {700, 200});
    p.send(T::leftMouseDown, {700, 200});
    // The press alone does not reveal the dim; the first drag event does, and on both displays.
    EXPECT_TRUE(p.view(1)->layers().dimHidden);
    p.send(T::leftMouseDragged, {1199, 101}); // the last pixel of 500 × 100
    EXPECT_FALSE(p.view(1)->layers().dimHidden);
    EXPECT_FALSE(p.view(2)->layers().dimHidden);
    ASSERT_TRUE(p.view(2)->layers().selectionBorder);
    p.send(T::leftMouseUp, {1199, 101});
    ASSERT_EQ(p.calls, 1);
    ASSERT_TRUE(p.result);
    // The press flips to y = 600 and the release to 699. With the end pixels included, x runs from
    // 700 to 1200 and y from 599 to 699, which makes 500 × 100.
    EXPECT_EQ(p.result->rect(), QRectF(700, 599, 500, 100));
    EXPECT_EQ(p.result->displayIDs, (QSet<quint32>{1, 2}));
    EXPECT_FALSE(p.grab.running);
    // Exactly one warp, in root points, so the expected value is the release point without a flip.
    EXPECT_EQ(p.warps, std::vector<QPointF>{QPointF(1199, 101)}) << "the pointer stays where it was let go";
    EXPECT_EQ(p.shown.size(), 2u);

    // A drag too small to select brings the crosshair back at the pointer; the dim stays revealed.
    PassthroughFixture small;
    small.f.defaults.set(QStringLiteral("screenshot.showSelectionAreaOverlay"), false);
    small.startLive();
    // A drag of 2 points each way counts as a click: the callback does not run and the session
    // stays open for another try.
    small.send(T::leftMouseDown, {100, 100});
    small.send(T::leftMouseDragged, {102, 102});
    small.send(T::leftMouseUp, {102, 102});
    EXPECT_EQ(small.calls, 0);
    EXPECT_TRUE(small.f.controller->isPresenting());
    EXPECT_FALSE(small.view(1)->layers().dimHidden);
    // The release moves the hover position even though nothing was selected: 800 - 102 = 698.
    EXPECT_EQ(small.view(1)->currentMousePosition, QPointF(102, 698));
    EXPECT_TRUE(small.view(1)->layers().cursorProxy);
    small.f.controller->cancelSelection();
}

// A press on any edge pixel of a display selects from there, that pixel in: its top row (whose flip
// lies on the display's top edge), its left column and its bottom-right pixel, with one display and
// with two. Each drag ends on the last of 60 × 40 pixels.
TEST(AreaSelectionPassthrough, PressesOnEdgePixelsSelectOnTheirDisplay) {
    // For the first press, root (500, 0) flips to y = 800 and the drag end (559, 39) to 761. With
    // the end pixels in, x runs from 500 to 560 and y from 760 to 800. The two bottom-right
    // presses drag up and to the left, so the pressed pixel must be included from that side too.
    struct Press {
        QPointF root;
        QPointF dragTo;
        quint32 display;
        QRectF rect; // y-up
    };
    // Display 1: root (0, 0) 1000 x 800. Display 2: root (1000, 0) 600 x 400, y-up 400...800.
    const std::vector<Press> presses{
        {{500, 0}, {559, 39}, 1, QRectF(500, 760, 60, 40)},
        {{0, 300}, {59, 339}, 1, QRectF(0, 460, 60, 40)},
        {{999, 799}, {940, 760}, 1, QRectF(940, 0, 60, 40)},
        {{1300, 0}, {1359, 39}, 2, QRectF(1300, 760, 60, 40)},
        {{1000, 200}, {1059, 239}, 2, QRectF(1000, 560, 60, 40)},
        {{1599, 399}, {1540, 360}, 2, QRectF(1540, 400, 60, 40)},
    };
    for (const bool twoDisplays : {false, true}) {
        for (const Press& press : presses) {
            // Without display 2 its presses would land outside every display, which is a different
            // case.
            if (!twoDisplays && press.display == 2)
                continue;
            SCOPED_TRACE(QStringLiteral("%1 display(s), press at (%2, %3)")
                             .arg(twoDisplays ? 2 : 1)
                             .arg(press.root.x())
                             .arg(press.root.y())
                             .toStdString());
            PassthroughFixture p;
            p.f.defaults.set(QStringLiteral("screenshot.showSelectionAreaOverlay"), false);
            // The second screen is removed before the session starts, so the session begins with
            // one display.
            if (!twoDisplays)
                p.f.screens.pop_back();
            p.startLive();
            p.send(T::mouseMoved, press.root);
            p.send(T::leftMouseDown, press.root);
            p.send(T::leftMouseDragged, press.dragTo);
            p.send(T::leftMouseUp, press.dragTo);
            // This message means that a press was swallowed because no window lay under it, which
            // is the failure that a point exactly on an edge would cause.
            EXPECT_FALSE(p.f.logger.contains(
                "Live passthrough consumed leftMouseDown with no pooled window under the point"));
            ASSERT_EQ(p.calls, 1);
            ASSERT_TRUE(p.result);
            EXPECT_EQ(p.result->rect(), press.rect);
            // A press at root x = 1000 lies on the border of both displays but must count for
            // display 2 alone.
            EXPECT_EQ(p.result->displayIDs, QSet<quint32>{press.display});
        }
    }
}

TEST(AreaSelectionPassthrough, ButtonsKeysAndScrollFromTheTap) {
    {
        PassthroughFixture p;
        p.startLive();
        p.send(T::leftMouseDown, {-50, 100}); // left of every display
        // The press has no window to go to, so it is consumed and logged, and the session stays
        // open. The logged point is y-up: 800 - 100 = 700.
        const auto lost = p.f.logger.entries(
            "Live passthrough consumed leftMouseDown with no pooled window under the point");
        ASSERT_EQ(lost.size(), 1u);
        EXPECT_EQ(lost[0].context->value("screenPoint"), "(-50, 700)");
        // None of these events may end or cancel the session. Of the right button's events it is
        // the press that cancels, as shown further down.
        p.send(T::rightMouseUp, {100, 100});
        p.send(T::rightMouseDragged, {100, 100});
        for (std::uint32_t arrowOrReturn : {126u, 125u, 123u, 124u, 36u, 76u})
            p.key(arrowOrReturn);
        EXPECT_TRUE(p.f.controller->isPresenting());
        // A plain scroll does nothing; with the command key it zooms the magnifier.
        p.send(T::mouseMoved, {300, 300});
        // Read after the hover and compared with later values, so the test does not depend on the
        // initial zoom.
        const double zoom = p.view(1)->magnifier().zoom;
        p.send(T::scrollWheel, {300, 300}, 1, false);
        EXPECT_EQ(p.view(1)->magnifier().zoom, zoom);
        p.send(T::scrollWheel, {300, 300}, 1, true);
        EXPECT_NE(p.view(1)->magnifier().zoom, zoom);
        EXPECT_GE(p.view(1)->magnifier().zoom, 1);
        EXPECT_LE(p.view(1)->magnifier().zoom, 20);
        // Cancelling still runs the callback, exactly once and without a result.
        p.send(T::rightMouseDown, {100, 100});
        EXPECT_EQ(p.calls, 1);
        EXPECT_FALSE(p.result);
        EXPECT_FALSE(p.f.controller->isPresenting());
        // Late events after the end are ignored.
        p.f.controller->eventTapDidReceiveButton(CaptureButtonEvent::leftMouseDown, {-50, 100});
        EXPECT_EQ(
            p.f.logger
                .entries("Live passthrough consumed leftMouseDown with no pooled window under the point")
                .size(),
            1u);
    }
    PassthroughFixture escape;
    escape.startLive();
    // One key press is enough to end the session: the callback runs and the grab is released.
    escape.key(53);
    EXPECT_EQ(escape.calls, 1);
    EXPECT_FALSE(escape.f.controller->isPresenting());
    EXPECT_FALSE(escape.grab.running);
}

TEST(AreaSelectionPassthrough, TheKeysTheTapHoldsDoWhatTheyDoOnTheOverlay) {
    constexpr std::uint32_t tab = 48, space = 49, c = 8;
    // The key is sent first and the drag after it, so dragTo shows what the key did to the drag in
    // progress.
    struct Step {
        std::uint32_t key;
        T type;
        std::optional<QPointF> dragTo; // root point, after the key
    };
    struct Case {
        const char* name;
        bool picksWindows;
        std::vector<Step> steps;
        AreaSelectionInteractionMode mode;
        // Having a value also makes the test begin a drag before the steps. The first drag gives x
        // 100 to 300 and y 600 to 700. With Space held, the pointer moves by (50, 40) and the
        // rectangle follows to (150, 560) at the same size. After Space is let go the moved start
        // stays at x = 150 and top y = 660, so dragging to (399, 299) gives 250 × 160.
        std::optional<QRectF> rect; // y-up, after the steps
    };
    const std::vector<Case> cases{
        {"Tab toggles to window picking",
         true,
         {{tab, T::keyDown, {}}},
         AreaSelectionInteractionMode::applicationWindow,
         std::nullopt},
        {"Tab twice toggles back",
         true,
         {{tab, T::keyDown, {}}, {tab, T::keyUp, {}}, {tab, T::keyDown, {}}},
         AreaSelectionInteractionMode::manualRegion,
         std::nullopt},
        {"Tab does nothing without window picking",
         false,
         {{tab, T::keyDown, {}}},
         AreaSelectionInteractionMode::manualRegion,
         std::nullopt},
        {"Space held moves the rectangle",
         false,
         {{space, T::keyDown, QPointF(349, 239)}},
         AreaSelectionInteractionMode::manualRegion,
         QRectF(150, 560, 200, 100)},
        {"Space let go resizes again",
         false,
         {{space, T::keyDown, QPointF(349, 239)}, {space, T::keyUp, QPointF(399, 299)}},
         AreaSelectionInteractionMode::manualRegion,
         QRectF(150, 500, 250, 160)},
    };
    for (const Case& c0 : cases) {
        SCOPED_TRACE(c0.name);
        PassthroughFixture p;
        AreaSelectionController::SessionOptions options;
        // A default application configuration is enough to enable window picking; without one Tab
        // must leave the mode alone.
        if (c0.picksWindows)
            options.applicationConfiguration.emplace();
        p.f.controller->startSelection(SelectionMode::screenshot, std::move(options), [](auto) {});
        // The keys below arrive through the tap, so without passthrough the checks would say
        // nothing about it.
        ASSERT_TRUE(p.f.controller->isLivePassthroughInputActive());
        const bool drags = c0.rect.has_value();
        if (drags) { // from root (100, 100) to the last of 200 × 100 pixels
            p.send(T::leftMouseDown, {100, 100});
            p.send(T::leftMouseDragged, {299, 199});
        }
        for (const Step& s : c0.steps) {
            p.key(s.key, s.type);
            if (s.dragTo)
                p.send(T::leftMouseDragged, *s.dragTo);
        }
        EXPECT_EQ(p.f.controller->interactionMode(), c0.mode);
        EXPECT_EQ(p.f.controller->manualSelectionRect(), c0.rect);
        EXPECT_TRUE(p.f.controller->isPresenting());
        p.f.controller->cancelSelection();
    }

    // C copies the colour under the magnifier, as on the overlay.
    PassthroughFixture colour;
    colour.startLive();
    // A known text first, so that a change proves that the key wrote to the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    colour.send(T::mouseMoved, {300, 300});
    // There is no colour to copy until the magnifier is shown, so the key has to wait for it.
    ASSERT_TRUE(waitUntil([&] { return colour.view(1)->magnifier().isShown(); }, 1000));
    colour.key(c);
    EXPECT_NE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(colour.f.controller->isPresenting());
    colour.f.controller->cancelSelection();
}

TEST(AreaSelectionPassthrough, TheWatchdogRecreatesAWindowEvenDuringADragAndSaysPassthroughIsOn) {
    PassthroughFixture p;
    p.startLive();
    p.send(T::leftMouseDown, {100, 100});
    p.send(T::leftMouseDragged, {300, 200});
    // Counts one log entry per healing attempt, so the count also tells how far the escalation has
    // gone.
    const auto anomalies = [&] {
        return p.f.logger.entries("Area selection window presentation anomaly; healing").size();
    };
    // The window stays covered through the reassert, so the second tick escalates however the
    // ticks fall against this loop.
    p.f.presentation.reassertHeals = false;
    // Covers the window on display 2 while the drag runs on display 1, so the healing concerns a
    // window that the drag is not using.
    p.f.presentation.covered.insert(p.f.w(2));
    ASSERT_TRUE(waitUntil([&] { return anomalies() >= 2; }, 5000));
    // Uncovered before the log is read, so that the watchdog has no further reason to heal this
    // window.
    p.f.presentation.covered.clear();
    const auto healed = p.f.logger.entries("Area selection window presentation anomaly; healing");
    // Entry 0 is the first attempt, the reassert that was told not to help; entry 1 must therefore
    // be the next stage.
    EXPECT_EQ(healed[1].context->value("healAction"), "recreateWindow")
        << "the tap follows the drag whatever becomes of the window";
    const auto recreated =
        p.f.logger.entries("Area selection pooled window recreated to restore presentation");
    ASSERT_FALSE(recreated.empty());
    EXPECT_EQ(recreated[0].context->value("isLivePassthroughInput"), "true");
    // Replacing a window must not reset the selection, because the drag state has to survive the
    // window that displayed it.
    EXPECT_TRUE(p.f.controller->manualSelectionRect()) << "the drag goes on";
    p.f.controller->cancelSelection();
}
