/*
 * Checks how pointer and trackpad movement is turned into a swipe, a file drag or nothing, and
 * where the context menu is placed. The policies and helpers are called as plain functions with
 * values around their limits. The drag monitor is fed made-up positions and times through press,
 * drag, release and scroll, and its callbacks record what it reports. One pause at the end of a
 * trackpad swipe is measured in real time.
 */
#include "Features/QuickAccess/Components/QuickAccessContextMenuPresenter.h"
#include "Features/QuickAccess/Components/QuickAccessDragMonitorView.h"
#include "Features/QuickAccess/Models/QuickAccessCardDragPolicy.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>

using Intent = QuickAccessCardDragIntent;
using Axis = QuickAccessDragScrollAxis;

TEST(QuickAccessCardDragPolicy, DecidesPastThirtyPointsTowardOrAwayFromTheEdge) {
    // The sign gives the side of the edge. Movement times sign above 30 is a swipe, below -30 a
    // drag: for left, -30.5 × -1 = 30.5 swipes. Exactly 30 leaves it open.
    const QuickAccessCardDragPolicy right{1}, left{-1};
    EXPECT_EQ(right.intent(30), Intent::undetermined);
    EXPECT_EQ(right.intent(-30), Intent::undetermined);
    EXPECT_EQ(right.intent(30.5), Intent::swipeToDismiss);
    EXPECT_EQ(right.intent(-30.5), Intent::dragToApp);
    EXPECT_EQ(left.intent(30.5), Intent::dragToApp);
    EXPECT_EQ(left.intent(-30.5), Intent::swipeToDismiss);
}

TEST(QuickAccessCardDragPolicy, DragOnlyCardsTellScrollsFromDrags) {
    struct Case {
        double h, v;
        std::optional<Axis> axis;
        bool scroll, drag;
    };
    // With a scroll axis, movement mainly along it scrolls, as 1,7 does, while the diagonal 5,5
    // drags. 3,4 is only 5 points long and starts neither, but 6,0 is enough. Without an axis
    // nothing can scroll, so a vertical move drags too. NaN starts nothing.
    const std::vector<Case> cases{
        {1, 7, Axis::vertical, true, false},    {5, 5, Axis::vertical, false, true},
        {3, 4, Axis::vertical, false, false},   {6, 0, std::nullopt, false, true},
        {0, -6, std::nullopt, false, true},     {7, 1, Axis::horizontal, true, false},
        {NAN, 9, Axis::vertical, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuickAccessCardDragPolicy::isPrimaryScrollGesture(c.h, c.v, c.axis), c.scroll)
            << c.h << "," << c.v;
        EXPECT_EQ(QuickAccessCardDragPolicy::shouldBeginDirectDrag(c.h, c.v, c.axis), c.drag)
            << c.h << "," << c.v;
    }
}

TEST(QuickAccessTrackpadSwipeHelpers, CountsPreciseMostlyHorizontalDeltas) {
    using namespace QuickAccessTrackpadSwipeHelpers;
    // Too small to count, even with no vertical part at all.
    EXPECT_FALSE(horizontalDelta(0.4, 0, true, 1));
    EXPECT_FALSE(horizontalDelta(1, 0.75, true, 1)); // 0.75 × 1.35 ≥ 1
    // 0.7 × 1.35 = 0.945 stays under 1, so the movement is horizontal enough and is returned times
    // the sensitivity.
    EXPECT_EQ(horizontalDelta(1, 0.7, true, 1), 1.0);
    EXPECT_FALSE(horizontalDelta(10, 0, false, 1)); // a mouse wheel
    EXPECT_EQ(horizontalDelta(10, 0, true, 2), 20.0);
    EXPECT_TRUE(shouldDismiss(81, 0));
    EXPECT_TRUE(shouldDismiss(0, -301));
    EXPECT_FALSE(shouldDismiss(80, 300));
}

