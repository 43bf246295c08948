#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/ShortcutConfig.h"
#include "Services/Shortcuts/GlobalShortcutKind.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "support/PeerSkip.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// The desktop's accessibility switch as the accessibility bus keeps it.
std::optional<bool> accessibilityEnabled() {
    const QString reply =
        run(QStringLiteral("dbus-send"),
            {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status", "string:IsEnabled"});
    if (reply.contains(QStringLiteral("boolean true")))
        return true;
    if (reply.contains(QStringLiteral("boolean false")))
        return false;
    return std::nullopt;
}

bool setAccessibilityEnabled(bool on) {
    QProcess p;
    p.start(QStringLiteral("dbus-send"),
            {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
             on ? "variant:boolean:true" : "variant:boolean:false"});
    return p.waitForFinished(5000) && p.exitCode() == 0;
}

QString toolkitAccessibility() {
    return run(QStringLiteral("gsettings"), {"get", "org.gnome.desktop.interface", "toolkit-accessibility"});
}

const QString promptTitle = QStringLiteral("^Turn On Accessibility\\?$");

} // namespace

// With the desktop's accessibility off, the element capture asks before turning it on. "Not Now"
// (Escape, the keyboard alone) leaves the desktop as it was, through quit; the next capture asked
// for asks again rather than doing nothing, and its "Not Now" changes nothing either.
TEST(AccessibilityPromptProcess, ADeclinedPromptLeavesTheDesktopAsItWas) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI") || !accessibilityEnabled())
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    ASSERT_TRUE(setAccessibilityEnabled(false));
    const auto restore = qScopeGuard([] { setAccessibilityEnabled(true); });
    const QString toolkitBefore = toolkitAccessibility();

    TempHome home;
    {
        // The element capture bound to Super+Shift+5: the new defaults leave it unbound.
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(KeyboardShortcutManager::quorDefaultsKey, true);
        defaults.set(GlobalShortcutKinds::defaultsKey(GlobalShortcutKind::smartElement),
                     ShortcutConfig{23, ModifierBits::command | ModifierBits::shift}.toJson());
        defaults.synchronize();
    }
    // Launched once its hot keys are grabbed; the log keeps the earlier launch's lines.
    const auto launch = [&](QProcess& app) {
        const auto audits = [&] { return logText(home).count("Shortcut registration audit (session idle)"); };
        const qsizetype before = audits();
        return startAndAwaitLaunch(app, home) && waitWhileRunning(
                                                     app, [&] { return audits() > before; }, 15000);
    };
    QProcess app;
    ASSERT_TRUE(launch(app)) << logText(home).toStdString();
    xdotool({"key", "--clearmodifiers", "super+shift+5"});
    ASSERT_TRUE(waitServing(
        app, [] { return !windowGeometry(promptTitle).isEmpty(); }, 15000))
        << logText(home).toStdString();
    EXPECT_EQ(accessibilityEnabled(), false) << "asked first";
    const QString prompt = run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", promptTitle});
    ASSERT_TRUE(activateAndAwaitFocus(prompt.section(u'\n', 0, 0)));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            return logText(home).contains("Smart element capture: accessibility answer {answer=declined}");
        },
        10000))
        << logText(home).toStdString();
    EXPECT_TRUE(waitServing(
        app, [] { return windowGeometry(promptTitle).isEmpty(); }, 5000));
    EXPECT_FALSE(logText(home).contains("Smart element capture started"));
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(accessibilityEnabled(), false);
    EXPECT_EQ(toolkitAccessibility(), toolkitBefore);

    // The next capture the person asks for says again why it cannot start, and offers the switch.
    QProcess again;
    ASSERT_TRUE(launch(again)) << logText(home).toStdString();
    xdotool({"key", "--clearmodifiers", "super+shift+5"});
    ASSERT_TRUE(waitServing(
        again, [] { return !windowGeometry(promptTitle).isEmpty(); }, 15000))
        << logText(home).toStdString();
    EXPECT_TRUE(
        logText(home).contains("Smart element capture: accessibility declined earlier; asking again"));
    const QString second = run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", promptTitle});
    ASSERT_TRUE(activateAndAwaitFocus(second.section(u'\n', 0, 0)));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitServing(
        again, [] { return windowGeometry(promptTitle).isEmpty(); }, 5000));
    EXPECT_FALSE(logText(home).contains("Smart element capture started"));
    again.terminate();
    ASSERT_TRUE(again.waitForFinished(10000));
    EXPECT_EQ(accessibilityEnabled(), false);
    EXPECT_EQ(toolkitAccessibility(), toolkitBefore);
}
