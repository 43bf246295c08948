/*
 * Checks the real observer against a running X server, with xdotool and XTEST playing the user.
 * Handlers collect buttons, motion, keys and modifier changes while the test waits for them to
 * arrive, and after unsubscribing a further click must go unheard.
 */
#include "Platform/Input/X11/XInputDesktopInputObserver.h"
#include "support/WaitUntil.h"
#include "support/XTestPointer.h"
#include "support/XdotoolGestures.h"

#include <QTest>
#include <gtest/gtest.h>

// xdotool's clicks and keys go through XTEST, whose devices send raw events like real ones.
TEST(DesktopInputObserverX11, HearsButtonsWheelKeysAndModifiersOfTheDesktop) {
    XInputDesktopInputObserver observer;
    std::vector<DesktopButtonEvent> buttons;
    std::vector<KeyEvent> keys;
    std::vector<std::uint64_t> modifiers;
    std::vector<QPointF> motions;
    const auto subscription = observer.subscribe({
        .onButton = [&](const DesktopButtonEvent& e) { buttons.push_back(e); },
        .onMotion = [&](const QPointF& at) { motions.push_back(at); },
        .onKeyDown = [&](const KeyEvent& k) { keys.push_back(k); },
        .onModifiersChanged = [&](std::uint64_t flags) { modifiers.push_back(flags); },
    });
    ASSERT_NE(subscription, 0);
    ASSERT_TRUE(observer.isObserving());

    // The pointer moves first, so that the clicks after it have a known place to report.
    xtestMovePointer(123, 77);
    xdotool({"click", "1"});
    xdotool({"click", "5"});
    xdotool({"key", "ctrl+shift+k"});
    // Two clicks give four button events, a press and a release each. Waiting for the modifiers to
    // return to 0 makes sure the whole chord has been heard, its releases included.
    ASSERT_TRUE(waitUntil([&] { return buttons.size() >= 4 && !modifiers.empty() && modifiers.back() == 0; }))
        << buttons.size() << " buttons, " << keys.size() << " keys, " << modifiers.size()
        << " modifier changes";

    ASSERT_EQ(buttons.size(), 4u);
    ASSERT_FALSE(motions.empty());
    EXPECT_EQ(motions.back(), QPointF(123, 77));
    EXPECT_EQ(buttons[0].button, 1);
    EXPECT_TRUE(buttons[0].pressed);
    EXPECT_FALSE(buttons[1].pressed);
    EXPECT_EQ(buttons[1].rootLocation, QPointF(123, 77));
    EXPECT_EQ(buttons[2].button, 5);

    // K is searched for by its stored code, since the presses of Ctrl and Shift can come before it
    // in the list.
    const auto k = std::find_if(keys.begin(), keys.end(), [](const KeyEvent& e) { return e.keyCode == 40; });
    ASSERT_NE(k, keys.end());
    EXPECT_EQ(k->modifierFlags & EventFlags::shortcutRelevant, EventFlags::shift | EventFlags::control);
    EXPECT_FALSE(k->isRepeat);
    EXPECT_NE(std::find(modifiers.begin(), modifiers.end(), EventFlags::shift | EventFlags::control),
              modifiers.end());

    observer.unsubscribe(subscription);
    EXPECT_FALSE(observer.isObserving());
    // Closed: nothing more is heard.
    xdotool({"click", "1"});
    // Silence has no condition to wait for, so a fixed time is given for a stray event to show up.
    QTest::qWait(200);
    EXPECT_EQ(buttons.size(), 4u);
}