namespace {
struct MonitorHarness {
    // Declared first because monitor is built on its address; monitor is then destroyed before it.
    QWidget view;
    QuickAccessDragMonitorView monitor{&view};
    QList<double> changes;
    QList<std::pair<double, double>> ends;
    int drags = 0;
    MonitorHarness() {
        view.resize(180, 112);
        monitor.onSwipeChanged = [this](double x) { changes << x; };
        monitor.onSwipeEnded = [this](double t, double v) { ends << std::pair{t, v}; };
        monitor.runDrag = [this](QMimeData* data, const QImage&, QPoint) {
            delete data;
            ++drags;
            return false;
        };
    }
};
} // namespace

TEST(QuickAccessDragMonitorView, MouseSwipeReportsFromTheDecidingEvent) {
    MonitorHarness h;
    h.monitor.press({50, 50}, 0, {});
    // Exactly 30 to the right is still undecided, so nothing is reported. One point more decides
    // it, and the report then gives the whole 31 from the press and not just the last step.
    h.monitor.drag({80, 50}, 0.1);
    EXPECT_TRUE(h.changes.isEmpty());
    h.monitor.drag({81, 52}, 0.2);
    EXPECT_EQ(h.changes, QList<double>{31});
    h.monitor.drag({140, 40}, 0.3);
    h.monitor.release({140, 40});
    ASSERT_EQ(h.ends.size(), 1);
    EXPECT_DOUBLE_EQ(h.ends[0].first, 90);
    // The speed comes from the last two drag events: from 81 to 140 in 0.1 s is 59 / 0.1 = 590.
    // The average since the press would be only 300.
    EXPECT_NEAR(h.ends[0].second, 590, 1e-6);
    // A purely vertical drag is nothing; Control-click never tracks.
    h.monitor.press({50, 10}, 1, {});
    h.monitor.drag({50, 100}, 1.1);
    h.monitor.release({50, 100});
    // The press is ignored, so the drag after it has no start to measure from and reports nothing,
    // although 100 points would otherwise be a swipe.
    h.monitor.press({50, 50}, 2, Qt::ControlModifier);
    h.monitor.drag({150, 50}, 2.1);
    EXPECT_EQ(h.ends.size(), 1);
    EXPECT_EQ(h.drags, 0);
}

TEST(QuickAccessDragMonitorView, FileDragStartsAwayFromTheEdgeOnlyForAnExistingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png");
    QImage(10, 10, QImage::Format_ARGB32).save(path);
    MonitorHarness h;
    QStringList urls;
    h.monitor.runDrag = [&](QMimeData* data, const QImage& preview, QPoint hotSpot) {
        urls << data->urls().first().toString();
        EXPECT_EQ(preview.size(), QSize(120, 75));
        // The hot spot is the middle of the preview: 120 / 2 = 60, and 75 / 2 = 37.5 cut to 37.
        EXPECT_EQ(hotSpot, QPoint(60, 37));
        delete data;
        return true;
    };
    bool ended = false;
    h.monitor.onDragEnded = [&](bool ok) { ended = ok; };
    h.monitor.fileURL = QUrl::fromLocalFile(path);
    h.monitor.press({100, 50}, 0, {});
    // 40 to the left is away from the right-hand edge and past 30, so it is a file drag and sends
    // no swipe change.
    h.monitor.drag({60, 50}, 0.1);
    EXPECT_EQ(urls, QStringList{QUrl::fromLocalFile(path).toString()});
    EXPECT_TRUE(ended);
    EXPECT_TRUE(h.changes.isEmpty());

    // Drag and drop off: the gesture stays a drag for good, even back toward the edge.
    h.monitor.dragDropEnabled = false;
    h.monitor.press({100, 50}, 1, {});
    h.monitor.drag({60, 50}, 1.1);
    // Now 60 toward the edge, which would be a swipe had the gesture not been decided already by
    // the event before.
    h.monitor.drag({160, 50}, 1.2);
    EXPECT_TRUE(h.changes.isEmpty());
    EXPECT_EQ(urls.size(), 1);
}

