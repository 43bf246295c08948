#include "AccessibleControls.h"
#include "ProcessTestSupport.h"
#include "SettingsProcessFixture.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// The first run of a person: the onboarding panel, the what's-new window a moment later, the
// tray's offer of the next campaign, a second launch that shows neither, and Restart Onboarding.
class OnboardingProcess : public SettingsProcessFixture {
protected:
    QString campaigns = home.filePath("campaigns.json");

    void SetUp() override {
        SettingsProcessFixture::SetUp();
        writeTestFile(campaigns, R"({"campaigns": [
            {"id": "first-feature", "isEnabled": true, "screens": [
                {"id": "welcome_intro", "title": "whats-new.welcome.title",
                 "description": "whats-new.welcome.description", "customImageName": "AppIcon"}]},
            {"id": "second-feature", "isEnabled": true, "menuTitle": "Meet the Second Feature", "screens": [
                {"id": "keys", "title": "Second", "description": "More", "shortcutKeys": ["Super", "E"]}]}]})");
    }
    // With the campaign file the application ships, or with the test's two campaigns.
    void launch(FirstRun firstRun, bool testCampaigns = false) {
        QProcessEnvironment env = environmentFor(home, true, firstRun);
        if (testCampaigns)
            env.insert("ZR_FEATURE_INTRO_CAMPAIGNS", campaigns);
        app.setProcessEnvironment(env);
        app.start(executable(), {});
        ASSERT_TRUE(app.waitForStarted());
        ASSERT_TRUE(waitWhileRunning(
            app, [&] { return logText(home).contains("App launch sequence started"); }, 30000));
    }
    void quit() {
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        ASSERT_TRUE(app.waitForFinished(10000));
    }
    UserDefaults stored() { return UserDefaults(defaultsPath); }
    static QString windowId(const QString& title) {
        return run("xdotool", {"search", "--onlyvisible", "--name", title}).section(u'\n', 0, 0);
    }
    bool waitForWindow(const QString& title, int timeoutMs = 15000) {
        return waitServing(
            app, [&] { return !windowGeometry(title).isEmpty(); }, timeoutMs);
    }
    QList<QRect> named(const QString& name) { return accessibleExtents(app.processId(), name); }
};

const QString panelTitle = QStringLiteral("^Zelk Rovozizoro$");
const QString introTitle = QStringLiteral("^What's New$");

TEST_P(OnboardingProcess, FirstRunShowsThePanelAndTheCampaignOnce) {
    launch(FirstRun::pending);

    // The panel: 600 × 720 centred on the 1920 × 1080 screen; a title bar may push it down.
    ASSERT_TRUE(waitForWindow(panelTitle)) << logText(home).right(2000).toStdString();
    const QRect panel = windowGeometry(panelTitle);
    EXPECT_EQ(panel.size(), QSize(600, 720));
    EXPECT_EQ(panel.x(), 660);
    EXPECT_GE(panel.y(), 180);
    EXPECT_LE(panel.y(), 180 + 40);
    ASSERT_TRUE(waitServing(
        app, [&] { return !named("Welcome to Zelk Rovozizoro").isEmpty(); }, 10000));
    ASSERT_TRUE(waitServing(
        app, [&] { return !named("Super Shift A").isEmpty(); }, 10000))
        << QStringList(accessibleNames(app.processId()).values()).join(" | ").toStdString();
    const QRect caps = named("Super Shift A").first();
    const QRect area = named("Area Capture").first();
    EXPECT_GT(caps.left(), area.right());
    EXPECT_LT(std::abs(caps.center().y() - area.center().y()), 30);
    EXPECT_TRUE(panel.contains(caps.center()));

    // A moment after launch the shipped campaign's window, above the others, recorded as seen.
    ASSERT_TRUE(waitForWindow(introTitle, 10000));
    EXPECT_EQ(windowGeometry(introTitle).size(), QSize(320, 420));
    EXPECT_TRUE(run("xprop", {"-id", windowId(introTitle), "_NET_WM_STATE"}).contains("_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(waitServing(
        app, [&] { return stored().optionalStringArray("seenFeatureCampaigns") == shippedCampaignIds(); },
        5000));

    // Return finishes onboarding.
    xdotool({"windowactivate", "--sync", windowId(panelTitle)});
    waitServing(
        app, [&] { return run("xdotool", {"getactivewindow"}) == windowId(panelTitle); }, 5000);
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitServing(
        app, [&] { return windowGeometry(panelTitle).isEmpty(); }, 5000));
    EXPECT_TRUE(waitServing(
        app, [&] { return stored().boolValue("onboardingCompleted"); }, 5000));
    quit();

    // The next launch shows neither window: the campaign's moment is given time to pass.
    launch(FirstRun::pending);
    waitServing(
        app, [] { return false; }, 3000);
    EXPECT_TRUE(windowGeometry(panelTitle).isEmpty());
    EXPECT_TRUE(windowGeometry(introTitle).isEmpty());
}

