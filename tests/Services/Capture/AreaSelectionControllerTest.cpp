/*
 * Drives whole selection sessions through the controller and checks what the user would see and
 * what the caller gets back. A session starts with a callback, takes pointer and key events, and
 * ends by completion, cancellation or replacement; the callback then runs before the ending call
 * returns. Overlay windows are hidden rather than destroyed at the end and serve the next session.
 * Later tests cover the timed parts, which follow the pointer, heal covered windows and rebuild
 * the idle pool, so they run the event loop and wait for a condition.
 */
#include "Services/Capture/AreaSelectionController.h"
#include "AreaSelectionControllerFixture.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/WindowSystem/WorkspaceObserver.h"
#include "support/FakeOverlayPresentation.h"
#include "support/RecordingLogger.h"
#include "support/WaitUntil.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using P = AreaSelectionWindowDelegate::Pointer;

// Each of these runs on a plain server and under a compositing manager.
class AreaSelectionControllerVariants : public ::testing::TestWithParam<bool> {};
} // namespace

// Runs every TEST_P below twice, with the parameter passed on as the fixture's `withCompositor`.
// The names may hold only letters, digits and underscores, as gtest requires of them.
INSTANTIATE_TEST_SUITE_P(Compositing, AreaSelectionControllerVariants, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "compositor" : "plainServer"; });

TEST_P(AreaSelectionControllerVariants, SelectionIsEnabledOnFrozenAndLiveFallbackDisplaysOnly) {
    ControllerFixture f({}, GetParam());
    // Added before the session starts, so it gets an overlay, but it has no backdrop in the frozen
    // options.
    f.screens.push_back(screen(3, QRectF(-500, 0, 500, 800)));
    f.controller->startSelection(SelectionMode::screenshot, f.frozen({1, 2}), [](auto) {});
    EXPECT_TRUE(f.controller->selectionEnabled(1));
    EXPECT_TRUE(f.controller->selectionEnabled(2));
    // In a frozen session a display without a backdrop refuses selection until it is switched to
    // the live fallback by name.
    EXPECT_FALSE(f.controller->selectionEnabled(3));
    EXPECT_FALSE(f.w(3)->overlayView()->selectionEnabled());
    f.controller->enableLiveFallbackSelection(3);
    EXPECT_TRUE(f.w(3)->overlayView()->selectionEnabled());
    f.controller->cancelSelection();

    // Empty options mean a live session, so no display has to be enabled first.
    f.controller->startSelection(SelectionMode::screenshot, {}, [](auto) {});
    for (quint32 id : {1u, 2u, 3u})
        EXPECT_TRUE(f.controller->selectionEnabled(id)) << "a live session selects everywhere";
    f.controller->cancelSelection();
}

// The rectangle is kept in global y-up points and includes the pixels under both ends. From x 700
// to 1199 that is 500 wide. The pixel under a point reaches one unit down from it, so y runs from
// 599 to 699, which is 100 high.
TEST_P(AreaSelectionControllerVariants,
       DragAcrossDisplaysCompletesWithBothDisplaysAndTheLargerPartAsPrimary) {
    ControllerFixture f({}, GetParam());
    std::optional<AreaSelectionResult> result;
    int calls = 0;
    f.controller->startSelection(SelectionMode::screenshot, f.frozen({1, 2}), [&](auto r) {
        ++calls;
        result = r;
    });
    ASSERT_TRUE(f.w(1)->isVisible());
    ASSERT_TRUE(f.w(2)->isVisible());
    f.pointer(P::moved, {700, 600});
    f.pointer(P::down, {700, 600});
    f.pointer(P::dragged, {1199, 699}); // the last of 500 × 100 pixels, its own pixel in
    // Both displays draw their own part of the one rectangle.
    ASSERT_TRUE(f.w(1)->overlayView()->layers().selectionBorder);
    // Display 1 starts at the origin, so only the width is cut, at its right edge: 1000 - 700 =
    // 300.
    EXPECT_EQ(*f.w(1)->overlayView()->layers().selectionBorder, QRectF(700, 599, 300, 100));
    ASSERT_TRUE(f.w(2)->overlayView()->layers().selectionBorder);
    // Display 2 starts at (1000, 400), so its part begins at x 0 and y 599 - 400 = 199, and takes
    // the remaining 200 of the width.
    EXPECT_EQ(*f.w(2)->overlayView()->layers().selectionBorder, QRectF(0, 199, 200, 100));
    EXPECT_FALSE(f.w(1)->overlayView()->layers().sizeIndicator)
        << "the size bubble shows under the pointer only";
    ASSERT_TRUE(f.w(2)->overlayView()->layers().sizeIndicator);
    EXPECT_EQ(f.w(2)->overlayView()->layers().sizeIndicatorText, "500\n100") << "the whole rectangle's size";

    f.pointer(P::up, {1199, 699});
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rect(), QRectF(700, 599, 500, 100));
    // Display 1 holds 300 × 100 of the rectangle and display 2 holds 200 × 100; the pointer ending
    // on display 2 does not matter.
    EXPECT_EQ(result->displayID, 1u);
    EXPECT_EQ(result->displayIDs, (QSet<quint32>{1, 2}));
    EXPECT_FALSE(f.controller->isPresenting());
    EXPECT_FALSE(f.w(1)->isVisible());
    EXPECT_FALSE(f.w(2)->isVisible());
}

