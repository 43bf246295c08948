/*
 * Drives shortcut rows, alone and inside the full settings pane, with synthetic clicks and key
 * presses, then checks what the user sees, what was stored and whether the hot keys are suspended.
 * A click on a row's keycap button starts a recording and raises the count in the suppression
 * object; the end of the recording must bring it back to 0. Rows built directly take their
 * behaviour from a callback whose return value accepts or refuses a key, while pane tests go
 * through the fixture's stores. Those stores must be prepared before the view is built where a
 * test depends on the starting state.
 */
#include "ShortcutsPaneFixture.h"

#include "Features/Preferences/Shortcuts/CaptureOverlayShortcutRecorderRow.h"
#include "Features/Preferences/Shortcuts/ReadOnlyShortcutRow.h"
#include "Features/Preferences/Shortcuts/ShortcutsSettingsView.h"
#include "Services/History/HistorySettings.h"
#include "Shared/Components/ShortcutRecorderControls.h"
#include "Shared/Components/ShortcutRecorderView.h"
#include "support/ViewRendering.h"

#include <QAction>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QMessageBox>
#include <QTest>
#include <QVariantAnimation>

using namespace ModifierBits;
using K = GlobalShortcutKind;

namespace {

// The shared suppression is a pointer to a member of this fixture, so it is installed before the
// test body and withdrawn before the fixture object dies. Widgets local to a test body are already
// gone by the time TearDown runs.
class PaneView : public ShortcutsPaneFixture {
protected:
    CountingSuppression suppression;
    void SetUp() override { ShortcutRecordingSuppression::setShared(&suppression); }
    void TearDown() override { ShortcutRecordingSuppression::setShared(nullptr); }

    // Rows are told apart by the accessible name of their keycap button, matched exactly and
    // case-sensitively. The first match of the requested row type is returned, or null if there is
    // none.
    template <class Row> static Row* row(QWidget& view, const QString& title) {
        for (Row* r : view.findChildren<Row*>())
            if (r->keycapButton()->accessibleName() == title)
                return r;
        return nullptr;
    }
};

// Builds a row that starts at its default, so a reset has nothing to undo until a key is accepted.
// With accept false the callback refuses whatever it is offered, an empty optional included, which
// lets a test keep a recording open.
CaptureOverlayShortcutRecorderRow::Inputs overlayInputs(ShortcutRecordingSuppression* s, bool accept) {
    CaptureOverlayShortcutRecorderRow::Inputs in;
    in.label = QStringLiteral("Application Capture");
    in.shortcut = CaptureOverlayShortcut{0, 0};
    in.defaultShortcut = CaptureOverlayShortcut{0, 0};
    in.onShortcutChanged = [accept](std::optional<CaptureOverlayShortcut>) { return accept; };
    in.suppression = s;
    return in;
}

} // namespace

// Whatever ends a recording, the hot keys come back: the suspension is held by one owner.
TEST_F(PaneView, EveryWayOutOfARecordingReleasesTheHotKeys) {
    // Each end step receives the row pointer by reference, because one of them deletes the row and
    // must tell the loop so. The clear key ends the recording even though this callback refuses
    // the change, unlike an ordinary refused key.
    const struct {
        const char* path;
        bool acceptsKeys;
        std::function<void(QWidget& window, CaptureOverlayShortcutRecorderRow*& row)> end;
    } paths[] = {
        {"escape", false, [](QWidget&, auto*& row) { QTest::keyClick(row, Qt::Key_Escape); }},
        {"accepted key", true, [](QWidget&, auto*& row) { QTest::keyClick(row, Qt::Key_B); }},
        {"clear key, even refused", false,
         [](QWidget&, auto*& row) { QTest::keyClick(row, Qt::Key_Backspace); }},
        {"switch", false, [](QWidget&, auto*& row) { row->toggle()->click(); }},
        {"window hidden", false, [](QWidget& window, auto*&) { window.hide(); }},
        // Another pane of the settings window is chosen: the window stays, the pane goes from view.
        {"pane changed", false, [](QWidget&, auto*& row) { row->parentWidget()->hide(); }},
        {"window deactivated", false,
         [](QWidget& window, auto*&) {
             // Sent straight to the window, the event is handled before sendEvent returns, so the
             // path does not depend on a window manager moving the focus. sendEvent does not take
             // ownership, which is why a stack event will do.
             QEvent deactivate(QEvent::WindowDeactivate);
             QCoreApplication::sendEvent(&window, &deactivate);
         }},
        {"quit", false,
         [](QWidget&, auto*&) { QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection); }},
        {"row destroyed", false,
         [](QWidget&, auto*& row) {
             // Deleting a child widget also removes it from its parent, so the pane will not
             // delete it again. The null pointer makes the loop skip its last check on the row.
             delete row;
             row = nullptr;
         }},
    };
    for (const auto& p : paths) {
        QWidget window;
        // The pane sits between window and row so that one path can hide it while the window stays
        // visible.
        auto* pane = new QWidget(&window);
        auto* row = new CaptureOverlayShortcutRecorderRow(overlayInputs(&suppression, p.acceptsKeys), pane);
        window.show();
        row->keycapButton()->click();
        ASSERT_TRUE(row->isRecording()) << p.path;
        // A refused key keeps it recording and the hot keys suspended.
        QTest::keyClick(row, Qt::Key_C);
        // When keys are accepted, the C press has already ended the recording, so the count must
        // be 0 with no further step. When they are refused, the count must still be 1 here;
        // otherwise the later 0 would prove nothing about the way out being tested.
        if (!p.acceptsKeys) {
            EXPECT_TRUE(row->isRecording()) << p.path;
            EXPECT_EQ(suppression.count, 1) << p.path;
            p.end(window, row);
        }
        EXPECT_EQ(suppression.count, 0) << p.path;
        if (row) {
            EXPECT_FALSE(row->isRecording()) << p.path;
        }
    }
}

