// The upload-history panel's life: toggles, a fresh view per opening, moves on a stored position
// change, and which Escape presses in other applications close it.
#include "Features/Preferences/CloudUploadHistory/CloudUploadHistoryWindowController.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/ModifierDomain.h"
#include "support/FakeKeyboard.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// The controller gets pointers to the members and lambdas that read them at each call, so a test
// can change area or ownsKeyboard while the panel is open. The controller is a local of the test
// and is therefore gone before the fixture.
class CloudUploadHistoryWindowControllerTest : public ::testing::Test {
protected:
    // Has to stay above defaults, whose file lies in this directory: members are built in the
    // order they are declared.
    TempHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    FakeKeyEventMonitor escapes;
    int views = 0;
    bool ownsKeyboard = false;
    QRect area{0, 0, 1280, 1080};

    std::unique_ptr<CloudUploadHistoryWindowController> make() {
        CloudUploadHistoryWindowController::Dependencies d;
        d.defaults = &defaults;
        d.escapeMonitor = &escapes;
        // Without animation a call to show, move or close has its full effect on return, so the
        // tests read visibility and geometry directly.
        d.reduceMotion = [] { return true; };
        d.makeView = [this](CloudUploadHistoryWindowController&) {
            ++views;
            return new QWidget;
        };
        d.activeVisibleFrame = [this] { return area; };
        d.primaryInRoot = [] { return QRect(0, 0, 1280, 1080); };
        d.ownsKeyboard = [this] { return ownsKeyboard; };
        return std::make_unique<CloudUploadHistoryWindowController>(std::move(d));
    }
    // Delivers a key through the monitor, as one typed in another application would come, and runs
    // pending events so that a close put in the queue is seen too.
    void press(std::uint64_t flags) {
        KeyEvent e;
        e.keyCode = 53;
        e.modifierFlags = flags;
        escapes.deliver(e);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(CloudUploadHistoryWindowControllerTest, TogglesOpenThenClosedWithAFreshViewEachTime) {
    auto controller = make();
    EXPECT_TRUE(controller->toggleWindow());
    EXPECT_TRUE(controller->isVisible());
    // Centred in 1280 × 1080: (1280 - 1040) / 2 = 120 and (1080 - 680) / 2 = 200.
    EXPECT_EQ(controller->window()->geometry(), QRect(120, 200, 1040, 680)) << "centre by default";
    EXPECT_TRUE(escapes.isRunning());
    EXPECT_FALSE(controller->toggleWindow());
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(escapes.isRunning()) << "no monitor while closed";
    EXPECT_TRUE(controller->toggleWindow());
    EXPECT_EQ(views, 2);
}

TEST_F(CloudUploadHistoryWindowControllerTest, FollowsTheStoredPositionOnlyWhileOpen) {
    auto controller = make();
    defaults.set(CloudUploadFloatingPositions::setting.name(), QStringLiteral("bottom"));
    controller->showWindow();
    // A margin of 20 is kept at the edge: 1080 - 680 - 20 = 380 for the bottom, and 20 for the
    // top.
    EXPECT_EQ(controller->window()->geometry().topLeft(), QPoint(120, 380));
    defaults.set(CloudUploadFloatingPositions::setting.name(), QStringLiteral("top"));
    EXPECT_EQ(controller->window()->geometry().topLeft(), QPoint(120, 20));
    controller->closeWindow();
    // An area smaller than the panel and off the origin. The centre is then 1280 + (640 - 1040) /
    // 2 = 1080 and (480 - 680) / 2 = -100: the panel is not pushed back inside.
    area = QRect(1280, 0, 640, 480);
    defaults.set(CloudUploadFloatingPositions::setting.name(), QStringLiteral("nonsense"));
    controller->showWindow();
    EXPECT_EQ(controller->window()->geometry().topLeft(), QPoint(1080, -100)) << "an unknown value is centre";
}

TEST_F(CloudUploadHistoryWindowControllerTest, OnlyABareEscapeElsewhereCloses) {
    auto controller = make();
    controller->showWindow();
    // Each modifier is tried alone on the same open panel, Caps Lock among them.
    for (std::uint64_t held : {EventFlags::shift, EventFlags::option, EventFlags::command,
                               EventFlags::control, EventFlags::capsLock}) {
        press(held);
        EXPECT_TRUE(controller->isVisible()) << held;
    }
    ownsKeyboard = true;
    press(0);
    EXPECT_TRUE(controller->isVisible()) << "typed into one of our windows, which handles it";
    ownsKeyboard = false;
    // The keypad flag does not count as a held modifier, so this is still a bare Escape.
    press(EventFlags::numericPad);
    EXPECT_FALSE(controller->isVisible());
}

// Inside the panel: Escape and Ctrl+W close it; with another modifier they do not.
TEST_F(CloudUploadHistoryWindowControllerTest, ClosingKeysInsideThePanel) {
    auto controller = make();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    };
    const Case cases[] = {
        {Qt::Key_Escape, Qt::ShiftModifier, false},
        {Qt::Key_Escape, Qt::AltModifier, false},
        {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_W, Qt::AltModifier, false},
        {Qt::Key_W, Qt::NoModifier, false},
        {Qt::Key_W, Qt::ControlModifier, true},
        {Qt::Key_Escape, Qt::NoModifier, true},
    };
    for (const Case& c : cases) {
        // Reopens the panel after a case that closed it, so each case starts from a visible one.
        controller->showWindow();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        // Sent straight to the window and handled before the call returns; the escape monitor has
        // no part in it.
        QCoreApplication::sendEvent(controller->window(), &press);
        EXPECT_EQ(!controller->isVisible(), c.closes) << c.key << " " << int(c.modifiers);
    }
}