// Both sides have to be longer than 5: a long but thin drag fails in either direction, while 6 × 6
// is enough. A drag that fails leaves the session running, which is why the three cases can share
// one.
TEST_P(AreaSelectionControllerVariants, SmallDragsSelectNothingAndSpaceMovesTheRectangle) {
    ControllerFixture f({}, GetParam());
    std::optional<AreaSelectionResult> result;
    f.controller->startSelection(SelectionMode::screenshot, f.frozen({1, 2}), [&](auto r) { result = r; });
    struct Case {
        QPointF end;
        bool completes;
    };
    // The pixels under both ends are in: 105 × 5, 5 × 201, 6 × 6.
    for (const Case& c : std::vector<Case>{{{204, 104}, false}, {{104, 300}, false}, {{105, 105}, true}}) {
        f.pointer(P::down, {100, 100});
        f.pointer(P::dragged, c.end);
        if (c.completes) {
            // Hold Space: the rectangle keeps its size and follows the pointer.
            EXPECT_TRUE(
                f.controller->areaSelectionWindowDidReceiveKeyEvent(f.w(1), ControllerFixture::key(49)));
            f.pointer(P::dragged, c.end + QPointF(50, 20));
            // Before the move the rectangle is (100, 99) with 6 × 6, as the pixel under y 100
            // begins at 99. Moving the pointer by (50, 20) shifts it to (150, 119).
            EXPECT_EQ(f.controller->manualSelectionRect(), QRectF(150, 119, 6, 6));
            f.controller->areaSelectionWindowDidReceiveKeyEvent(
                f.w(1), ControllerFixture::key(49, KeyEvent::Type::keyUp));
            f.pointer(P::dragged, c.end + QPointF(60, 30));
            // The corner that was pressed first stays where the move left it; the pointer went
            // another (10, 10), so 6 becomes 16 on both sides.
            EXPECT_EQ(f.controller->manualSelectionRect(), QRectF(150, 119, 16, 16)) << "resizing resumes";
            f.pointer(P::up, c.end + QPointF(60, 30));
        } else {
            f.pointer(P::up, c.end);
        }
        // Checked right after the button is released: only the accepted rectangle ends the
        // session.
        EXPECT_EQ(f.controller->isPresenting(), !c.completes) << c.end.x();
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rect(), QRectF(150, 119, 16, 16));
}

// Three ways out of one session, all on the same controller: a key, a right click, and a second
// start that takes its place.
TEST_P(AreaSelectionControllerVariants, EscapeRightClickAndRestartAnswerTheCallbacksOnceWithNothing) {
    ControllerFixture f({}, GetParam());
    for (int way = 0; way < 3; ++way) {
        int calls = 0;
        // Starts with a value, so that the check for an empty result shows that the callback
        // really delivered nothing.
        std::optional<AreaSelectionResult> result =
            AreaSelectionResult(AreaSelectionTarget::fromRect({}), 1, SelectionMode::screenshot);
        f.controller->startSelection(SelectionMode::screenshot, f.frozen({1}), [&](auto r) {
            ++calls;
            result = r;
        });
        if (way == 0)
            EXPECT_TRUE(
                f.controller->areaSelectionWindowDidReceiveKeyEvent(f.w(1), ControllerFixture::key(53)));
        else if (way == 1)
            f.pointer(P::rightDown, {10, 10});
        else
            f.controller->startSelection(SelectionMode::recording, [](auto, auto) {});
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(result);
        if (way == 2) {
            EXPECT_TRUE(
                f.logger.contains("Area selection replacing a presenting session; cancelling it first"));
            // Only the first session was cancelled. The one that replaced it is up and has to be
            // ended separately.
            EXPECT_TRUE(f.controller->isPresenting());
            EXPECT_EQ(f.controller->selectionMode(), SelectionMode::recording);
            f.controller->cancelSelection();
        }
        EXPECT_FALSE(f.w(1)->isVisible());
    }
}