TEST_F(PaneView, OverlayRowTakesSingleKeysAndCombinations) {
    // Stays empty if the callback is not called or is called with no shortcut, so has_value()
    // separates a recorded combination from a clear. That check has to be an ASSERT, since the
    // lines after it dereference the optional.
    std::optional<CaptureOverlayShortcut> offered;
    auto in = overlayInputs(&suppression, true);
    in.onShortcutChanged = [&](std::optional<CaptureOverlayShortcut> s) {
        offered = s;
        return true;
    };
    CaptureOverlayShortcutRecorderRow row(in);
    row.show();
    row.keycapButton()->click();
    // Ctrl+Delete is a combination, not the clear key.
    QTest::keyClick(&row, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->keyCode, 117u);
    EXPECT_EQ(offered->modifiers, control);
    EXPECT_EQ(row.overlayShortcut(), offered);
    EXPECT_EQ(row.keycapButton()->label().parts, (QStringList{"Ctrl", "Del"}));
    // Reset is offered while the shortcut differs from the default: enabled after Ctrl+Del,
    // disabled again once the row is back at {0, 0}.
    EXPECT_TRUE(row.resetButton()->isEnabled());
    row.resetToDefault();
    EXPECT_EQ(row.overlayShortcut(), (CaptureOverlayShortcut{0, 0}));
    EXPECT_FALSE(row.resetButton()->isEnabled());
    // Switching the row off blocks editing without removing the row: the keycap button is
    // disabled, its tooltip says how to get it back, and the row is dimmed.
    row.setSwitchState(false);
    EXPECT_FALSE(row.keycapButton()->isEnabled());
    EXPECT_EQ(row.keycapButton()->toolTip(), QStringLiteral("Turn this shortcut on to edit it."));
    EXPECT_DOUBLE_EQ(row.rowOpacity(), 0.62);
}

// While a row records, a window's own shortcut is recorded instead of triggered.
TEST_F(PaneView, ARecordingRowTakesKeysBeforeTheWindowsShortcuts) {
    QWidget window;
    int closes = 0;
    auto* close = new QAction(&window);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    window.addAction(close);
    QObject::connect(close, &QAction::triggered, [&] { ++closes; });
    std::optional<CaptureOverlayShortcut> offered;
    auto in = overlayInputs(&suppression, true);
    in.onShortcutChanged = [&](std::optional<CaptureOverlayShortcut> s) {
        offered = s;
        return true;
    };
    auto* row = new CaptureOverlayShortcutRecorderRow(in, &window);
    window.show();
    window.activateWindow();
    // A window shortcut fires only in the active window, so the test waits for activation before
    // pressing anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    // This first press is the control. It proves that Ctrl+W does trigger the action, so a count
    // that stays at 1 during the recording means the row took the key.
    ASSERT_EQ(closes, 1);

    row->keycapButton()->click();
    QTest::keyClick(row, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(closes, 1);
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->keyCode, 13u);
    EXPECT_EQ(offered->modifiers, control);
    EXPECT_FALSE(row->isRecording());
}

