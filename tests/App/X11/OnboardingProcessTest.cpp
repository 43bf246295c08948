// The first run as a person meets it: the onboarding panel, the what's-new window a moment later,
// Return to finish, the tray's offer of the next campaign, and Restart Onboarding in the settings.
#include "AccessibleControls.h"
#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "SettingsProcessFixture.h"
#include "support/PeerSkip.h"
#include "support/X11WindowSearch.h"

#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <csignal>

#include <atspi/atspi.h>

namespace {

// The ids of the mapped top-level windows whose name matches `pattern`.
QStringList windowsMatching(const QString& pattern) {
    return run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", pattern})
        .split(u'\n', Qt::SkipEmptyParts);
}

// The client rectangle of a window in root coordinates, as xwininfo reads it.
QRect clientRect(const QString& id) {
    const QString info = run(QStringLiteral("xwininfo"), {"-id", id});
    const auto field = [&](const char* name) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return re.match(info).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

// Whether the window is drawn fully opaque: its fade in, if any, is over.
bool fullyOpaque(const QString& id) {
    const QString value = run(QStringLiteral("xprop"), {"-id", id, "_NET_WM_WINDOW_OPACITY"});
    return value.contains(QStringLiteral("not found")) || value.contains(QStringLiteral("= 4294967295"));
}

// The settings tests' fixture: its home holds nothing but the export folder setting, so the
// application meets it as a first run.
class OnboardingProcess : public SettingsProcessFixture {
protected:
    void launch(QProcessEnvironment env) {
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        app.setProcessEnvironment(env);
        startApplication(app, {});
        ASSERT_TRUE(app.waitForStarted());
        ASSERT_TRUE(waitServing(
            app, [&] { return logText(home).contains("App launch sequence started"); }, 30000))
            << (app.state() == QProcess::NotRunning
                    ? QStringLiteral("exited with %1: %2").arg(app.exitCode()).arg(app.readAllStandardError())
                    : logText(home))
                   .toStdString();
    }
    void stop() {
        if (app.state() == QProcess::NotRunning)
            return;
        app.terminate();
        if (!app.waitForFinished(5000))
            app.kill();
        app.waitForFinished(2000);
    }
    // The mapped onboarding panel (titled as the application itself), at its full size.
    QString panel(int timeoutMs = 10000) {
        QString found;
        waitServing(
            app,
            [&] {
                for (const QString& id : windowsMatching(QStringLiteral("^Zelk Rovozizoro$")))
                    if (clientRect(id).size() == QSize(600, 720)) {
                        found = id;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
    QString whatsNew(int timeoutMs = 10000) {
        QString found;
        waitServing(
            app,
            [&] {
                const QStringList ids = windowsMatching(QStringLiteral("^What's New"));
                found = ids.value(0);
                return !found.isEmpty();
            },
            timeoutMs);
        return found;
    }
    UserDefaults stored() const { return UserDefaults(defaultsPath); }
    // A first launch on a desktop without a tray host, until the host's seconds are up with the
    // onboarding and What's New open; `id` is the onboarding panel's.
    void launchWithoutATrayHost(QString& id) {
        QProcessEnvironment env = environmentFor(home, true, FirstRun::asFound);
        env.insert("ZR_TRAY_HOST_WAIT_MS", "1500");
        launch(env);
        id = panel();
        ASSERT_FALSE(id.isEmpty()) << run("xwininfo", {"-root", "-tree"}).toStdString();
        ASSERT_FALSE(whatsNew().isEmpty());
        ASSERT_TRUE(waitServing(
            app,
            [&] {
                return logText(home).contains(
                    "No tray host; the settings window stands in once our windows close");
            },
            15000))
            << logText(home).right(2000).toStdString();
    }
    // What's New closed by its close button, then Get Started on the panel `id`: the settings
    // window stands in for the icon, once.
    void finishAndAwaitTheStandIn(const QString& id) {
        clickAt(named("Close", ATSPI_ROLE_PUSH_BUTTON).center());
        ASSERT_TRUE(waitServing(
            app, [&] { return windowsMatching(QStringLiteral("^What's New")).isEmpty(); }, 5000));
        const QRect getStarted = named("Get Started", ATSPI_ROLE_PUSH_BUTTON);
        ASSERT_TRUE(clientRect(id).contains(getStarted.center()));
        clickAt(getStarted.center());
        ASSERT_TRUE(waitServing(
            app, [&] { return stored().optionalBool("onboardingCompleted") == true; }, 5000));
        EXPECT_TRUE(waitServing(
            app, [&] { return !windowsMatching(QStringLiteral("^General — Zelk Rovozizoro$")).isEmpty(); },
            10000))
            << logText(home).right(2000).toStdString();
        EXPECT_EQ(logText(home).count("No tray host; the settings window stands in {"), 1);
    }
    // The frame rule puts the frame at (660, 180), the client inside the title bar and border, once
    // the opening is over. Read in one look once the window manager has framed it: it moves the
    // frame and the client apart.
    void expectPlacedAtRest(const QString& id) {
        std::optional<X11WindowPlacement> placed;
        EXPECT_TRUE(waitServing(
            app,
            [&] {
                placed = windowPlacement(id.toULong());
                return placed && placed->managed() && placed->frame.x == 660 && placed->frame.y == 180 &&
                       placed->client.width == 600 && placed->client.height == 720 && fullyOpaque(id);
            },
            10000))
            << "client " << (placed ? placed->client.x : -1) << "," << (placed ? placed->client.y : -1)
            << " frame " << (placed ? placed->frame.x : -1) << "," << (placed ? placed->frame.y : -1)
            << (placed && placed->hasExtents ? "" : " without extents")
            << (fullyOpaque(id) ? "" : " still fading in");
    }
    QRect named(const QString& name, AtspiRole role = ATSPI_ROLE_INVALID) {
        return awaitAccessible(app, name, role);
    }
};

TEST_P(OnboardingProcess, FirstLaunchShowsThePanelThenTheCampaignAndReturnFinishes) {
    launch(environmentFor(home, true, FirstRun::asFound));
    const QString id = panel();
    ASSERT_FALSE(id.isEmpty()) << run("xwininfo", {"-root", "-tree"}).toStdString();
    expectPlacedAtRest(id);

    const QRect title = named("Welcome to Zelk Rovozizoro");
    EXPECT_FALSE(title.isEmpty());
    const QRect area = named("Area Capture");
    const QRect caps = named("Super Shift A");
    ASSERT_FALSE(area.isEmpty());
    ASSERT_FALSE(caps.isEmpty())
        << QStringList(accessibleNames(app.processId()).values()).join(" | ").toStdString();
    EXPECT_GT(caps.left(), area.right());
    EXPECT_LT(std::abs(caps.center().y() - area.center().y()), 24);

    // A moment after the launch the campaign opens above the others, and counts as seen at once.
    const QString campaign = whatsNew();
    ASSERT_FALSE(campaign.isEmpty());
    EXPECT_EQ(clientRect(campaign).size(), QSize(320, 420));
    EXPECT_TRUE(run("xprop", {"-id", campaign, "_NET_WM_STATE"}).contains("_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(waitServing(
        app, [&] { return stored().optionalStringArray("seenFeatureCampaigns") == shippedCampaignIds; },
        5000));

    // Return on the panel finishes onboarding and closes it. The campaign asks for the keyboard
    // once it is first drawn, which may come after it is mapped: the panel is activated once that
    // request was served, or the key would go to the campaign.
    EXPECT_TRUE(waitServing(
        app, [&] { return run(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed() == campaign; },
        5000));

    // A tap on the panel's drag band moves nothing, with jitter or without; a slow drag moves it
    // by the pointer's way.
    const QRect client = clientRect(id);
    for (const Tap tap : {Tap::still, Tap::flick})
        EXPECT_TRUE(tapLeavesWindowInPlace(id, client.topLeft() + QPoint(client.width() / 2, 30), tap));
    EXPECT_TRUE(dragMovesWindowBy(id, client.topLeft() + QPoint(client.width() / 2, 30), QPoint(-120, 50)));

    // Minimised and back, the panel has kept the campaign: only its close takes the campaign along.
    xdotool({"windowminimize", "--sync", id});
    xdotool({"windowactivate", "--sync", id});
    EXPECT_TRUE(waitServing(
        app, [&] { return run(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed() == id; }, 5000));
    EXPECT_FALSE(waitServing(
        app, [&] { return windowsMatching(QStringLiteral("^What's New")).isEmpty(); }, 1000))
        << "What's New closed with the minimised onboarding";

    xdotool({"windowactivate", "--sync", id});
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitServing(
        app, [&] { return windowsMatching(QStringLiteral("^Zelk Rovozizoro$")).isEmpty(); }, 5000));
    EXPECT_TRUE(waitServing(
        app, [&] { return stored().optionalBool("onboardingCompleted") == true; }, 5000));

    // The campaign opened over the onboarding closes with it: alone it floated over later work.
    EXPECT_TRUE(waitServing(
        app, [&] { return windowsMatching(QStringLiteral("^What's New")).isEmpty(); }, 5000))
        << "What's New outlived the onboarding";

    // Restart Onboarding in the General pane brings the panel back.
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/general", FirstRun::asFound));
    ASSERT_TRUE(waitServing(
        app, [] { return !windowsMatching(QStringLiteral("^General")).isEmpty(); }, 10000));
    const QRect settings = clientRect(windowsMatching(QStringLiteral("^General")).value(0));
    // The button sits down the pane: scrolled into view, as a person would.
    ASSERT_FALSE(named("Restart Onboarding", ATSPI_ROLE_PUSH_BUTTON).isEmpty());
    const QRect restart = scrolledIntoView(app.processId(), [&] {
        return accessibleExtents(app.processId(), "Restart Onboarding", ATSPI_ROLE_PUSH_BUTTON).value(0);
    });
    ASSERT_TRUE(settings.contains(restart.center())) << restart.x() << "," << restart.y();
    clickAt(restart.center());
    EXPECT_FALSE(panel().isEmpty()) << logText(home).right(2000).toStdString();
    EXPECT_TRUE(logText(home).contains("Onboarding requested from notification"));
    EXPECT_FALSE(stored().hasStoredValue("onboardingCompleted"));

    // Finished again, a second launch shows neither window.
    xdotool({"windowactivate", "--sync", panel()});
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitServing(
        app, [&] { return stored().optionalBool("onboardingCompleted") == true; }, 5000));
    stop();
    launch(environmentFor(home, true, FirstRun::asFound));
    waitServing(
        app, [] { return false; }, 3000);
    EXPECT_TRUE(windowsMatching(QStringLiteral("^Zelk Rovozizoro$")).isEmpty());
    EXPECT_TRUE(windowsMatching(QStringLiteral("^What's New")).isEmpty());
}

// On a loaded desktop the window manager may frame the panel only after its opening could have run
// (stopped here until then): the panel still lands at its place, not a title bar off.
TEST_P(OnboardingProcess, APanelFramedLateLandsWhereItBelongs) {
    const auto manager = static_cast<pid_t>(qEnvironmentVariableIntValue("ZR_TEST_WM_PID"));
    ASSERT_GT(manager, 0) << "the test desktop names its window manager's process";
    ASSERT_EQ(::kill(manager, SIGSTOP), 0);
    const auto resume = qScopeGuard([manager] { ::kill(manager, SIGCONT); });
    launch(environmentFor(home, true, FirstRun::asFound));
    // The panel's window, made and waiting to be mapped: the one of its title at about its size
    // (the application's other windows take its name too).
    QString id;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            const QString found = run(QStringLiteral("xdotool"), {"search", "--name", "^Zelk Rovozizoro$"});
            for (const QString& candidate : found.split(u'\n', Qt::SkipEmptyParts))
                if (const QSize size = clientRect(candidate).size();
                    size.width() >= 580 && size.height() >= 700) {
                    id = candidate;
                    return true;
                }
            return false;
        },
        10000));
    // Unframed, the panel may fade in to its end or wait for its frame: the manager goes on at
    // the end, or after a second in which nothing came.
    waitServing(
        app, [&] { return fullyOpaque(id); }, 1000);
    ::kill(manager, SIGCONT);
    expectPlacedAtRest(id);
}

// A first run on a desktop without a tray host: the onboarding is open when the host's seconds are
// up, and answered by the pointer; once it has closed the settings window stands in for the icon, so
// that a window of ours is left to reach the application by.
TEST_P(OnboardingProcess, WithoutATrayHostTheSettingsWindowComesAfterGetStarted) {
    QString id;
    launchWithoutATrayHost(id);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(windowsMatching(QStringLiteral("^General")).isEmpty()) << "over the onboarding";
    finishAndAwaitTheStandIn(id);
    EXPECT_TRUE(windowsMatching(QStringLiteral("^Zelk Rovozizoro$")).isEmpty());
}

// A capture during a first run without a tray host hides the onboarding and What's New only for its
// picture: neither has closed, so the settings window does not stand in in the middle of the
// capture, and both come back. Closed afterwards, they leave the settings window in their place.
TEST_P(OnboardingProcess, WithoutATrayHostACaptureDuringTheOnboardingClosesNothing) {
    QString id;
    launchWithoutATrayHost(id);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(send(home, "zurivedizoduvu://capture/fullscreen", FirstRun::asFound));
    ASSERT_TRUE(waitServing(
        app, [&] { return logText(home).contains("Capture saved: "); }, 15000))
        << logText(home).right(2000).toStdString();
    EXPECT_FALSE(panel().isEmpty()) << "the onboarding did not come back";
    EXPECT_FALSE(whatsNew().isEmpty()) << "What's New closed with the capture";
    EXPECT_TRUE(windowsMatching(QStringLiteral("^General")).isEmpty()) << "the settings window stood in";
    EXPECT_FALSE(logText(home).contains("No tray host; the settings window stands in {"));
    finishAndAwaitTheStandIn(id);
}

// The ids of the managed windows from the bottom of the stack to its top, as xdotool names them.
QStringList stackingOrder() {
    QStringList ids;
    const QString text = run(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(text); it.hasNext();)
        ids << QString::number(it.next().captured().toULong(nullptr, 16));
    return ids;
}

// What's New stays above the welcome panel it opened beside, but the settings window opened during
// the onboarding comes over it, at the centre they share, with the keyboard; the campaign's page
// arrows are named.
TEST_P(OnboardingProcess, TheSettingsOpenedDuringTheOnboardingComeAboveWhatsNew) {
    launch(environmentFor(home, true, FirstRun::asFound));
    const QString id = panel();
    ASSERT_FALSE(id.isEmpty()) << run("xwininfo", {"-root", "-tree"}).toStdString();
    const QString campaign = whatsNew();
    ASSERT_FALSE(campaign.isEmpty());
    EXPECT_TRUE(waitServing(
        app, [&] { return run(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed() == campaign; },
        5000));
    EXPECT_FALSE(named("Back", ATSPI_ROLE_PUSH_BUTTON).isEmpty());
    EXPECT_FALSE(named("Next", ATSPI_ROLE_PUSH_BUTTON).isEmpty());
    // The panel it opened with, clicked, stays below it.
    xdotool({"windowactivate", "--sync", id});
    waitServing(
        app, [&] { return run(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed() == id; }, 5000);
    EXPECT_GT(stackingOrder().indexOf(campaign), stackingOrder().indexOf(id));

    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/general", FirstRun::asFound));
    QString settings;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            settings = windowsMatching(QStringLiteral("^General")).value(0);
            return !settings.isEmpty() &&
                   run(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed() == settings;
        },
        10000))
        << run("xwininfo", {"-root", "-tree"}).toStdString();
    ASSERT_TRUE(clientRect(settings).contains(clientRect(campaign).center()));
    QStringList order;
    EXPECT_TRUE(waitServing(
        app,
        [&] {
            order = stackingOrder();
            return order.indexOf(settings) > order.indexOf(campaign) &&
                   !run("xprop", {"-id", campaign, "_NET_WM_STATE"}).contains("_NET_WM_STATE_ABOVE");
        },
        5000))
        << order.join(u' ').toStdString() << " settings " << settings.toStdString() << " campaign "
        << campaign.toStdString();
    EXPECT_FALSE(windowsMatching(QStringLiteral("^What's New")).isEmpty()) << "the campaign went";
}

// With two campaigns, the first opens at launch and the tray then offers the second by its title.
TEST_P(OnboardingProcess, TheTrayOffersTheNextCampaignUnderItsMenuTitle) {
    const QString campaigns = home.filePath("campaigns.json");
    writeTestFile(campaigns, R"({"campaigns": [
        {"id": "first", "isEnabled": true, "menuTitle": "First Look",
         "screens": [{"id": "one", "title": "whats-new.smart-capture.title", "description": "Plain words"}]},
        {"id": "second", "isEnabled": true, "menuTitle": "Second Look", "screens": []}]})");
    TrayHost tray;
    if (!tray.isRunning())
        ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
    ShownPopupMenus popups;
    ASSERT_TRUE(popups.isRegistered());
    QProcessEnvironment env = environmentFor(home, true);
    env.insert("ZR_FEATURE_INTRO_FILE", campaigns);
    launch(env);
    const QString campaign = whatsNew();
    ASSERT_FALSE(campaign.isEmpty()) << logText(home).right(2000).toStdString();
    EXPECT_FALSE(named("Smart Element Capture").isEmpty());
    EXPECT_TRUE(waitServing(
        app,
        [&] {
            return stored()
                .optionalStringArray("seenFeatureCampaigns")
                .value_or(QStringList())
                .contains("first");
        },
        5000));
    // A tap on its background moves nothing, nor one with jitter; Escape closes it, the keyboard
    // alone.
    const QRect card = clientRect(campaign);
    for (const Tap tap : {Tap::still, Tap::flick})
        EXPECT_TRUE(tapLeavesWindowInPlace(campaign, card.topLeft() + QPoint(card.width() / 2, 12), tap));
    ASSERT_TRUE(activateAndAwaitFocus(campaign));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitServing(
        app, [&] { return windowsMatching(QStringLiteral("^What's New")).isEmpty(); }, 5000));

