// The animated value stepped by hand through its clock: where it is mid-way, that a change
// mid-way starts from there, that the spring comes to rest on its target, and that nothing runs
// once it is still.
#include "Shared/Models/AnimatedAmount.h"

#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace {

// Holds the clock still at `ms` of the running change.
void stepTo(AnimatedAmount& amount, int ms) {
    auto* clock = amount.findChild<QVariantAnimation*>();
    ASSERT_TRUE(clock);
    if (clock->state() == QAbstractAnimation::Running)
        clock->pause();
    clock->setCurrentTime(ms);
}

} // namespace

TEST(AnimatedAmount, EasesOutAndRetargetsFromWhereItIs) {
    AnimatedAmount hover(AnimatedAmount::easeOut(0.16));
    int changes = 0;
    QObject::connect(&hover, &AnimatedAmount::changed, [&] { ++changes; });

    hover.setTarget(1, false);
    EXPECT_EQ(hover.value(), 1) << "unanimated: at once";
    EXPECT_FALSE(hover.isAnimating());
    EXPECT_EQ(changes, 1);
    hover.setTarget(1, true);
    EXPECT_FALSE(hover.isAnimating()) << "already there";

    hover.setTarget(0, true);
    EXPECT_TRUE(hover.isAnimating());
    stepTo(hover, 80);
    EXPECT_NEAR(hover.value(), 1 - 0.875, 1e-3) << "ease-out: most of the way at half time";
    hover.setTarget(1, true);
    stepTo(hover, 0);
    EXPECT_NEAR(hover.value(), 0.125, 1e-3) << "the turn starts where the value was";
    stepTo(hover, 160);
    EXPECT_EQ(hover.value(), 1);
    EXPECT_FALSE(hover.isAnimating()) << "the clock stops at the end";
}

TEST(AnimatedAmount, SpringSettlesOnItsTarget) {
    AnimatedAmount pill(AnimatedAmount::spring(0.24, 0.9));
    EXPECT_GT(pill.seconds(), 0.24);
    EXPECT_LT(pill.seconds(), 1.0);
    pill.setTarget(1, true);
    stepTo(pill, 60);
    const double early = pill.value();
    EXPECT_GT(early, 0.2);
    EXPECT_LT(early, 1);
    stepTo(pill, int(pill.seconds() * 1000) + 1);
    EXPECT_EQ(pill.value(), 1);
    EXPECT_FALSE(pill.isAnimating());

    // A change that lands at once stops a running one there.
    pill.setTarget(0, true);
    stepTo(pill, 30);
    pill.setTarget(1, false);
    EXPECT_EQ(pill.value(), 1);
    EXPECT_FALSE(pill.isAnimating());
}
