/*
 * Drives a CaptureDeepLinkTargets object, built over a fixture's view model, along two routes. In
 * one, a shortcut action goes in through the view model and the effect is read from the
 * application's top-level widgets. In the other, a fake session is injected as the view model's
 * recording coordinator, and the status and control calls made on the targets are compared with
 * what that session reports and logs.
 */
#include "App/CaptureDeepLinkTargets.h"
#include "Features/Capture/RecordingCoordinating.h"
#include "Features/Capture/ViewModelFixture.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Visibility counts as well as the name, so a panel that is hidden but not yet destroyed already
// reads as closed.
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
    // Fatal on failure: if the sheet never opened, the second trigger would have nothing to close.
    ASSERT_TRUE(waitUntil([] { return shownCheatSheet() != nullptr; }, 3000));
    EXPECT_FALSE(f.logger.contains("Requested feature is not part of this build"));
    f.viewModel->shortcutTriggered(ShortcutAction::shortcutList);
    EXPECT_TRUE(waitUntil([] { return shownCheatSheet() == nullptr; }, 3000));
}

namespace {
class StatusRecordingSession : public RecordingCoordinating {
public:
    RecordingState state = RecordingState::paused;
    QStringList calls;
    bool isActive() const override { return true; }
    std::optional<QRectF> loadLastAreaRect() const override { return std::nullopt; }
    void showToolbar(QRectF, RecordingCaptureMode, std::optional<WindowCaptureTarget>,
                     std::function<void()>) override {}
    void stopFromStatusItem() override { calls << QStringLiteral("stop"); }
    void togglePenFromShortcut() override {}
    void restartFromShortcut() override {}
    void deleteFromShortcut() override {}
    RecordingState recorderState() const override { return state; }
    // 65 seconds is one minute and five, so the expected "01:05" needs both the split and the zero
    // padding.
    int elapsedSeconds() const override { return 65; }
    void togglePause() override { calls << QStringLiteral("pause"); }
    void addRuntimeExcludedWindow(quint32 id) override { calls << QString::number(id); }
    // The minus sign tells a removal from an addition in the one log. Widening comes first because
    // negating an unsigned 32-bit 7 would wrap to 4294967289 instead of -7.
    void removeRuntimeExcludedWindow(quint32 id) override { calls << QString::number(-qint64(id)); }
};
} // namespace

// The status item reads the running session's state and time and reaches its stop and pause.
TEST(CaptureDeepLinkTargets, TheStatusItemSeesAndStopsTheRunningSession) {
    StatusRecordingSession session;
    // The dependencies keep a bare pointer to the session, so it is declared before the fixture
    // and outlives it.
    ViewModelFixture f([&](ScreenCaptureViewModel::Dependencies& d) { d.recordingCoordinator = &session; });
    CaptureDeepLinkTargets targets(*f.viewModel, nullptr);
    const RecordingStatus status = targets.recordingStatus();
    EXPECT_EQ(status.state, RecordingState::paused);
    EXPECT_EQ(status.formattedDuration(), QStringLiteral("01:05"));
    targets.togglePauseRecording();
    targets.stopRecordingFromStatusItem();
    targets.addRuntimeExcludedWindow(7);
    targets.removeRuntimeExcludedWindow(7);
    EXPECT_EQ(session.calls, (QStringList{"pause", "stop", "7", "-7"}));
}
