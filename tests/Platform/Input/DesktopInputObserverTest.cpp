/*
 * Drives a desktop input observer through a fake connection and checks what its subscribers hear.
 * Tests subscribe sets of handlers, deliver keys, modifier states, clicks or motion by hand, and
 * compare what the handlers recorded. The first subscription opens the connection and the last one
 * to leave closes it, and the held keys and modifier state last only as long as it is open.
 */
#include "support/FakeDesktopInputObserver.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Evdev numbers A as 30, so it is 38 here. These are not the codes stored in shortcuts: K arrives
// as 45 and is heard as 40.
constexpr std::uint32_t xA = 38, xK = 45, xShiftL = 50; // evdev keycodes + 8
constexpr std::uint16_t xShift = 0x1, xControl = 0x4, xNumLock = 0x10;

struct Heard {
    std::vector<DesktopButtonEvent> buttons;
    std::vector<QPointF> motions;
    std::vector<KeyEvent> keys;
    std::vector<std::uint64_t> modifiers;

    // The handlers capture this object by address, so it must stay in place while events are
    // delivered. Their order must match the members of DesktopInputHandlers: button, motion, key,
    // modifiers.
    DesktopInputHandlers handlers() {
        return {[this](const DesktopButtonEvent& e) { buttons.push_back(e); },
                [this](const QPointF& p) { motions.push_back(p); },
                [this](const KeyEvent& k) { keys.push_back(k); },
                [this](std::uint64_t flags) { modifiers.push_back(flags); }};
    }
};

} // namespace

TEST(DesktopInputObserver, ConnectionIsOpenOnlyWhileSomeoneListens) {
    FakeDesktopInputObserver observer;
    Heard a, b;
    EXPECT_FALSE(observer.isObserving());
    const auto first = observer.subscribe(a.handlers());
    const auto second = observer.subscribe(b.handlers());
    EXPECT_NE(first, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(observer.opens, 1);

    observer.unsubscribe(first);
    observer.unsubscribe(first); // twice is harmless
    // A refused subscribe returns 0, so giving 0 back must leave the open connection alone.
    observer.unsubscribe(0);
    EXPECT_TRUE(observer.isObserving());
    EXPECT_EQ(observer.closes, 0);
    observer.unsubscribe(second);
    EXPECT_FALSE(observer.isObserving());
    EXPECT_EQ(observer.closes, 1);

    // Held keys and modifiers are forgotten with the connection.
    const auto third = observer.subscribe(a.handlers());
    observer.deliverModifierState(xShift);
    observer.deliverKey(xA, true);
    observer.unsubscribe(third);
    observer.subscribe(a.handlers());
    EXPECT_EQ(observer.modifierFlags(), 0u);
    observer.deliverKey(xA, true);
    // One press from each connection. The first was not released before its connection closed, so
    // a leftover held key would mark the second as a repeat.
    ASSERT_EQ(a.keys.size(), 2u);
    EXPECT_FALSE(a.keys.back().isRepeat);
}

TEST(DesktopInputObserver, RefusedConnectionGivesNoSubscription) {
    FakeDesktopInputObserver observer;
    observer.available = false;
    Heard a;
    EXPECT_EQ(observer.subscribe(a.handlers()), 0);
    EXPECT_FALSE(observer.isObserving());
}

TEST(DesktopInputObserver, KeysCarryTheModifierStateAndTellRepeatsByHeldKeys) {
    FakeDesktopInputObserver observer;
    Heard heard;
    observer.subscribe(heard.handlers());

    observer.deliverKey(xShiftL, true);
    observer.deliverModifierState(xShift);
    observer.deliverModifierState(xShift | xControl);
    observer.deliverModifierState(xShift | xControl | xNumLock); // locks change nothing heard
    observer.deliverKey(xK, true);
    observer.deliverKey(xK, true); // held: the server's auto-repeat
    observer.deliverKey(xK, false);
    observer.deliverKey(xK, true);       // pressed again
    observer.deliverKey(xA, true, true); // flagged by the server
    observer.deliverModifierState(0);

    // Shift, K three times and A make five; the release of K is not reported.
    ASSERT_EQ(heard.keys.size(), 5u);
    EXPECT_EQ(heard.keys[0].type, KeyEvent::Type::flagsChanged); // the Shift key itself
    const std::uint64_t chord = EventFlags::shift | EventFlags::control;
    EXPECT_EQ(heard.keys[1].keyCode, 40u); // the stored code of K
    EXPECT_EQ(heard.keys[1].type, KeyEvent::Type::keyDown);
    EXPECT_EQ(heard.keys[1].modifierFlags & EventFlags::shortcutRelevant, chord);
    const std::vector<bool> repeats{heard.keys[1].isRepeat, heard.keys[2].isRepeat, heard.keys[3].isRepeat,
                                    heard.keys[4].isRepeat};
    // K is new, then still held, then new again after its release. A was not held, but the
    // server's flag alone makes it a repeat.
    EXPECT_EQ(repeats, (std::vector<bool>{false, true, false, true}));
    // Four states came after Shift, yet three changes are heard, since adding Num Lock leaves the
    // flags as they were.
    EXPECT_EQ(heard.modifiers, (std::vector<std::uint64_t>{EventFlags::shift, chord, 0}));
    EXPECT_EQ(observer.modifierFlags(), 0u);
}

TEST(DesktopInputObserver, EveryClientHearsWhatItAskedForAndMayLeaveMidEvent) {
    FakeDesktopInputObserver observer;
    Heard all;
    std::vector<int> clickOnly;
    // Declared before subscribing because the handler reads it by reference, and it gets its value
    // only when subscribe returns.
    DesktopInputObserver::Subscription quitter = 0;
    observer.subscribe(all.handlers());
    // The first client to hear a press leaves; the next ones still hear it.
    quitter = observer.subscribe({.onButton = [&](const DesktopButtonEvent& e) {
        clickOnly.push_back(e.button);
        observer.unsubscribe(quitter);
    }});
    Heard late;
    observer.subscribe(late.handlers());

    observer.click({10, 20}, 4); // a wheel step is a button too
    observer.deliverMotion({11, 21});

    // One entry: the release of the same click no longer reaches the client that left.
    EXPECT_EQ(clickOnly, std::vector<int>{4});
    for (const Heard* h : {&all, &late}) {
        ASSERT_EQ(h->buttons.size(), 2u);
        EXPECT_EQ(h->buttons[0].button, 4);
        EXPECT_TRUE(h->buttons[0].pressed);
        EXPECT_FALSE(h->buttons[1].pressed);
        EXPECT_EQ(h->buttons[1].rootLocation, QPointF(10, 20));
        EXPECT_EQ(h->motions, std::vector<QPointF>{QPointF(11, 21)});
    }
    EXPECT_TRUE(observer.isObserving());
}
