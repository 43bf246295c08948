/*
 * Checks the keyboard shortcut cheat sheet in two ways: as a view built straight from its
 * sections, and through the manager that opens and closes it. The sections come from the global
 * shortcuts and the fake owners in the fixture, so a test sets those up first and then builds or
 * shows the sheet. The manager hears outside keys through a fake monitor, which lets a test play a
 * key press in another application. Callbacks into the fixture stand in for a running recording
 * and for the settings window, and the tests read back what they noted.
 */
#include "Features/Shortcuts/ShortcutOverlayView.h"
#include "Features/Shortcuts/ShortcutOverlayManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Shared/Components/KeyCapView.h"
#include "ShortcutTestFixture.h"
#include "support/FakeKeyboard.h"
#include "support/FakeShortcutOwners.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace ModifierBits;
using K = GlobalShortcutKind;

namespace {

// Creates the directory before returning the path, because saving a pixmap does not create missing
// folders and would just return false. Without ZR_BINARY_DIR the images land under the temporary
// directory.
QString artifact(const QString& name) {
    const QString dir = qEnvironmentVariable("ZR_BINARY_DIR", QDir::tempPath()) + "/test-artifacts";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

class CheatSheetTest : public ShortcutTestFixture {
protected:
    FakeKeyEventMonitor monitor;
    bool recordingActive = false;
    int settingsOpened = 0;
    // Starts as true so the test passes only if the settings callback really ran and found the
    // panel hidden.
    bool panelWasOpenWhenSettingsOpened = true;
    // Declared last so it is destroyed first: its callbacks capture this fixture and it is given a
    // pointer to the monitor.
    std::unique_ptr<ShortcutOverlayManager> manager =
        std::make_unique<ShortcutOverlayManager>(ShortcutOverlayManager::Dependencies{
            [this] { return ShortcutOverlayContentBuilder::buildSections(*globals, owners); },
            [this] { return recordingActive; },
            [this] {
                ++settingsOpened;
                panelWasOpenWhenSettingsOpened = manager->isVisible();
            },
            &monitor, [] { return true; }});
};

} // namespace

TEST_F(CheatSheetTest, RendersEverySectionInOneCard) {
    // Keys are set before the kind is switched off, so the row checked below has a shortcut that
    // is merely disabled, not a missing one.
    globals->setShortcut(K::fullscreen, ShortcutConfig::defaultFullscreen);
    globals->setShortcutEnabled(false, K::fullscreen);
    owners.cards[ShortcutOwner::CardAction::copy] = ShortcutConfig{8, command};
    owners.toolKeys[ShortcutOwner::Tool::rectangle] = "r";
    ShortcutOverlayView view(
        ShortcutOverlayContentBuilder::buildSections(*globals, owners), [] {}, [] {});
    view.resize(1280, 800);
    view.show();
    // Lets the event loop run so the layout has settled before sizes are read.
    QTest::qWait(20);
    EXPECT_EQ(view.card()->width(), ShortcutOverlayView::cardWidth);
    EXPECT_LE(view.scrollArea()->height(), ShortcutOverlayView::maxScrollHeight);
    for (const char* id : {"capture", "recording", "tools", "history", "quick-access", "annotate-actions",
                           "annotate-tools", "annotate-reference"})
        EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("section-") + id)) << id;
    EXPECT_EQ(view.findChild<QLabel*>("section-capture")->text(), "CAPTURE");
    EXPECT_EQ(view.findChild<QWidget*>("global-area")->findChild<KeyCapGroupView*>()->parts(),
              (QStringList{"Super", "Shift", "A"}));
    // A screen reader hears a row as its action and its keys.
    QAccessibleInterface* area =
        QAccessible::queryAccessibleInterface(view.findChild<QWidget*>("global-area"));
    ASSERT_TRUE(area);
    EXPECT_FALSE(area->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(area->text(QAccessible::Description), QStringLiteral("Super+Shift+A"));
    // A switched-off row is dimmed and marked "Off".
    QWidget* fullscreen = view.findChild<QWidget*>("global-fullscreen");
    EXPECT_TRUE(fullscreen->graphicsEffect());
    bool off = false;
    for (QLabel* label : fullscreen->findChildren<QLabel*>())
        off = off || label->text() == "Off";
    EXPECT_TRUE(off);
    ASSERT_TRUE(view.grab().save(artifact("shortcut-cheat-sheet.png")));

    // The whole content scrolled through: every section's rows rendered in one long image.
    QWidget* content = view.scrollArea()->widget();
    ASSERT_TRUE(content->grab().save(artifact("shortcut-cheat-sheet-content.png")));
    // The content must be taller than the scroll area's cap, or the height check on the scroll
    // area above would prove nothing.
    EXPECT_GT(content->height(), ShortcutOverlayView::maxScrollHeight);
}

TEST_F(CheatSheetTest, ShowsHidesAndClosesOnEscapeAndTheBackdrop) {
    manager->toggle();
    ASSERT_TRUE(manager->isVisible());
    EXPECT_TRUE(manager->hasEscapeMonitors());
    EXPECT_TRUE(monitor.isRunning());
    EXPECT_TRUE(manager->panel()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(manager->panel()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    manager->toggle();
    EXPECT_FALSE(manager->isVisible());
    EXPECT_FALSE(manager->hasEscapeMonitors());
    EXPECT_FALSE(monitor.isRunning());

    // Escape pressed in another application: observed, closed on the next turn.
    manager->show();
    KeyEvent escape;
    escape.keyCode = 53;
    KeyEvent other;
    other.keyCode = 0;
    // An ordinary key goes first, and its events are run, so a sheet that closed on whatever key
    // it heard would fail here.
    monitor.deliver(other);
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager->isVisible());
    monitor.deliver(escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager->isVisible());

    // Escape in one of our own windows is consumed; other keys reach it.
    QLineEdit field;
    field.show();
    manager->show();
    QTest::keyClick(&field, Qt::Key_X);
    EXPECT_EQ(field.text(), "x");
    EXPECT_TRUE(manager->isVisible());
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_FALSE(manager->isVisible());

    // A click on the dimmed area closes it; a click on the card does not.
    manager->show();
    ShortcutOverlayView* view = manager->view();
    QTest::mouseClick(view->card(), Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_TRUE(manager->isVisible());
    // Three pixels from the corner of the view is outside the card; the click before it was given
    // in the card's own coordinates.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(manager->isVisible());
}

TEST_F(CheatSheetTest, RecordingSessionsAndTheSettingsButton) {
    manager->show();
    recordingActive = true;
    manager->toggle(); // closes even while recording
    EXPECT_FALSE(manager->isVisible());
    manager->toggle(); // never opens while recording
    EXPECT_FALSE(manager->isVisible());
    recordingActive = false;

    manager->show();
    QPushButton* customize = nullptr;
    // The button is found by its label, and the assertion after the loop stops the test before a
    // null pointer is clicked.
    for (QPushButton* button : manager->view()->findChildren<QPushButton*>())
        if (button->text() == "Customize in Settings…")
            customize = button;
    ASSERT_TRUE(customize);
    customize->click();
    EXPECT_EQ(settingsOpened, 1);
    // The value was noted inside the callback, so this proves the panel was hidden before the
    // settings opened, not just afterwards.
    EXPECT_FALSE(panelWasOpenWhenSettingsOpened);
    EXPECT_FALSE(manager->isVisible());
}