TEST_P(OnboardingProcess, TheTrayOffersTheNextCampaign) {
    QProcess tray;
    ZR_START_TRAYER(tray);
    ShownPopupMenus popups;
    ASSERT_TRUE(popups.isRegistered());
    launch(FirstRun::done, true);
    // The first campaign opens at launch and counts as seen.
    ASSERT_TRUE(waitForWindow(introTitle, 10000)) << logText(home).right(2000).toStdString();
    EXPECT_TRUE(waitServing(
        app,
        [&] {
            const QStringList seen =
                stored().optionalStringArray("seenFeatureCampaigns").value_or(QStringList());
            return seen.contains("first-feature") && !seen.contains("second-feature");
        },
        5000));
    ASSERT_TRUE(waitServing(
        app, [] { return !trayIconRect().isEmpty(); }, 15000))
        << "no tray icon";
    const auto menuNames = [&] {
        QSet<QString> names;
        popups.collect(app.processId(), names);
        return names;
    };
    clickAt(trayIconRect().center());
    EXPECT_TRUE(waitServing(
        app, [&] { return menuNames().contains("Meet the Second Feature"); }, 10000))
        << QStringList(menuNames().values()).join(" | ").toStdString();
    xdotool({"key", "Escape"});
}

TEST_P(OnboardingProcess, RestartOnboardingShowsThePanelAgain) {
    launch(FirstRun::done);
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/general"));
    ASSERT_TRUE(waitServing(
        app, [&] { return !named("Restart Onboarding").isEmpty(); }, 15000));
    // The help section is at the foot of the pane.
    for (int i = 0;
         i < 4 && accessibleExtents(app.processId(), "Restart Onboarding", ATSPI_ROLE_PUSH_BUTTON).isEmpty();
         ++i) {
        const QRect label = named("Restart Onboarding").first();
        xdotool(
            {"mousemove", QString::number(label.center().x()), QString::number(label.center().y() - 100)});
        for (int j = 0; j < 10; ++j)
            xdotool({"click", "5"});
    }
    const QList<QRect> button =
        accessibleExtents(app.processId(), "Restart Onboarding", ATSPI_ROLE_PUSH_BUTTON);
    ASSERT_FALSE(button.isEmpty());
    clickAt(button.first().center());
    ASSERT_TRUE(waitForWindow(panelTitle)) << logText(home).right(2000).toStdString();
    EXPECT_TRUE(logText(home).contains("Onboarding requested from notification"));
    EXPECT_FALSE(stored().boolValue("onboardingCompleted"));
}

// In a sandbox without a remembered configuration folder, start-up opens the paged window at
// its configuration-folder page once; the folder dialog grants the folder and config.toml appears.
TEST_P(OnboardingProcess, TheSandboxedStartUpAsksForTheConfigurationFolderOnce) {
    const QString flowTitle = QStringLiteral("^Zelk Rovozizoro Onboarding$");
    QProcessEnvironment env = environmentFor(home, true);
    env.insert("APP_SANDBOX_CONTAINER_ID", "zelk-test");
    app.setProcessEnvironment(env);
    app.start(executable(), {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(waitForWindow(flowTitle, 20000)) << logText(home).right(2000).toStdString();
    EXPECT_TRUE(logText(home).contains("Configuration access onboarding scheduled"));
    ASSERT_TRUE(waitServing(
        app, [&] { return !named("Set Up config.toml").isEmpty(); }, 10000));
    EXPECT_FALSE(named("Step 1 of 1").isEmpty());
    EXPECT_TRUE(named("Back").isEmpty());

    const QList<QRect> grant = accessibleExtents(app.processId(), "Grant Access", ATSPI_ROLE_PUSH_BUTTON);
    ASSERT_FALSE(grant.isEmpty());
    clickAt(grant.last().center());
    ASSERT_TRUE(waitForWindow("^Grant Config Folder Access$", 10000));
    xdotool({"windowactivate", "--sync", windowId("^Grant Config Folder Access$")});
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "20", home.path()});
    xdotool({"key", "Return"});
    const QString config = home.filePath(".config/zelk-screenshot/config.toml");
    EXPECT_TRUE(waitServing(
        app, [&] { return QFile::exists(config); }, 10000))
        << logText(home).right(1500).toStdString();
    EXPECT_TRUE(waitServing(
        app, [&] { return !named("config.toml is ready.").isEmpty(); }, 10000));
    const QList<QRect> proceed = accessibleExtents(app.processId(), "Continue", ATSPI_ROLE_PUSH_BUTTON);
    ASSERT_FALSE(proceed.isEmpty());
    clickAt(proceed.first().center());
    EXPECT_TRUE(waitServing(
        app, [&] { return windowGeometry(flowTitle).isEmpty(); }, 5000));
    quit();

    app.setProcessEnvironment(env);
    app.start(executable(), {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).count("App launch sequence started") == 2; }, 30000));
    waitServing(
        app, [] { return false; }, 2500);
    EXPECT_TRUE(windowGeometry(flowTitle).isEmpty());
    EXPECT_EQ(logText(home).count("Splash window presenting"), 1);
}

INSTANTIATE_TEST_SUITE_P(Compositing, OnboardingProcess, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "WithCompositor" : "WithoutCompositor";
                         });

} // namespace
