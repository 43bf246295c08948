#include "Features/History/Managers/HistoryFloatingPanelController.h"

#include "support/WaitUntil.h"
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Animations that end only when the test says so, in the order they began.
class FakeAnimator : public HistoryPanelAnimator {
public:
    struct Run {
        std::optional<QRect> frame;
        double opacity;
        int durationMs;
        std::function<void()> done;
    };
    std::vector<Run> runs;
    void animate(QWidget*, std::optional<QRect> frame, double opacity, int durationMs, const QEasingCurve&,
                 std::function<void()> done) override {
        runs.push_back({frame, opacity, durationMs, std::move(done)});
    }
    void finish() {
        ASSERT_FALSE(runs.empty());
        Run run = std::move(runs.front());
        runs.erase(runs.begin());
        run.done();
    }
};

struct ControllerFixture {
    FakeAnimator animator;
    bool reduceMotion = false;
    QWidget content;
    std::unique_ptr<HistoryFloatingPanelController> controller;

    ControllerFixture() {
        HistoryFloatingPanelController::Dependencies deps;
        deps.animator = &animator;
        deps.reduceMotion = [this] { return reduceMotion; };
        deps.activeVisibleFrame = [] { return QRect(0, 0, 1440, 875); };
        deps.primaryInRoot = [] { return QRect(0, 0, 1440, 900); };
        controller = std::make_unique<HistoryFloatingPanelController>(deps);
    }
    void show(double width) {
        controller->show(&content, QSizeF(width, 300), HistoryPanelPosition::topCenter, 30);
    }
    using S = HistoryFloatingPanelController::VisibilityState;
};

} // namespace

TEST(HistoryPanelPosition, OriginsInTheBottomLeftSpace) {
    const QRectF visible(0, 0, 1440, 875);
    EXPECT_EQ(calculateOrigin(HistoryPanelPosition::topCenter, {600, 300}, visible, 20), QPointF(420, 555));
    EXPECT_EQ(calculateOrigin(HistoryPanelPosition::bottomCenter, {600, 300}, visible, 20), QPointF(420, 20));
    EXPECT_EQ(calculateOrigin(HistoryPanelPosition::center, {600, 300}, visible, 20), QPointF(420, 287.5));
    // A secondary screen: its own frame, never the main one's.
    EXPECT_EQ(
        calculateOrigin(HistoryPanelPosition::topCenter, {600, 300}, QRectF(1440, 0, 1440, 875), 20).x(),
        1860);
    // The same example in root coordinates (y down): 875 - 555 - 300 = 20 below the top of the work area.
    EXPECT_EQ(HistoryFloatingPanelController::frameFor({600, 300}, HistoryPanelPosition::topCenter,
                                                       QRect(0, 25, 1440, 875), QRect(0, 0, 1440, 900)),
              QRect(420, 45, 600, 300));
}

TEST(HistoryFloatingPanelController, ShowAndHideRunThroughTheFourStates) {
    ControllerFixture f;
    using S = ControllerFixture::S;
    f.controller->hide(); // hidden: nothing
    EXPECT_EQ(f.controller->state(), S::hidden);
    f.show(600);
    EXPECT_EQ(f.controller->state(), S::showing);
    EXPECT_TRUE(f.controller->isPresenting());
    ASSERT_EQ(f.animator.runs.size(), 1u);
    // 20 below the top of the work area, sliding down 18 into place.
    EXPECT_EQ(f.animator.runs[0].frame, QRect(420, 20, 600, 300));
    EXPECT_EQ(f.controller->panel()->geometry(), QRect(420, 2, 600, 300));
    f.animator.finish();
    EXPECT_EQ(f.controller->state(), S::visible);
    EXPECT_EQ(f.controller->panel()->content(), &f.content);
    f.controller->hide();
    EXPECT_EQ(f.controller->state(), S::hiding);
    EXPECT_FALSE(f.controller->isPresenting());
    EXPECT_TRUE(f.controller->isVisible());
    f.controller->hide(); // a second hide while hiding: nothing
    EXPECT_EQ(f.animator.runs.size(), 1u);
    f.animator.finish();
    EXPECT_EQ(f.controller->state(), S::hidden);
    EXPECT_EQ(f.content.parent(), nullptr) << "the content outlives the window";
}

