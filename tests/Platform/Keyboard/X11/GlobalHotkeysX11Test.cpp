/*
 * Runs global shortcuts against a live X server, with xdotool pressing the keys and a second X
 * connection acting as a rival application. Ordinary combinations are grabbed from the server
 * through XcbGlobalHotkeys, while a function-key binding is heard by the raw key monitor, and
 * KeyboardShortcutManager passes both on to its delegate. The tests share the server's state, so
 * the modifier and layout changes they make are put back. Results arrive through the event loop,
 * which is why most checks wait for them.
 */
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/X11/XInputKeyEventMonitor.h"
#include "Platform/Keyboard/X11/XcbGlobalHotkeys.h"
#include "Platform/Keyboard/X11/XkbKeyboardLayout.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "support/FakeKeyboard.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace ModifierBits;
using K = GlobalShortcutKind;

namespace {

// An ASSERT returns only from this helper, so after a failure the calling test still goes on. The
// 5 seconds keep a hanging tool from blocking the run.
void xdotool(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    ASSERT_TRUE(p.waitForFinished(5000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Lets the X server deliver and the event loop run for a moment.
void settle(int ms = 300) {
    // Meant for cases where nothing should happen and there is no condition to wait for. The event
    // loop keeps running in between, so a wrong event would be seen.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QTest::qWait(20);
}

struct RecordingDelegate : KeyboardShortcutDelegate {
    std::vector<ShortcutAction> actions;
    void shortcutTriggered(ShortcutAction action) override { actions.push_back(action); }
};

// Another X client that grabs a combination on the root window.
struct OtherClient {
    // Grabs belong to a connection, so this one competes with the hotkeys under test even within
    // the same process. Disconnecting gives back all it has grabbed.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool grab(std::uint8_t keycode, std::uint16_t modifiers) {
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto cookie =
            xcb_grab_key_checked(c, 1, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's verdict, so the result is final on return. No error means the
        // grab was granted; free accepts the null pointer of that case.
        xcb_generic_error_t* e = xcb_request_check(c, cookie);
        std::free(e);
        return !e;
    }
    ~OtherClient() { xcb_disconnect(c); }
};

// The manager from make() holds plain pointers to these members, so it must be destroyed before
// the fixture. The tests keep it as a local variable, which ends with the test body.
class HotkeysX11 : public ::testing::Test {
protected:
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath("defaults.json")};
    std::unique_ptr<XcbGlobalHotkeys> hotkeys = XcbGlobalHotkeys::connect();
    XInputKeyEventMonitor monitor;
    std::unique_ptr<KeyboardShortcutManager> make() {
        KeyboardShortcutManager::Dependencies deps;
        deps.defaults = &defaults;
        deps.hotkeys = hotkeys.get();
        deps.keyMonitor = &monitor;
        return std::make_unique<KeyboardShortcutManager>(std::move(deps));
    }
    // Lets go of modifiers that a test may have left pressed, since they would change every key
    // sent by the next one.
    void TearDown() override { xdotool({"keyup", "Super_L", "Shift_L", "Alt_L", "Control_L"}); }
};

} // namespace

TEST_F(HotkeysX11, RegisteredShortcutFiresOncePerPressAlsoWithNumLock) {
    ASSERT_TRUE(hotkeys);
    auto manager = make();
    RecordingDelegate delegate;
    manager->setDelegate(&delegate);
    settle(100);
    // The count is a running total, because the recorded actions are not cleared between steps.
    const auto heard = [&](size_t count) {
        return waitUntil([&] { return delegate.actions.size() >= count; }, 3000);
    };
    xdotool({"key", "super+shift+a"});
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(delegate.actions, std::vector<ShortcutAction>{ShortcutAction::area});

    // Ctrl+Shift+A stays with the other applications: the server hands over the keys in order, so
    // once the recording shortcut after it is heard, it was not.
    xdotool({"key", "ctrl+shift+a"});
    // Num Lock stays on for the recording shortcut. A grab matches the exact modifier state, so
    // that press is heard only if the variant with Num Lock was grabbed too. The second press
    // turns it off again.
    xdotool({"key", "Num_Lock"});
    xdotool({"key", "shift+alt+r"});
    EXPECT_TRUE(heard(2));
    xdotool({"key", "Num_Lock"});
    EXPECT_EQ(delegate.actions,
              (std::vector<ShortcutAction>{ShortcutAction::area, ShortcutAction::recording}));

    // Holding the keys does not repeat the action.
    xdotool({"keydown", "super+shift+a"});
    settle(900); // held as long as the server repeats
    xdotool({"keyup", "super+shift+a"});
    EXPECT_TRUE(heard(3));

    // While a recorder listens the keys are not ours; the shortcut pressed after is heard alone.
    manager->beginTemporaryShortcutSuppression();
    xdotool({"key", "super+shift+a"});
    settle();
    manager->endTemporaryShortcutSuppression();
    xdotool({"key", "shift+alt+r"});
    EXPECT_TRUE(heard(4));
    // Four actions in all: the area shortcut pressed during the suppression would have added a
    // fifth between the last two.
    EXPECT_EQ(delegate.actions,
              (std::vector<ShortcutAction>{ShortcutAction::area, ShortcutAction::recording,
                                           ShortcutAction::area, ShortcutAction::recording}));
}

TEST_F(HotkeysX11, CombinationHeldByAnotherClientIsRefused) {
    ASSERT_TRUE(hotkeys);
    OtherClient other;
    ASSERT_TRUE(other.grab(38 /* a */, XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT));
    // This is asked before the manager exists, so the answer rests on the rival's grab alone.
    EXPECT_TRUE(hotkeys->isHeldByAnotherClient(ShortcutConfig::defaultArea));
    EXPECT_FALSE(hotkeys->isHeldByAnotherClient(ShortcutConfig::defaultRecording));

    // Only a Num Lock variant held elsewhere still refuses the whole combination.
    OtherClient partial;
    // Alt+Shift+R with Num Lock (Mod2) is taken here, while plain Alt+Shift+R is left free.
    ASSERT_TRUE(partial.grab(27 /* r */, XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_2));

    auto manager = make();
    EXPECT_TRUE(manager->registeredSlotIds().empty());
    for (const char* kind : {"area", "recording"}) {
        const auto failures = logger.entries(QStringLiteral("Failed to register shortcut ") + kind);
        ASSERT_EQ(failures.size(), 1u) << kind;
        EXPECT_EQ(failures[0].context->value("status"), "10");
    }
    EXPECT_FALSE(logger.contains("Registered shortcut area: Super Shift A"));
    // The variants grabbed before the refusal were given back.
    EXPECT_TRUE(partial.grab(27, XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT));
}

// Puts -e before each expression, so that one call carries out all of them in order.
void xmodmap(const QStringList& expressions) {
    QStringList args;
    for (const QString& e : expressions)
        args << "-e" << e;
    ASSERT_EQ(QProcess::execute("xmodmap", args), 0);
}

// After Num Lock moves to another modifier, the grabs follow it.
TEST_F(HotkeysX11, AModifierMappingChangeGrabsTheNewLockVariants) {
    ASSERT_TRUE(hotkeys);
    ASSERT_TRUE(hotkeys->registerHotkey(1, ShortcutConfig::defaultArea));
    const std::uint16_t superShift = XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT;
    // Whether another client can take the combination with `lock` now (and gives it back).
    const auto othersMayGrab = [&](std::uint16_t lock) {
        // The temporary client lives until the end of this statement, so its grab is dropped again
        // when it disconnects.
        return OtherClient().grab(38 /* a */, superShift | lock);
    };
    xmodmap({"clear mod2", "add mod3 = Num_Lock"});
    // Both halves are needed: Mod3 must be taken and Mod2 given back. The hotkeys learn of the new
    // mapping through the event loop, so this cannot be checked at once.
    EXPECT_TRUE(
        waitUntil([&] { return !othersMayGrab(XCB_MOD_MASK_3) && othersMayGrab(XCB_MOD_MASK_2); }, 3000));
    {
        // The block closes this connection before Num Lock moves back. Otherwise its Mod2 grab
        // would still be in the way when the hotkeys want that variant again.
        OtherClient other;
        EXPECT_FALSE(other.grab(38 /* a */, superShift | XCB_MOD_MASK_3))
            << "the new Num Lock variant is ours";
        EXPECT_TRUE(other.grab(38, superShift | XCB_MOD_MASK_2)) << "the old one was given back";
    }
    // Tests the move in the other direction and also leaves the server with the mapping that the
    // other tests expect.
    xmodmap({"clear mod3", "add mod2 = Num_Lock"});
    EXPECT_TRUE(
        waitUntil([&] { return !othersMayGrab(XCB_MOD_MASK_2) && othersMayGrab(XCB_MOD_MASK_3); }, 3000));
    OtherClient other;
    EXPECT_FALSE(other.grab(38, superShift | XCB_MOD_MASK_2));
    EXPECT_TRUE(other.grab(38, superShift | XCB_MOD_MASK_3));
}

TEST_F(HotkeysX11, FnStyleBindingIsSeenByTheRawKeyMonitor) {
    ASSERT_TRUE(hotkeys);
    auto manager = make();
    RecordingDelegate delegate;
    manager->setDelegate(&delegate);
    manager->setShortcut(K::ocr, ShortcutConfig{96, function});
    // The monitor runs because of this one binding, and it stops below once the binding is
    // removed.
    ASSERT_TRUE(monitor.isRunning());
    settle(100);
    xdotool({"key", "F5"});
    xdotool({"key", "shift+F5"});
    EXPECT_TRUE(waitUntil([&] { return !delegate.actions.empty(); }, 3000));
    settle(); // Shift+F5 is heard as nothing
    EXPECT_EQ(delegate.actions, std::vector<ShortcutAction>{ShortcutAction::ocr});
    manager->setShortcut(K::ocr, std::nullopt);
    EXPECT_FALSE(monitor.isRunning());
}

TEST(KeyboardLayoutX11, FollowsTheServersLayout) {
    auto layout = XkbKeyboardLayout::fromX11Display();
    ASSERT_TRUE(layout);
    ScopedKeyboardLayout scope(layout.get());
    const auto shows = [](std::uint32_t keyCode, const char* text) {
        return waitUntil([&] { return ShortcutConfig::keyCodeToDisplayString(keyCode) == text; }, 3000);
    };
    // Starts from a known layout, whatever the server had before.
    QProcess::execute("setxkbmap", {"us"});
    EXPECT_TRUE(shows(0, "A"));
    ASSERT_EQ(QProcess::execute("setxkbmap", {"fr"}), 0);
    EXPECT_TRUE(shows(0, "Q"));
    // No wait is needed: the new layout replaces all key names together, so once key 0 reads Q,
    // key 12 has changed as well.
    EXPECT_EQ(ShortcutConfig::keyCodeToDisplayString(12), "A");
    // Puts the US layout back for the tests that follow, and shows that a second change is noticed
    // too.
    QProcess::execute("setxkbmap", {"us"});
    EXPECT_TRUE(shows(0, "A"));
}