// The pane driven as a person would: a refused combination, its message on the row, the stores untouched.
TEST_F(PaneView, RecordingInThePaneChecksAndStores) {
    ShortcutsSettingsView view(dependencies());
    view.resize(760, 900);
    view.show();
    // The expected messages below depend on the order of the steps, as each recording is checked
    // against what the earlier ones left in the stores.
    auto* fullscreen = row<ShortcutRecorderView>(view, "Capture Fullscreen");
    ASSERT_TRUE(fullscreen);
    EXPECT_EQ(fullscreen->resetButton()->accessibleName(), QStringLiteral("Reset Capture Fullscreen"));
    EXPECT_EQ(fullscreen->toggle()->accessibleName(), QStringLiteral("Capture Fullscreen enabled"));

    fullscreen->keycapButton()->click();
    EXPECT_EQ(suppression.count, 1);
    // Super+Shift+A is the area hot key's.
    QTest::keyClick(fullscreen, Qt::Key_A, Qt::MetaModifier | Qt::ShiftModifier);
    // In this kind of row a refused combination ends the recording and releases the hot keys, so
    // the keycap button has to be clicked again before the next try. The overlay row further down
    // keeps recording instead.
    EXPECT_EQ(suppression.count, 0);
    EXPECT_EQ(fullscreen->keycapButton()->accessibleDescription(),
              QStringLiteral("Already used by Rovozizoro."));
    EXPECT_EQ(globals->shortcut(K::fullscreen), std::nullopt);
    EXPECT_EQ(globals->shortcut(K::area), ShortcutConfig::defaultArea);

    fullscreen->keycapButton()->click();
    QTest::keyClick(fullscreen, Qt::Key_9, Qt::MetaModifier | Qt::ShiftModifier);
    // The 9 key is stored as key code 25 and Qt's Meta modifier as command, which the keycaps then
    // show as Super.
    EXPECT_EQ(globals->shortcut(K::fullscreen), (ShortcutConfig{25, command | shift}));
    EXPECT_EQ(fullscreen->keycapButton()->label().parts, (QStringList{"Super", "Shift", "9"}));
    // Without an issue, the keys it holds.
    EXPECT_EQ(fullscreen->keycapButton()->accessibleDescription(), QStringLiteral("Super+Shift+9"));

    // The overlay row stays recording after a refusal, until the pane goes.
    auto* overlay = row<CaptureOverlayShortcutRecorderRow>(view, "Application Capture");
    ASSERT_TRUE(overlay);
    overlay->keycapButton()->click();
    // The combination just stored for the fullscreen row is now taken, so the refusal names that
    // row.
    QTest::keyClick(overlay, Qt::Key_9, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_TRUE(overlay->isRecording());
    EXPECT_EQ(overlay->keycapButton()->accessibleDescription(),
              QStringLiteral("Already used by Capture Fullscreen."));
    EXPECT_EQ(suppression.count, 1);
    view.hide();
    EXPECT_EQ(suppression.count, 0);
}

TEST_F(PaneView, MasterSwitchHidesTheSectionsAfterConfirmation) {
    ShortcutsSettingsView view(dependencies());
    view.show();
    auto* fullscreen = row<ShortcutRecorderView>(view, "Capture Fullscreen");
    view.masterSwitch()->click();
    // The click returns with the confirmation open and the switch still on; nothing changes until
    // the Disable button is pressed.
    ASSERT_TRUE(view.disableConfirmation());
    EXPECT_TRUE(view.disableConfirmation()->isVisible());
    EXPECT_TRUE(view.masterSwitch()->isChecked());
    EXPECT_TRUE(fullscreen->isVisibleTo(&view));
    for (QAbstractButton* b : view.disableConfirmation()->buttons())
        if (b->text() == "Disable")
            b->click();
    EXPECT_FALSE(view.masterSwitch()->isChecked());
    EXPECT_FALSE(globals->isEnabled());
    // isVisibleTo asks whether the row would show if the view did, so it detects a hidden section
    // whatever the state of the window above it.
    EXPECT_FALSE(fullscreen->isVisibleTo(&view));
}

TEST_F(PaneView, RendersInLightAndDarkWithLinuxKeyNames) {
    // Written before the views are built, so the history toggle row is expected disabled and
    // dimmed from the start.
    defaults.set(HistorySettings::floatingEnabled.name(), false);
    globals->setShortcut(K::fullscreen, ShortcutConfig::defaultFullscreen);
    for (const bool dark : {false, true}) {
        // The dark pass starts from the light palette and replaces six colour roles; the others
        // keep their light values.
        QPalette palette = ViewRendering::lightTestPalette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(30, 30, 30));
            palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
            palette.setColor(QPalette::Base, QColor(45, 45, 45));
            palette.setColor(QPalette::Button, QColor(55, 55, 55));
            palette.setColor(QPalette::ButtonText, QColor(235, 235, 235));
            palette.setColor(QPalette::PlaceholderText, QColor(235, 235, 235, 140));
        }
        // The palette is set before the view is constructed, and each pass builds a new view, so
        // no colours carry over from the previous one.
        QGuiApplication::setPalette(palette);
        ShortcutsSettingsView view(dependencies());
        view.resize(780, 2600);
        const QImage image = ViewRendering::grab(view);
        ViewRendering::saveArtifact(image, dark ? "shortcuts-pane-dark" : "shortcuts-pane-light");
        EXPECT_EQ(image.size(), QSize(780, 2600));
        // The window's own colour shows at the pane's edge.
        EXPECT_EQ(image.pixelColor(2, 2).lightness() < 128, dark);

        EXPECT_EQ(row<ShortcutRecorderView>(view, "Capture Fullscreen")->keycapButton()->label().parts,
                  (QStringList{"Super", "Shift", "3"}));
        EXPECT_EQ(row<ShortcutRecorderView>(view, "Toggle sidebar")->keycapButton()->label().parts,
                  (QStringList{"Ctrl", "B"}));
        // The history toggle rests while the floating panel is off, its keys still shown.
        auto* holder = view.findChild<QWidget*>("historyToggleModeRow");
        ASSERT_TRUE(holder);
        EXPECT_FALSE(holder->isEnabled());
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(holder->graphicsEffect());
        ASSERT_TRUE(effect);
        EXPECT_DOUBLE_EQ(effect->opacity(), 0.6);
        EXPECT_EQ(row<ShortcutRecorderView>(view, "Toggle Mode Shortcut")->keycapButton()->label().parts,
                  (QStringList{"Super", "E"}));
    }
    // The palette belongs to the whole application, so without this the dark colours would stay in
    // force for later tests.
    QGuiApplication::setPalette(QPalette());
}