    ASSERT_TRUE(waitServing(
        app, [] { return !trayIconRect().isEmpty(); }, 15000))
        << "no tray icon";
    const auto menuNames = [&] {
        QSet<QString> names;
        popups.collect(app.processId(), names);
        return names;
    };
    popups.forget();
    ASSERT_TRUE(clickTrayIcon(home));
    ASSERT_TRUE(waitServing(
        app, [&] { return menuNames().contains("Quit Zelk Rovozizoro"); }, 10000))
        << QStringList(menuNames().values()).join(" | ").toStdString();
    EXPECT_TRUE(menuNames().contains("Second Look"));
    EXPECT_FALSE(menuNames().contains("First Look"));
    xdotool({"key", "Escape"});
}

// A sandboxed run without a remembered folder opens the paged window at the folder page alone.
TEST_P(OnboardingProcess, SandboxedStartUpGrantsTheConfigurationFolder) {
    QProcessEnvironment env = environmentFor(home, true);
    env.insert("APP_SANDBOX_CONTAINER_ID", "zurivedizoduvu-test");
    launch(env);
    QString window;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            window = windowsMatching(QStringLiteral("^Welcome to Zelk Rovozizoro")).value(0);
            return !window.isEmpty();
        },
        10000))
        << logText(home).right(2000).toStdString();
    EXPECT_FALSE(named("1/1").isEmpty()); // one dot, filled
    EXPECT_TRUE(accessibleExtents(app.processId(), "Back").isEmpty());

    clickAt(named("Grant Access", ATSPI_ROLE_PUSH_BUTTON).center());
    QString dialog;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            dialog = windowsMatching(QStringLiteral("^Grant Config Folder Access")).value(0);
            return !dialog.isEmpty();
        },
        10000));
    xdotool({"windowactivate", "--sync", dialog});
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "10", home.path()});
    // A first Return may only take the completion. Another goes only once the dialog has had time to
    // close after the last one: a Return that reached the welcome window would press its Continue.
    const auto dialogGone = [&] {
        return windowsMatching(QStringLiteral("^Grant Config Folder Access")).isEmpty();
    };
    for (int i = 0; i < 3 && !dialogGone(); ++i) {
        xdotool({"key", "Return"});
        waitServing(app, dialogGone, 3000);
    }
    const QString config = home.filePath(".config/zelk-screenshot/config.toml");
    EXPECT_TRUE(waitServing(
        app, [&] { return QFile::exists(config); }, 10000));
    EXPECT_FALSE(named("config.toml is ready.").isEmpty()) << logText(home).right(2000).toStdString();

    clickAt(named("Continue", ATSPI_ROLE_PUSH_BUTTON).center());
    EXPECT_TRUE(waitServing(
        app, [&] { return windowsMatching(QStringLiteral("^Welcome to Zelk Rovozizoro")).isEmpty(); }, 5000));
    EXPECT_EQ(stored().optionalBool("configuration.accessOnboardingPrompted"), true);

    stop();
    launch(env);
    waitServing(
        app, [] { return false; }, 3000);
    EXPECT_TRUE(windowsMatching(QStringLiteral("^Welcome to Zelk Rovozizoro")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Compositing, OnboardingProcess, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});

} // namespace