// A return value of false means the session did not take the key. Return and Tab each depend on an
// option, so the same keys are tried without the options and then with them.
TEST_P(AreaSelectionControllerVariants, KeysOfTheSession) {
    ControllerFixture f({}, GetParam());
    f.controller->startSelection(SelectionMode::screenshot, f.frozen({1}), [](auto) {});
    EXPECT_FALSE(f.controller->handleSessionKeyEvent(ControllerFixture::key(36)))
        << "Return without repeat area";
    EXPECT_FALSE(f.controller->handleSessionKeyEvent(ControllerFixture::key(48)))
        << "Tab without window picking";
    EXPECT_EQ(f.controller->interactionMode(), AreaSelectionInteractionMode::manualRegion);
    f.controller->cancelSelection();

    auto options = f.frozen({1});
    // Being present is enough to allow picking windows; the configuration itself keeps its default
    // values.
    options.applicationConfiguration.emplace();
    options.allowsRepeatAreaCompletion = true;
    f.controller->startSelection(SelectionMode::screenshot, options, [](auto) {});
    EXPECT_TRUE(f.controller->handleSessionKeyEvent(ControllerFixture::key(48)));
    EXPECT_EQ(f.controller->interactionMode(), AreaSelectionInteractionMode::applicationWindow);
    EXPECT_TRUE(f.logger.contains("Area selection interaction mode toggled"));
    // Repeating is allowed now, but the fixture's fresh defaults hold no earlier area to repeat.
    EXPECT_FALSE(f.controller->handleSessionKeyEvent(ControllerFixture::key(36))) << "no stored area";
    f.controller->cancelSelection();
}

TEST(AreaSelectionController, ALiveSessionOnAPlainServerRunsOverStillsTakenBeforeTheOverlaysShow) {
    ControllerFixture f;
    std::optional<QRectF> rect;
    f.controller->startSelection(SelectionMode::screenshot, [&](auto r, auto) { rect = r; });
    EXPECT_EQ(f.captures, 2) << "without a compositor every display is frozen";
    // The captured stills are only drawn by the overlays and are not counted as backdrops of the
    // session, so the rules for frozen displays do not apply.
    EXPECT_TRUE(f.controller->selectionBackdrops().isEmpty()) << "the session keeps the rules of a live one";
    EXPECT_TRUE(f.w(1)->overlayView()->currentBackdropImage());
    EXPECT_EQ(f.controller->keyboardOwnerDisplayID(), 1u);
    // The pointer moving to the other display takes the keyboard there.
    f.mouse = {1200, 600};
    // Only the reported location changed and no event was sent, so the controller has to notice it
    // by itself while the event loop runs.
    EXPECT_TRUE(waitUntil([&] { return f.controller->keyboardOwnerDisplayID() == 2u; }, 3000));
    EXPECT_TRUE(f.logger.contains("Pointer tracking promoted key overlay"));
    f.controller->cancelSelection();
    // Cancelling hands over no rectangle, so the variable stays empty.
    EXPECT_FALSE(rect);
}

TEST_P(AreaSelectionControllerVariants, WatchdogReassertsThenRecreatesAndLogsTheRecovery) {
    ControllerFixture f({}, GetParam());
    f.controller->startSelection(SelectionMode::screenshot, f.frozen({1, 2}), [](auto) {});
    // A healthy window must pass the first check in silence; otherwise the counts of log entries
    // below would be off.
    QTest::qWait(20); // the immediate check
    for (const auto& e : f.logger.entries("Area selection window presentation anomaly; healing"))
        ADD_FAILURE() << "a presented window logs nothing: " << e.context->value("issues").toStdString()
                      << " " << e.context->value("windowFrame").toStdString();
    QPointer<AreaSelectionWindow> second = f.w(2);
    // Covers are recorded by window pointer, so this affects only the present window of display 2
    // and not one that replaces it.
    f.presentation.covered.insert(second.data());
    // The fake reassert uncovers it; cover it again so that the second check escalates. The waits
    // follow the watchdog's ticks rather than the clock, so a busy machine does not fail them.
    const auto anomalyCount = [&] {
        return f.logger.entries("Area selection window presentation anomaly; healing").size();
    };
    EXPECT_TRUE(waitUntil([&] { return anomalyCount() >= 1; }, 5000));
    auto anomalies = f.logger.entries("Area selection window presentation anomaly; healing");
    ASSERT_EQ(anomalies.size(), 1u);
    EXPECT_EQ(anomalies[0].context->value("issues"), "occluded");
    EXPECT_EQ(anomalies[0].context->value("healAction"), "reassert");
    // The first bad check in a row gets the mild remedy, which keeps the window.
    EXPECT_EQ(anomalies[0].context->value("consecutiveAnomalyTicks"), "1");
    // Covered again before the next check, so that no good check comes between and the run of
    // anomalies goes on to the stronger remedy.
    f.presentation.covered.insert(second.data());
    EXPECT_TRUE(waitUntil([&] { return anomalyCount() >= 2; }, 5000));
    anomalies = f.logger.entries("Area selection window presentation anomaly; healing");
    ASSERT_EQ(anomalies.size(), 2u);
    EXPECT_EQ(anomalies[1].context->value("healAction"), "recreateWindow");
    EXPECT_TRUE(f.logger.contains("Area selection pooled window recreated to restore presentation"));
    // The replacement is a different object and is not in the covered set, so the next checks find
    // it in order and the recovery is logged.
    EXPECT_NE(f.w(2), second.data());
    EXPECT_TRUE(f.w(2)->isVisible());
    EXPECT_TRUE(waitUntil(
        [&] { return f.logger.contains("Area selection window presentation recovered after heal"); }, 5000));
    f.controller->cancelSelection();
}

