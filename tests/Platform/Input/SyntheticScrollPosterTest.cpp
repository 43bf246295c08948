// Telling our own posted wheel clicks from the user's.
#include "support/FakeSyntheticScrollPoster.h"

#include <gtest/gtest.h>

namespace {

// Claims under a known synthetic device, 12.
class DevicePoster final : public SyntheticScrollPoster {
public:
    bool isAvailable() const override { return true; }
    std::optional<Pointer> pointer() const override { return Pointer{}; }

protected:
    bool postClick(int) override { return true; }
    std::optional<int> syntheticDevice() const override { return 12; }
};

} // namespace

TEST(SyntheticScrollPoster, EachPostedClickIsClaimedOnceWithinItsWindow) {
    DevicePoster p;
    using D = SyntheticScrollPoster::Direction;
    EXPECT_FALSE(p.claim(5, 12, 10.0)); // nothing posted: the user's
    ASSERT_TRUE(p.post(D::towardEnd, 10.0));
    ASSERT_TRUE(p.post(D::towardEnd, 10.1));
    EXPECT_FALSE(p.claim(4, 12, 10.2)); // another button
    EXPECT_FALSE(p.claim(5, 3, 10.2));  // a real wheel
    EXPECT_TRUE(p.claim(5, 12, 10.2));
    EXPECT_TRUE(p.claim(5, 0, 10.3));   // the device is unknown: only the record counts
    EXPECT_FALSE(p.claim(5, 12, 10.3)); // both taken: a third is xdotool's or the user's
    ASSERT_TRUE(p.post(D::towardStart, 20.0));
    EXPECT_FALSE(p.claim(4, 12, 21.5)); // too late to be ours
}

TEST(SyntheticScrollPoster, ARefusedClickIsNotRecorded) {
    FakeSyntheticScrollPoster p;
    p.failFrom = 0;
    EXPECT_FALSE(p.post(SyntheticScrollPoster::Direction::towardEnd, 1.0));
    EXPECT_FALSE(p.claim(5, 0, 1.0));
    EXPECT_TRUE(p.clicks.empty());
}

TEST(SyntheticScrollPoster, ACheckedClickGoesOnlyWhereTheCheckAcceptsThePointer) {
    FakeSyntheticScrollPoster p;
    p.current = SyntheticScrollPoster::Pointer{QPoint(5, 5), 7};
    using Outcome = SyntheticScrollPoster::Outcome;
    const auto overWindow = [](quint32 w) {
        return [w](const SyntheticScrollPoster::Pointer& at) { return at.topLevel == w; };
    };
    EXPECT_EQ(p.post(SyntheticScrollPoster::Direction::towardEnd, 1.0, overWindow(8)),
              Outcome::pointerRefused);
    EXPECT_TRUE(p.clicks.empty());
    EXPECT_EQ(p.post(SyntheticScrollPoster::Direction::towardEnd, 1.0, overWindow(7)), Outcome::posted);
    EXPECT_TRUE(p.claim(5, 0, 1.0));
    p.current.reset(); // no pointer: nowhere to click
    EXPECT_EQ(p.post(SyntheticScrollPoster::Direction::towardEnd, 1.0, overWindow(7)),
              Outcome::pointerRefused);
    p.current = SyntheticScrollPoster::Pointer{QPoint(5, 5), 7};
    p.failFrom = 1;
    EXPECT_EQ(p.post(SyntheticScrollPoster::Direction::towardEnd, 1.0, overWindow(7)), Outcome::failed);
    EXPECT_FALSE(p.claim(5, 0, 1.0));
}
