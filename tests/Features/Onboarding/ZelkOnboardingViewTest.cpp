/*
 * Checks the onboarding panel from the mapping of a capture permission to its row up to the splash
 * controller that decides whether the panel appears. The row mapping is called as a static
 * function, without a widget. The widget tests build a view from closures over a fixture, click or
 * type, and then read the counters that those closures raised. The fixture's base supplies the
 * localization, the system appearance and the defaults, so a test changes the colour scheme or a
 * stored flag there before the view or splash reads it.
 */
#include "Features/Onboarding/ZelkOnboardingView.h"
#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "Features/Onboarding/ZelkOnboardingWindowController.h"
#include "Features/Splash/SplashWindowController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Appearance/ThemeManager.h"
#include "support/FakeSystemAppearance.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/ViewRendering.h"

#include "Features/Splash/SplashSettings.h"
#include "OnboardingTestEnvironment.h"
#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Row = ZelkOnboardingView::ScreenRecordingRow;
using Action = ZelkOnboardingView::PermissionAction;
using Status = ScreenRecordingPermissionStatus;

// The relaunch flag matters only once permission is granted: the first case sets it too, yet the
// row still asks for access. The two plain granted cases differ in that flag alone.
TEST(ZelkOnboardingView, ThePermissionRowFollowsTheCaptureManager) {
    const struct {
        Status status;
        bool relaunch;
        Row row;
    } cases[] = {
        {Status::notGranted(),
         true,
         {"Required for screenshots and recordings", PermissionRowStatus::needsAction("Grant Access"),
          Action::requestPermission}},
        {Status::granted(),
         true,
         {"Enabled in the system settings. Relaunch Zelk Rovozizoro to start capturing.",
          PermissionRowStatus::needsAction("Relaunch"), Action::relaunch}},
        {Status::granted(),
         false,
         {"Required for screenshots and recordings", PermissionRowStatus::available("Available"),
          Action::none}},
        // A Wayland desktop: blocked, with the manager's own text.
        {Status::grantedButUnavailableDueToAppIdentity("Other windows cannot be read on Wayland."),
         false,
         {"Other windows cannot be read on Wayland.",
          PermissionRowStatus::blocked("Unavailable", "Refresh Status"), Action::checkPermission}},
    };
    // The whole row is compared, so text, button and action must change together.
    for (const auto& c : cases)
        EXPECT_EQ(ZelkOnboardingView::screenRecordingRow(c.status, c.relaunch), c.row)
            << c.row.description.toStdString();
}

// The service closures capture this fixture and read its fields when called, so a test can change
// the status or the relaunch flag without rebuilding the services. Views are locals of the test
// body and are gone before the fixture is.
struct PanelFixture : OnboardingTestEnvironment {
    Status status = Status::granted();
    bool relaunchNeeded = false;
    int relaunches = 0;
    int completions = 0;
    int dismissals = 0;

    ZelkOnboardingView::Services services() {
        ZelkOnboardingView::Services s;
        s.permissionStatus = [this] { return status; };
        s.requiresRelaunchToActivate = [this] { return relaunchNeeded; };
        // An empty expected<void> means success, so the view is told that the relaunch has begun
        // although the process carries on.
        s.relaunch = [this]() -> std::expected<void, AppRelaunchError> {
            ++relaunches;
            return {};
        };
        // Only the area shortcut has keys. The other kinds return nothing, which must leave their
        // cap rows out instead of showing empty ones.
        s.keyCaps = [](GlobalShortcutKind kind) -> std::optional<QStringList> {
            if (kind == GlobalShortcutKind::area)
                return QStringList{"Super", "Shift", "A"};
            return std::nullopt; // disabled or cleared
        };
        s.markOnboardingCompleted = [this] { ++completions; };
        return s;
    }
    // Searches the descendants, not the root itself, for an exact accessible name and returns the
    // first match, or null when there is none.
    template <typename T> static T* named(QWidget& root, const QString& name) {
        for (auto* w : root.findChildren<T*>())
            if (w->accessibleName() == name)
                return w;
        return nullptr;
    }
};

