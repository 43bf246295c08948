/*
 * Drives the two recorder rows, the key caps and the validation highlight as real widgets, with
 * simulated clicks and key presses. A row reports each recorded, cleared or reset value through a
 * callback that the test answers with accept or refuse, and it takes and gives back the hot key
 * suppression around a recording. The tests read both sides: the collected callback values and the
 * suppression counter, which has to be back at zero after every way a recording can end. Rendered
 * rows are also saved as pictures and sampled for colour.
 */
#include "Shared/Components/ShortcutRecorderControls.h"
#include "Shared/Components/KeyCapView.h"
#include "Shared/Components/ShortcutRecorderView.h"
#include "Shared/Components/ShortcutRecordingSuppression.h"
#include "Shared/Components/ShortcutValidationHighlight.h"
#include "Shared/Components/SingleKeyRecorderView.h"
#include "support/FakeKeyboard.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace ModifierBits;
using Label = ShortcutKeycapButton::Label;

namespace {

// Counts suppressions that are still open, so a begin without its end leaves the count above zero.
// The count stops at zero, so a surplus end goes unnoticed here; the tests prove that a recording
// gives back what it took, not that it does so exactly once.
struct CountingSuppression : ShortcutRecordingSuppression {
    int count = 0;
    void beginTemporaryShortcutSuppression() override { ++count; }
    void endTemporaryShortcutSuppression() override {
        if (count > 0)
            --count;
    }
};

// Creates the directory on each call, since saving an image does not create missing directories.
// mkpath also succeeds when the directory already exists.
QString artifact(const QString& name) {
    const QString dir = qEnvironmentVariable("ZR_BINARY_DIR", QDir::tempPath()) + "/test-artifacts";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

class RecorderTest : public ::testing::Test {
protected:
    // Must stay above layoutScope, which takes its address: members are built in this order and
    // destroyed in reverse, so the layout outlives the scope that points to it.
    FakeKeyboardLayout noLayout;
    ScopedKeyboardLayout layoutScope{&noLayout};
    CountingSuppression suppression;
    std::vector<std::optional<ShortcutConfig>> calls;
    // The callback reads this through the fixture at the time of each call, so a test can change
    // the owner's answer between two actions on the same row.
    bool accept = true;

    // Builds and shows a row wired to the fixture. The row holds pointers into the fixture (the
    // suppression and the callback's this), so it has to be destroyed before the fixture; a local
    // in the test body is.
    std::unique_ptr<ShortcutRecorderView> row(std::optional<ShortcutConfig> shortcut,
                                              std::optional<ShortcutConfig> def,
                                              std::optional<bool> enabled = std::nullopt) {
        ShortcutRecorderView::Inputs in;
        in.label = "Rovozizoro";
        in.icon = "rectangle.dashed";
        in.description = "Select an area of the screen";
        in.shortcut = shortcut;
        in.defaultShortcut = def;
        in.isEnabled = enabled;
        in.suppression = &suppression;
        in.onShortcutChanged = [this](std::optional<ShortcutConfig> s) {
            // The value is noted before the answer is given, so refused changes appear in calls
            // too.
            calls.push_back(s);
            return accept;
        };
        auto view = std::make_unique<ShortcutRecorderView>(std::move(in));
        view->resize(560, 48);
        view->show();
        return view;
    }
};

} // namespace

TEST(KeyCaps, SizesAndGroups) {
    KeyCapView cap("A");
    EXPECT_EQ(cap.sizeHint(), QSize(36, 22));
    KeyCapGroupView one({"A"});
    EXPECT_EQ(one.sizeHint(), QSize(36, 22));
    KeyCapGroupView repeated({"Shift", "Shift"});
    // Equal keys are not merged, and there is a gap between caps: two Shift caps take more than
    // twice the width of one.
    EXPECT_GT(repeated.sizeHint().width(), 2 * KeyCapView("Shift").sizeHint().width());
    KeyCapGroupView empty(QStringList{});
    EXPECT_EQ(empty.sizeHint().width(), 0);
    EXPECT_GT(KeyCapView("Space").sizeHint().width(), 36);
}

TEST_F(RecorderTest, RecordsClearsAndCancels) {
    auto view = row(ShortcutConfig::defaultArea, ShortcutConfig::defaultArea);
    EXPECT_EQ(view->keycapButton()->label().parts, (QStringList{"Super", "Shift", "A"}));
    // The shortcut equals its default, so there is nothing to reset.
    EXPECT_FALSE(view->resetButton()->isEnabled());
    EXPECT_EQ(view->keycapButton()->toolTip(), "Click to record a shortcut.");
    // A screen reader hears the action and the keys, and while recording, the prompt.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(view->keycapButton());
    ASSERT_TRUE(heard);
    EXPECT_FALSE(heard->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(heard->text(QAccessible::Description), QStringLiteral("Super+Shift+A"));

    QTest::mouseClick(view->keycapButton(), Qt::LeftButton);
    ASSERT_TRUE(view->isRecording());
    // One click takes one suppression. If the second click below began another, the count would be
    // 2 and the single end on recording would leave the hot keys blocked at 1.
    EXPECT_EQ(suppression.count, 1);
    EXPECT_EQ(view->keycapButton()->label().text, "Press keys…");
    EXPECT_EQ(heard->text(QAccessible::Description), QStringLiteral("Press keys…"));
    QTest::mouseClick(view->keycapButton(), Qt::LeftButton); // a second click changes nothing
    EXPECT_EQ(suppression.count, 1);

    // A letter without modifiers (also with Caps Lock) is swallowed; recording goes on.
    QTest::keyClick(view.get(), Qt::Key_A);
    EXPECT_TRUE(view->isRecording());
    EXPECT_TRUE(calls.empty());

    // Super+Shift+X records the system-wide command+shift+X.
    QTest::keyClick(view.get(), Qt::Key_X, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_FALSE(view->isRecording());
    EXPECT_EQ(suppression.count, 0);
    ASSERT_EQ(calls.size(), 1u);
    // The Meta modifier arrives as command, and the X key as code 7.
    EXPECT_EQ(calls[0], (ShortcutConfig{7, command | shift}));
    // The row shows what the owner feeds back, not what it recorded.
    EXPECT_EQ(view->keycapButton()->label().parts, (QStringList{"Super", "Shift", "A"}));

    // Escape cancels even with a modifier held: no callback runs, so calls keeps its one entry.
    view->startRecording();
    QTest::keyClick(view.get(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_FALSE(view->isRecording());
    EXPECT_EQ(calls.size(), 1u);

    view->startRecording();
    QTest::keyClick(view.get(), Qt::Key_Backspace, Qt::ControlModifier); // records Ctrl+Backspace
    EXPECT_EQ(calls.back(), (ShortcutConfig{51, control}));
    view->startRecording();
    // Delete without modifiers clears the shortcut and reports an empty value, while Backspace
    // with Control just above was recorded as a shortcut of its own.
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(calls.back(), std::nullopt);
    EXPECT_FALSE(view->isRecording());

    view->startRecording();
    // Unlike the bare letter A, a function key needs no modifier to be accepted and to end the
    // recording.
    QTest::keyClick(view.get(), Qt::Key_F5); // the function flag alone
    EXPECT_EQ(calls.back(), (ShortcutConfig{96, function}));
    EXPECT_EQ(suppression.count, 0);
}

TEST_F(RecorderTest, SwitchResetAndDisappearing) {
    auto view = row(ShortcutConfig{7, command}, std::nullopt, true);
    // The default here is no shortcut at all, so a set shortcut counts as changed and can be
    // reset. While recording the button is disabled.
    EXPECT_TRUE(view->resetButton()->isEnabled());
    view->startRecording();
    EXPECT_FALSE(view->resetButton()->isEnabled());
    view->toggle()->setChecked(false); // switching off stops recording
    EXPECT_FALSE(view->isRecording());
    EXPECT_EQ(suppression.count, 0);
    EXPECT_EQ(view->rowOpacity(), 0.62);
    EXPECT_FALSE(view->keycapButton()->isEnabled());
    EXPECT_EQ(view->keycapButton()->toolTip(), "Turn this shortcut on to edit it.");
    // Starting on a switched-off row does nothing, even when called directly instead of through
    // the disabled button.
    view->startRecording();
    EXPECT_FALSE(view->isRecording());

    view->setSwitchState(true);
    // The owner is asked first: a refused reset still reports the empty default, but the row keeps
    // code 7 with command. Once accepted, the row takes the default itself, without waiting for
    // the owner to feed it back.
    accept = false;
    view->resetToDefault();
    EXPECT_EQ(calls.back(), std::nullopt);
    EXPECT_EQ(view->shortcut(), (ShortcutConfig{7, command}));
    accept = true;
    view->resetToDefault();
    EXPECT_EQ(view->shortcut(), std::nullopt);
    EXPECT_EQ(view->keycapButton()->label().text, "Set shortcut");
    EXPECT_FALSE(view->resetButton()->isEnabled());

    view->startRecording();
    // A hidden row can't receive the key that would end the recording, so hiding has to end it and
    // release the suppression.
    view->hide();
    EXPECT_FALSE(view->isRecording());
    EXPECT_EQ(suppression.count, 0);
}

// A row destroyed mid-recording, of either kind, gives the hot keys back.
TEST_F(RecorderTest, ARowDestroyedWhileRecordingEndsTheSuppression) {
    auto shortcutRow = row(ShortcutConfig{7, command}, std::nullopt, true);
    shortcutRow->startRecording();
    EXPECT_EQ(suppression.count, 1);
    // The row is destroyed with the recording still running, so the release has to come from its
    // destruction; the counter belongs to the fixture and is still alive.
    shortcutRow.reset();
    EXPECT_EQ(suppression.count, 0);

    SingleKeyRecorderView::Inputs in;
    in.toolName = "Rectangle";
    in.suppression = &suppression;
    auto singleKey = std::make_unique<SingleKeyRecorderView>(std::move(in));
    singleKey->show();
    singleKey->startRecording();
    EXPECT_EQ(suppression.count, 1);
    singleKey.reset();
    EXPECT_EQ(suppression.count, 0);
}

TEST_F(RecorderTest, RendersTheRows) {
    QWidget sheet;
    sheet.resize(560, 200);
    // release() hands the rows over as raw pointers; setParent below makes the sheet their owner,
    // and it deletes them at the end of the test, before the fixture's suppression goes.
    ShortcutRecorderView* set = row(ShortcutConfig::defaultArea, ShortcutConfig::defaultArea, true).release();
    ShortcutRecorderView* empty = row(std::nullopt, ShortcutConfig::defaultRecording, false).release();
    ShortcutRecorderView* recording =
        row(ShortcutConfig::defaultRecording, ShortcutConfig::defaultRecording).release();
    ShortcutRecorderView* warned = row(ShortcutConfig{108, 0}, std::nullopt).release();
    int y = 0;
    for (ShortcutRecorderView* v : {set, empty, recording, warned}) {
        v->setParent(&sheet);
        v->setGeometry(8, y, 544, 48);
        y += 50;
    }
    sheet.show();
    // Has to come after the reparenting: setParent hides a visible widget, and hiding a row ends
    // its recording.
    recording->startRecording();
    warned->setValidationIssue(
        ShortcutValidationIssue{ShortcutValidationSeverity::warning, "Matches Take a screenshot."});
    // The recording pill is tinted in the accent colour, the warned button in orange.
    auto centreLeft = [](const QImage& image, ShortcutRecorderView* v) {
        // The button's geometry is relative to its row, so the row's position is added to get
        // sheet coordinates. The sample lies 3 pixels inside the left edge, in the tint and clear
        // of the label.
        const QRect r = v->keycapButton()->geometry().translated(v->pos());
        return image.pixelColor(r.left() + 3, r.center().y());
    };
    QImage image;
    // The tints fade in; a loaded machine may take longer than the fade.
    const bool tinted = waitUntil([&] {
        // Each attempt grabs the sheet again, and the last image is kept for the saved picture and
        // the checks below.
        image = sheet.grab().toImage();
        return centreLeft(image, recording).blue() > centreLeft(image, recording).red() &&
               centreLeft(image, warned).red() > centreLeft(image, warned).blue();
    });
    ASSERT_TRUE(image.save(artifact("shortcut-recorder-rows.png")));
    // Repeats the two conditions one by one, so that a failure tells which of the rows lacks its
    // tint.
    const QColor accent = centreLeft(image, recording);
    EXPECT_GT(accent.blue(), accent.red());
    const QColor tint = centreLeft(image, warned);
    EXPECT_GT(tint.red(), tint.blue());
    EXPECT_TRUE(tinted);
    recording->stopRecording();
    EXPECT_EQ(suppression.count, 0);
}

TEST(ValidationHighlight, PopoverOpensOnChangeAndOneAtATime) {
    ShortcutKeycapButton a, b;
    a.show();
    b.show();
    const ShortcutValidationIssue issue{ShortcutValidationSeverity::error,
                                        "Already used by Capture Fullscreen."};
    ShortcutValidationHighlight first(&a, issue);
    EXPECT_FALSE(first.isPopoverShown()); // shown with an issue: tint only
    ShortcutValidationHighlight second(&b);
    // An issue set after construction counts as a change and opens the popover, unlike the one
    // passed to the constructor of first.
    second.setIssue(issue);
    EXPECT_TRUE(second.isPopoverShown());
    EXPECT_EQ(second.popover()->findChild<QLabel*>("message")->text(), issue.message);
    first.setIssue(
        ShortcutValidationIssue{ShortcutValidationSeverity::warning, "Matches Take a screenshot."});
    EXPECT_TRUE(first.isPopoverShown());
    // Opening one popover closes the other; the coordinator holds the ID of the open one, and none
    // once its issue is cleared.
    EXPECT_FALSE(second.isPopoverShown());
    EXPECT_EQ(ShortcutValidationPopoverCoordinator::activeID(), first.instanceID());
    first.setIssue(std::nullopt);
    EXPECT_FALSE(first.isPopoverShown());
    EXPECT_FALSE(ShortcutValidationPopoverCoordinator::activeID());
    EXPECT_EQ(ShortcutValidationHighlight::iconName(ShortcutValidationSeverity::warning),
              "exclamationmark.triangle.fill");
}

TEST(SingleKeyRecorder, RecordsOneCharacter) {
    // The counter and the list are declared before the view, which points to both, so they outlive
    // it.
    CountingSuppression suppression;
    std::vector<std::optional<QString>> calls;
    SingleKeyRecorderView::Inputs in;
    in.toolIcon = "rectangle";
    in.toolName = "Rectangle";
    in.shortcut = "r";
    in.defaultShortcut = "r";
    in.context = AnnotationToolContext::both;
    in.conflictingToolName = "Oval";
    in.suppression = &suppression;
    in.onChanged = [&](std::optional<QString> key) {
        calls.push_back(key);
        return false;
    };
    SingleKeyRecorderView view(std::move(in));
    view.resize(560, 48);
    view.show();
    EXPECT_EQ(view.keycapButton()->label().parts, QStringList{"R"});
    EXPECT_FALSE(view.resetButton()->isEnabled());
    EXPECT_TRUE(view.usedByLabel()->isVisible());
    EXPECT_TRUE(view.usedByLabel()->text().endsWith("Used by Oval"));

    view.startRecording();
    EXPECT_EQ(view.keycapButton()->label().text, "...");
    for (Qt::Key ignored : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Left, Qt::Key_F1})
        QTest::keyClick(&view, ignored);
    EXPECT_TRUE(view.isRecording());
    QTest::keyClick(&view, Qt::Key_Backspace, Qt::ControlModifier); // a control character: ignored
    EXPECT_TRUE(view.isRecording());
    // The key is stored in lower case although Shift is held; the button shows it in upper case,
    // as "r" is shown as "R" above.
    QTest::keyClick(&view, Qt::Key_A, Qt::ShiftModifier, 0);
    EXPECT_FALSE(view.isRecording()); // stops even though the owner refused
    EXPECT_EQ(calls.back(), "a");
    view.startRecording();
    // Control is dropped and the plain character recorded, whereas Control with Backspace was
    // ignored. An exclamation mark is kept as the character typed.
    QTest::keyClick(&view, Qt::Key_7, Qt::ControlModifier);
    EXPECT_EQ(calls.back(), "7");
    view.startRecording();
    QTest::keyClick(&view, Qt::Key_Exclam, Qt::ShiftModifier);
    EXPECT_EQ(calls.back(), "!");
    view.startRecording();
    // Backspace alone clears the key, and the empty value reaches the owner like any other.
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_EQ(calls.back(), std::nullopt);
    EXPECT_EQ(suppression.count, 0);
    EXPECT_EQ(badges(AnnotationToolContext::both).size(), 2u);
    EXPECT_EQ(badges(AnnotationToolContext::both)[0].label, "Rovozizoro");

    view.setValidationIssue(
        ShortcutValidationIssue{ShortcutValidationSeverity::error, "Already used by Oval."});
    // The issue takes the place of the "Used by" note, although the conflicting tool is still set.
    EXPECT_FALSE(view.usedByLabel()->isVisible());
    view.setSwitchState(false);
    view.startRecording();
    EXPECT_FALSE(view.isRecording());
    ASSERT_TRUE(view.grab().save(artifact("single-key-recorder-row.png")));
}