// Key caps for one key besides the modifiers, a key's name of two words (French "Retour arrière")
// one key; text chips for several keys. A screen reader hears the action and its keys.
TEST(ReadOnlyShortcutRow, KeyCapsForOneKeyTextChipsForSeveral) {
    // The form depends on how many entries are not modifiers. {"Ctrl", "Shift", "S"} leaves one,
    // so it gets keycaps and is read out joined with plus signs; {"Shift", "←", "→", "↑", "↓"}
    // leaves four, so it gets chips and is joined with spaces. A space inside an entry does not
    // split it.
    const struct {
        QStringList parts;
        bool keycaps;
        const char* heard;
    } cases[] = {
        {{"Ctrl", "Shift", "S"}, true, "Ctrl+Shift+S"},
        {{"⌫"}, true, "⌫"},
        {{"Ctrl", "Retour arrière"}, true, "Ctrl+Retour arrière"},
        {{"Retour arrière"}, true, "Retour arrière"},
        {{"←", "→", "↑", "↓"}, false, "← → ↑ ↓"},
        {{"Shift", "←", "→", "↑", "↓"}, false, "Shift ← → ↑ ↓"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heard);
        const ReadOnlyShortcutRow row(QStringLiteral("trash"), QStringLiteral("Delete"), c.parts);
        EXPECT_EQ(row.usesKeycaps(), c.keycaps);
        EXPECT_EQ(row.accessibleName(), QStringLiteral("Delete"));
        EXPECT_EQ(row.accessibleDescription(), QString::fromUtf8(c.heard));
    }
}

// The refresh symbol turns while a re-check is pending; the status follows the desktop's answer.
TEST_F(PaneView, RefreshTurnsUntilTheDesktopIsReadAgain) {
    // Stored before the view exists and free of conflict at first; it becomes one when the desktop
    // claims the same combination below.
    globals->setShortcut(K::fullscreen, ShortcutConfig{20, command | shift});
    ShortcutsSettingsView view(dependencies());
    view.show();
    QAbstractButton* refresh = nullptr;
    for (auto* b : view.findChildren<QAbstractButton*>())
        if (b->accessibleName() == "Refresh" && b->isVisibleTo(&view))
            refresh = b;
    ASSERT_TRUE(refresh);
    EXPECT_FALSE(view.model().hasSystemConflict());
    // The desktop changes after the view has read it, so the model can learn of the conflict only
    // through a new check.
    desktopTakesSuperShift3();
    refresh->click();
    auto* spin = refresh->findChild<QVariantAnimation*>("refreshSpin");
    // Checked before the event loop runs again, while the answer is still pending.
    EXPECT_EQ(spin->state(), QAbstractAnimation::Running);
    // Waiting processes events for up to 2000 ms and stops as soon as the conflict appears. The
    // next check allows no extra time, so the animation must have stopped by the moment the model
    // reports the result.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.model().hasSystemConflict(); }, 2000));
    EXPECT_EQ(spin->state(), QAbstractAnimation::Stopped);
}
