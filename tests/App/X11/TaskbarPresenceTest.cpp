/*
 * Takes one shown window from accessory to regular and back, polling after each change until its
 * skip-taskbar state agrees. The window stays mapped throughout, so each step starts from the
 * state the last one left.
 */
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Activation/ApplicationActivation.h"
#include "support/TempHome.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The window manager keeps the state of a mapped window; an accessory's windows leave the task bar.
TEST(TaskbarPresenceTest, ActivationPolicyDecidesTheTaskbarEntry) {
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    ApplicationActivation activation(defaults);
    ASSERT_EQ(activation.activationPolicy(), ActivationPolicy::accessory);

    QWidget window;
    window.resize(240, 160);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // X11 window state changes arrive asynchronously, so this polls for up to 3 seconds; a single
    // read could see the old state.
    QTRY_VERIFY_WITH_TIMEOUT(WindowSystem::isSkippingTaskbar(&window), 3000);

    activation.setActivationPolicy(ActivationPolicy::regular);
    QTRY_VERIFY_WITH_TIMEOUT(!WindowSystem::isSkippingTaskbar(&window), 3000);

    // Set before the revert, on the same defaults object the activation was built with.
    defaults.set("showDock", false);
    activation.revertActivationPolicyToAccessoryIfNeeded(&window);
    EXPECT_EQ(activation.activationPolicy(), ActivationPolicy::accessory);
    QTRY_VERIFY_WITH_TIMEOUT(WindowSystem::isSkippingTaskbar(&window), 3000);
}

} // namespace