TEST(HistoryFloatingPanelController, RequestsDuringAnimationsWaitTheirTurn) {
    using S = ControllerFixture::S;
    {
        // Two more shows while sliding in: only the last is applied, as a move and resize.
        ControllerFixture f;
        f.show(600);
        f.show(700);
        f.show(800);
        f.animator.finish();
        EXPECT_EQ(f.controller->state(), S::visible);
        ASSERT_EQ(f.animator.runs.size(), 1u);
        EXPECT_EQ(f.animator.runs[0].frame->width(), 800);
    }
    {
        // Hide then show while sliding in: the show clears the pending hide.
        ControllerFixture f;
        f.show(600);
        f.controller->hide();
        f.show(700);
        f.animator.finish();
        EXPECT_EQ(f.controller->state(), S::visible);
        EXPECT_EQ(f.animator.runs.at(0).frame->width(), 700);
    }
    {
        // A hide while sliding in waits for the slide, then slides out.
        ControllerFixture f;
        f.show(600);
        f.controller->hide();
        f.animator.finish();
        EXPECT_EQ(f.controller->state(), S::hiding);
        f.animator.finish();
        EXPECT_EQ(f.controller->state(), S::hidden);
    }
    {
        // A show while sliding out: the old window goes, then a new one slides in.
        ControllerFixture f;
        f.show(600);
        f.animator.finish();
        f.controller->hide();
        HistoryFloatingPanel* old = f.controller->panel();
        f.show(650);
        EXPECT_EQ(f.controller->state(), S::hiding);
        f.animator.finish();
        EXPECT_EQ(f.controller->state(), S::showing);
        EXPECT_NE(f.controller->panel(), nullptr);
        EXPECT_EQ(f.controller->panel()->width(), 650);
        (void)old;
    }
    {
        // Show then hide while sliding out: it ends hidden, the show dropped.
        ControllerFixture f;
        f.show(600);
        f.animator.finish();
        f.controller->hide();
        f.show(650);
        f.controller->hide();
        f.animator.finish();
        EXPECT_EQ(f.controller->state(), S::hidden);
        EXPECT_TRUE(f.animator.runs.empty());
    }
}

TEST(HistoryFloatingPanelController, ReducedMotionFadesWithoutSliding) {
    ControllerFixture f;
    f.reduceMotion = true;
    f.show(600);
    ASSERT_EQ(f.animator.runs.size(), 1u);
    EXPECT_EQ(f.animator.runs[0].frame, std::nullopt);
    EXPECT_EQ(f.animator.runs[0].durationMs, 180);
    EXPECT_EQ(f.controller->panel()->geometry(), QRect(420, 20, 600, 300));
    f.animator.finish();
    f.controller->hide();
    EXPECT_EQ(f.animator.runs[0].durationMs, 140);
    EXPECT_EQ(f.animator.runs[0].frame, std::nullopt);
}

TEST(HistoryFloatingPanelController, LosingTheKeyboardReachesTheOwnerOnlyWhilePresenting) {
    ControllerFixture f;
    int resigned = 0;
    f.controller->onPanelDidResignKey = [&] { ++resigned; };
    f.show(600);
    f.animator.finish();
    HistoryFloatingPanel* panel = f.controller->panel();
    panel->onDidResignKey();
    EXPECT_EQ(resigned, 1);

    // A deactivation the panel has undone by the next turn (the focus passing through another of our
    // windows as it appears) is none; one that stands is.
    panel->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return panel->isActiveWindow(); }));
    QEvent passing(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(panel, &passing);
    QCoreApplication::processEvents();
    EXPECT_EQ(resigned, 1);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return other.isActiveWindow(); }));
    EXPECT_TRUE(waitUntil([&] { return resigned == 2; }));

    f.controller->hide();
    panel->onDidResignKey(); // sliding out
    EXPECT_EQ(resigned, 2);
}