TEST_P(AreaSelectionControllerVariants, WorkspaceChurnRebuildsTheIdlePoolOnceAndNeverDuringASession) {
    // Declared before the fixture because the controller holds its address and must be destroyed
    // first.
    WorkspaceObserver churn;
    ControllerFixture f([&](AreaSelectionController::Dependencies& d) { d.workspaceChurn = &churn; },
                        GetParam());
    // Creates the overlay windows without a session, so that there is an idle pool to rebuild.
    f.controller->prepareWindowPool();
    const auto rebuilt = [&] {
        return f.logger.entries(QStringLiteral("Area selection window pool rebuilt after space churn"))
            .size();
    };

    QPointer<AreaSelectionWindow> before = f.w(1);
    Q_EMIT churn.activeWorkspaceChanged();
    QTest::qWait(100);
    Q_EMIT churn.systemDidWake();
    // By now 400 ms have passed since the first notice but only 300 since the second. Each notice
    // restarts the wait, so the two lead to a single rebuild.
    QTest::qWait(300);
    EXPECT_EQ(rebuilt(), 0u) << "the rebuild waits half a second after the last notice";
    ASSERT_TRUE(waitUntil([&] { return rebuilt() == 1; }, 2000));
    // Gives the event loop time to delete the old window; the QPointer turns null once that has
    // happened.
    QTest::qWait(50);
    EXPECT_TRUE(before.isNull());
    ASSERT_NE(f.w(1), nullptr);

    // In a session the overlays come back up instead, and a frozen session re-freezes.
    QPointer<AreaSelectionWindow> inSession = f.w(1);
    int refreezes = 0;
    auto options = f.frozen({1, 2});
    options.onTransitionRecapture = [&] { ++refreezes; };
    f.controller->startSelection(SelectionMode::screenshot, std::move(options), [](auto) {});
    const auto handled = [&] {
        return f.logger.entries(QStringLiteral("Area selection session handling space or activation change"))
            .size();
    };
    Q_EMIT churn.activeWorkspaceChanged();
    // The notice is handled during the emit itself, while the fresh freeze comes later and has to
    // be waited for.
    EXPECT_EQ(handled(), 1u);
    ASSERT_TRUE(waitUntil([&] { return refreezes == 1; }, 2000));
    // Longer than the half second an idle pool waits, so a rebuild scheduled by mistake would show
    // up in the count.
    QTest::qWait(600);
    EXPECT_EQ(rebuilt(), 1u);
    EXPECT_EQ(refreezes, 1);
    EXPECT_EQ(f.w(1), inSession.data());
    // Ends the session while `refreezes` still exists: it is destroyed before the fixture, and the
    // session's option refers to it.
    f.controller->cancelSelection();
}

// An overlay the pointer leaves for the other display hands the hover there at the pointer's
// place: the loupe and the coordinates show where it is, not the corner of the origin.
TEST(AreaSelectionController, ALeaveForTheOtherDisplayHoversItWhereThePointerIs) {
    ControllerFixture f;
    f.controller->startSelection(SelectionMode::screenshot, f.frozen({1, 2}), [](auto) {});
    f.pointer(P::moved, {500, 400});
    // Set directly, because `pointer` would overwrite the location with the event's own point.
    f.mouse = {1200, 600};
    // The event carries (0, 0), so the right place can only come from the reported mouse location:
    // (1200 - 1000, 600 - 400) is (200, 200) on display 2.
    f.controller->areaSelectionWindowPointerEvent(f.w(1), P::left, QPointF());
    EXPECT_EQ(f.w(2)->overlayView()->currentMousePosition, QPointF(200, 200));
    f.controller->cancelSelection();
}
