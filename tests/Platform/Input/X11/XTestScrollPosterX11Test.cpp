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
    observer.unsubscribe(subscription);
}