TEST_F(PanelFixture, ShowsTheCurrentCapsAndFinishesOnGetStartedAndReturn) {
    ZelkOnboardingView view(
        services(), [this] { ++dismissals; }, localization);
    view.resize(600, 720);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(named<QWidget>(view, "Super Shift A"));
    int capRows = 0;
    // A row announces its keys joined by spaces, as in "Super Shift A". Counting by a part of the
    // name would also catch a second row with other keys.
    for (auto* w : view.findChildren<QWidget*>())
        capRows += w->accessibleName().contains("Super") ? 1 : 0;
    EXPECT_EQ(capRows, 1); // recording and OCR have none here, the hub never

    named<QAbstractButton>(view, "Get Started")->click();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(dismissals, 1);
    // The dismissal callback only counts and does not close the view, so the same view can still
    // take Return and complete a second time.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(completions, 2);
}

TEST_F(PanelFixture, RelaunchesOnceAndLogsAFailure) {
    // Set before the view is built, so that its permission row offers the Relaunch button looked
    // up below.
    relaunchNeeded = true;
    ZelkOnboardingView view(services(), {}, localization);
    QAbstractButton* relaunch = named<QAbstractButton>(view, "Relaunch");
    ASSERT_TRUE(relaunch);
    relaunch->click();
    // The first relaunch reported success, so the view is still waiting for the process to end and
    // this click must not reach the service.
    relaunch->click();
    EXPECT_EQ(relaunches, 1);

    // The recorder is handed to no one, so it has to exist before the click whose log entry it
    // should catch.
    RecordingLogger logger;
    ZelkOnboardingView::Services failing = services();
    failing.relaunch = []() -> std::expected<void, AppRelaunchError> {
        return std::unexpected(AppRelaunchError{"no executable"});
    };
    ZelkOnboardingView second(failing, {}, localization);
    named<QAbstractButton>(second, "Relaunch")->click();
    // A failed relaunch must take the view out of its relaunching state, unlike the successful one
    // above.
    EXPECT_FALSE(second.isRelaunching());
    const auto entries = logger.entries("Onboarding relaunch failed");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().context->value("error"), QStringLiteral("no executable"));
}

TEST_F(PanelFixture, RendersInLightAndDark) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        system.setColorScheme(scheme);
        ZelkOnboardingView view(services(), {}, localization);
        view.resize(600, 720);
        const QImage image = ViewRendering::grab(view);
        ViewRendering::saveArtifact(image, scheme == ColorScheme::dark ? "onboarding-panel-dark"
                                                                       : "onboarding-panel-light");
        // This point is 10 rows above the lower edge of the 600 by 720 view, at the far left,
        // where only the background should show.
        const QColor corner = image.pixelColor(3, 710);
        EXPECT_TRUE(ViewRendering::near(corner, TolvDesignSystem::surfaceBase(scheme), 8))
            << corner.name().toStdString();
        // A blank panel would pass the corner check, so the drawn content must also span more than
        // 500 of the 720 rows.
        EXPECT_GT(ViewRendering::inkBounds(image, TolvDesignSystem::surfaceBase(scheme), 40).height(), 500);
    }
}

// The panel shows when it is forced, when onboarding is not completed, or when capture is not
// permitted. The one case that stays hidden is completed, permitted and not forced.
TEST_F(PanelFixture, SplashShowsThePanelUnlessOnboardingIsDoneAndCaptureAllowed) {
    bool permitted = true;
    ZelkOnboardingWindowController panel({[this] { return services(); }, {}, [] { return true; }, {}, {}});
    SplashWindowController splash(
        defaults, [&] { return permitted; }, panel);
    const struct {
        bool completed;
        bool permitted;
        bool force;
        bool shows;
    } cases[] = {
        {false, true, false, true},
        {true, true, false, false},
        {true, false, false, true},
        {true, true, true, true},
    };
    for (const auto& c : cases) {
        // One splash controller serves all the cases, so the stored flag and the permission have
        // to be in place before show reads them.
        defaults.set(SplashSettings::onboardingCompleted.name(), c.completed);
        permitted = c.permitted;
        splash.show(c.force);
        EXPECT_EQ(panel.isShown(), c.shows) << c.completed << c.permitted << c.force;
        if (panel.window()) {
            const QWidget* shown = panel.window();
            panel.show(); // shown already: no second window
            EXPECT_EQ(panel.window(), shown);
            // Closing has to clear the controller's window. Otherwise the next case would find the
            // panel still shown, and the hidden case would fail.
            panel.window()->close();
        }
        EXPECT_FALSE(panel.window());
    }
}

} // namespace
