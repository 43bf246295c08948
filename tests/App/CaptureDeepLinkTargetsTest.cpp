#include "App/CaptureDeepLinkTargets.h"
#include "Features/Capture/ViewModelFixture.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QWidget* shownCheatSheet() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("ShortcutOverlayPanel") && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

// The shortcut-list hot key reaches the cheat sheet the URL route opens, and toggles it.
TEST(CaptureDeepLinkTargets, TheShortcutListHotKeyTogglesTheCheatSheet) {
    ViewModelFixture f;
    CaptureDeepLinkTargets targets(*f.viewModel, nullptr);
    f.viewModel->shortcutTriggered(ShortcutAction::shortcutList);
    ASSERT_TRUE(waitUntil([] { return shownCheatSheet() != nullptr; }, 3000));
    EXPECT_FALSE(f.logger.contains("Requested feature is not part of this build"));
    f.viewModel->shortcutTriggered(ShortcutAction::shortcutList);
    EXPECT_TRUE(waitUntil([] { return shownCheatSheet() == nullptr; }, 3000));
}