TEST(QuickAccessDragMonitorView, TwoFingerSwipesAccumulateAndEndByPhaseOrPause) {
    MonitorHarness h;
    h.monitor.swipeMode = QuickAccessTrackpadSwipeMode::natural;
    // Sign and sensitivity are applied to each delta as it arrives. Changing the mode below
    // therefore leaves these -10 in the running sum.
    h.monitor.scroll({50, 50}, {10, 0}, true, {}, 0);
    EXPECT_EQ(h.changes, QList<double>{-10}); // natural mode follows the fingers
    h.monitor.swipeMode = QuickAccessTrackpadSwipeMode::inverted;
    h.monitor.swipeSensitivity = 2;
    for (int i = 1; i <= 5; ++i)
        h.monitor.scroll({50, 50}, {10.25, 0}, true, {}, i * 0.1);
    // The last argument ends the gesture. Each step added 20.5 in 0.1 s, a speed of 205 and so
    // under 300, which leaves the distance alone to decide.
    h.monitor.scroll({50, 50}, {0, 0}, true, {}, 0.6, false, true);
    ASSERT_EQ(h.ends.size(), 1);
    EXPECT_DOUBLE_EQ(h.ends[0].first, 92.5); // -10 + 5 × 20.5, slow but past 80

    // Shift returns the card to rest; so does a pause below the thresholds.
    h.monitor.scroll({50, 50}, {30, 0}, true, {}, 1);
    // Holding Shift gives the gesture up: it ends with zero distance and speed, although 60 had
    // been collected.
    h.monitor.scroll({50, 50}, {30, 0}, true, Qt::ShiftModifier, 1.1);
    EXPECT_EQ(h.ends.last(), (std::pair{0.0, 0.0}));
    h.monitor.swipeSensitivity = 1;
    h.monitor.scroll({50, 50}, {5, 0}, true, {}, 2);
    // The times passed in are half a second apart, yet the swipe goes on: only real time without a
    // scroll event ends it. The sum is 10, far below 80, so it is reported as zero.
    h.monitor.scroll({50, 50}, {5, 0}, true, {}, 2.5);
    EXPECT_TRUE(h.monitor.isTrackpadSwipeTracking());
    QTest::qWait(QuickAccessDragMonitorView::trackpadIdleEndMs + 80);
    EXPECT_FALSE(h.monitor.isTrackpadSwipeTracking());
    EXPECT_EQ(h.ends.size(), 3);
    EXPECT_EQ(h.ends.last(), (std::pair{0.0, 0.0}));
}

TEST(QuickAccessContextMenuPresenter, PointerRestsOnTheSecondToLastItem) {
    using P = QuickAccessContextMenuPresenter;
    // Copy, Save, Annotate, separator, Close, Delete: the pointer lands on Close.
    const QList<bool> menu{false, false, false, true, false, false};
    EXPECT_EQ(P::menuItemIndexNearCursor(menu), 4);
    // 6 above the first item, three items of 22, a separator of 9 and half of the target item: 6 +
    // 66 + 9 + 11 = 92, the offset used for the positions below.
    EXPECT_DOUBLE_EQ(P::verticalOffsetToItemCenter(4, menu), 6 + 3 * 22 + 9 + 11);
    EXPECT_EQ(P::menuItemIndexNearCursor({false}), 0);
    // The second entry from the end is a separator here, so the choice moves on to the item after
    // it. A menu of separators alone falls back to 0.
    EXPECT_EQ(P::menuItemIndexNearCursor({false, true, false}), 2);
    EXPECT_EQ(P::menuItemIndexNearCursor({true, true}), 0);

    const QRectF screen(0, 0, 1440, 900);
    const QSizeF size(220, 150);
    // In the open: 28 to the left of the pointer, the item's centre level with it.
    EXPECT_EQ(P::menuTopLeft({500, 400}, 92, size, screen), QPointF(472, 308));
    // Near the bottom and right edges it is pushed up and left, 8 points inside.
    EXPECT_EQ(P::menuTopLeft({1430, 890}, 11, size, screen), QPointF(1440 - 220 - 8, 900 - 150 - 8));
    // Near the top the top edge wins.
    EXPECT_EQ(P::menuTopLeft({500, 20}, 92, size, screen), QPointF(472, 8));
    // Without a screen there are no edges to keep to, so the plain result 20 - 92 = -72 stands.
    EXPECT_EQ(P::menuTopLeft({500, 20}, 92, size, std::nullopt), QPointF(472, -72));
}
