#include "Platform/Input/X11/XInputDesktopInputObserver.h"
#include "Platform/Input/X11/XTestScrollPoster.h"
#include "support/WaitUntil.h"
#include "support/XdotoolGestures.h"

#include <QTest>
#include <gtest/gtest.h>

// A posted click arrives as a wheel press of the XTEST pointer and is claimed as ours; xdotool's,
// from the same device, is not.
TEST(XTestScrollPosterX11, PostedClicksReachTheDesktopAndOnlyThoseAreClaimed) {
    XTestScrollPoster poster;
    ASSERT_TRUE(poster.isAvailable());
    xdotool({"mousemove", "--sync", "321", "123"});
    const auto pointer = poster.pointer();
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->root, QPoint(321, 123));

    XInputDesktopInputObserver observer;
    std::vector<bool> claimed;
    const auto subscription = observer.subscribe({.onButton = [&](const DesktopButtonEvent& e) {
        if (e.pressed && e.button == 5)
            claimed.push_back(poster.claim(e.button, e.sourceDevice, 0.1));
    }});
    ASSERT_NE(subscription, 0);
    ASSERT_TRUE(poster.post(SyntheticScrollPoster::Direction::towardEnd, 0.0));
    ASSERT_TRUE(waitUntil([&] { return claimed.size() == 1; }));
    xdotool({"click", "5"});
    ASSERT_TRUE(waitUntil([&] { return claimed.size() == 2; }));
    EXPECT_EQ(claimed, (std::vector<bool>{true, false}));
    // A checked click goes only where the check accepts the pointer of that moment.
    using Outcome = SyntheticScrollPoster::Outcome;
    const auto at = [](QPoint p) {
        return [p](const SyntheticScrollPoster::Pointer& now) { return now.root == p; };
    };
    EXPECT_EQ(poster.post(SyntheticScrollPoster::Direction::towardEnd, 0.0, at(QPoint(1, 1))),
              Outcome::pointerRefused);
    EXPECT_EQ(poster.post(SyntheticScrollPoster::Direction::towardEnd, 0.0, at(QPoint(321, 123))),
              Outcome::posted);
    ASSERT_TRUE(waitUntil([&] { return claimed.size() == 3; }));
    EXPECT_TRUE(claimed.back()); // the refused one never reached the desktop
    observer.unsubscribe(subscription);
}
