/*
 * Tests the one-panel onboarding from its sizes and colours up to its window. Pure functions are
 * checked with tables of inputs and results. The views get their state from two fixtures: one
 * holds a temporary defaults file and builds language managers on it, the other adds the callbacks
 * for permission, relaunch and shortcuts that a panel asks. Tests change the fixture's fields
 * between calls and then read the widgets, the counters or the stored defaults.
 */
#include "Features/Onboarding/Components/PermissionRow.h"
#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/DesignSystem/ZelkOnboardingMetrics.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "Features/Onboarding/ZelkOnboardingView.h"
#include "Features/Onboarding/ZelkOnboardingWindowController.h"
#include "Features/Splash/SplashWindowController.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/ViewRendering.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The list handed to the manager as the available languages. It has no regional forms except the
// two Chinese scripts, so tags such as de-AT or zh-TW have to be matched to an entry here.
const QStringList allLanguages{"en", "vi", "zh-Hans", "zh-Hant", "es", "ja", "ko", "ru", "fr", "de"};

// The frame is at most 600 by 720, keeps 16 points free on each side and is centred. For 500 by
// 600 that leaves 468 by 568 at (16, 16). A 10 by 20 screen would give a negative size, so both
// sides stop at 1. For 601 by 753 the top is (753 - 720) / 2 = 16.5, which becomes 17.
TEST(OnboardingFrame, FitsThePreferredSizeIntoTheVisibleFrame) {
    struct Case {
        QRectF visible;
        QRectF expected;
    };
    for (const Case& c :
         {Case{{0, 0, 1440, 900}, {420, 90, 600, 720}}, Case{{0, 0, 500, 600}, {16, 16, 468, 568}},
          Case{{0, 0, 1920, 1080}, {660, 180, 600, 720}}, Case{{100, 50, 10, 20}, {105, 60, 1, 1}},
          Case{{0, 0, 601, 753}, {16, 17, 569, 720}}})
        EXPECT_EQ(ZelkOnboardingMetrics::preferredFrame(c.visible), c.expected) << c.visible.width();
}

TEST(OnboardingDesignSystem, NoiseStartsAtTheSameGrainForEverySize) {
    // The sizes include a narrow and a flat one, so the opening bytes must not depend on the
    // tile's shape.
    for (const QSize size : {QSize(600, 720), QSize(1, 9), QSize(40, 3)}) {
        const auto bytes = TolvDesignSystem::noiseCellBytes(size.width(), size.height());
        ASSERT_GE(bytes.size(), 1u);
        EXPECT_EQ(bytes[0], 170);
        // A small tile may have fewer than three cells, and reading past the end would be
        // undefined.
        if (bytes.size() >= 3) {
            EXPECT_EQ(bytes[1], 191);
            EXPECT_EQ(bytes[2], 122);
        }
    }
    // A side of zero gives no cells at all, not one clipped cell.
    EXPECT_TRUE(TolvDesignSystem::noiseCellBytes(0, 100).empty());
    EXPECT_TRUE(TolvDesignSystem::noiseCellBytes(100, 0).empty());
    EXPECT_EQ(TolvDesignSystem::noiseCellBytes(1, 9).size(), 3u); // one column, clipped to 1 px
    const QImage tile = TolvDesignSystem::noiseTile(QSize(6, 6));
    // The byte is scaled to an opacity of at most 0.03: 170 / 255 * 0.03 is 0.02. The tolerance of
    // 0.004 is just over one step of an 8-bit alpha, 1 / 255.
    EXPECT_NEAR(tile.pixelColor(0, 0).alphaF(), 170 / 255.0 * 0.03, 0.004);
    // The second byte shows up further down the same column, at y = 4, so cells are filled
    // downwards first.
    EXPECT_NEAR(tile.pixelColor(1, 4).alphaF(), 191 / 255.0 * 0.03, 0.004);
    // The noise has to be repeatable: two tiles of the same size are equal pixel for pixel.
    EXPECT_EQ(tile, TolvDesignSystem::noiseTile(QSize(6, 6)));
}

// Each token is plain black in the light scheme and plain white in the dark one, and only the
// opacity differs from token to token.
TEST(OnboardingDesignSystem, TokensFollowTheScheme) {
    using T = TolvDesignSystem::ColorToken;
    struct Case {
        T token;
        double light, dark;
    };
    for (const Case& c :
         {Case{T::primary, 1.0, 1.0}, Case{T::secondary, 0.7, 0.85}, Case{T::cardFill, 0.04, 0.08},
          Case{T::buttonFill, 0.1, 0.25}, Case{T::secondaryButtonStroke, 0.15, 0.22}}) {
        const QColor light = TolvDesignSystem::color(c.token, ColorScheme::light);
        const QColor dark = TolvDesignSystem::color(c.token, ColorScheme::dark);
        // The mask drops the alpha byte, which rgb() reports as opaque, so only the colour itself
        // is compared.
        EXPECT_EQ(light.rgb() & 0xffffff, 0x000000u);
        EXPECT_EQ(dark.rgb() & 0xffffff, 0xffffffu);
        // An opacity kept in 8 bits can be off by half a step, about 0.002: 0.7 is stored as 179 /
        // 255 = 0.702.
        EXPECT_NEAR(light.alphaF(), c.light, 0.003);
        EXPECT_NEAR(dark.alphaF(), c.dark, 0.003);
    }
    EXPECT_EQ(TolvDesignSystem::surfaceBase(ColorScheme::light), QColor(242, 242, 247));
    EXPECT_EQ(TolvDesignSystem::surfaceBase(ColorScheme::dark), QColor(28, 28, 30));
    using S = TolvDesignSystem::ButtonStyle;
    EXPECT_EQ(TolvDesignSystem::buttonLook(S::primary, ColorScheme::light, true).fill,
              TolvDesignSystem::color(T::secondaryButtonFill, ColorScheme::light));
    // The third argument changes the fill only; the stroke stays that of the two-argument call.
    EXPECT_EQ(TolvDesignSystem::buttonLook(S::primary, ColorScheme::light, true).stroke,
              TolvDesignSystem::buttonLook(S::primary, ColorScheme::light).stroke);
    EXPECT_DOUBLE_EQ(TolvDesignSystem::buttonLook(S::secondary, ColorScheme::dark).pressedOpacity, 0.7);
}

// Owns the defaults that the language managers work on. The home comes first because the path of
// the defaults file is taken from it, and it is destroyed after them. A manager from manager() is
// given these defaults, so keep the fixture alive as long as the manager.
struct LanguageFixture {
    TempHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    std::unique_ptr<AppLanguageManager> manager(const QVariant& stored, QStringList preferred = {"de-AT"}) {
        // An invalid QVariant, written {} in the tests, leaves the key unset, which is the case of
        // a user who never chose a language.
        if (stored.isValid())
            defaults.set(AppLanguageManager::overrideKey, stored);
        return std::make_unique<AppLanguageManager>(defaults, allLanguages, preferred);
    }
};

TEST(OnboardingLocalizationController, ReadsTheStoredOverrideNormalised) {
    struct Case {
        QVariant stored;
        const char* selected;
        const char* effective;
    };
    // An override counts only as a list with a known language. zh-TW and zh-HK become zh-Hant, and
    // zh-cn becomes zh-Hans whatever its case. The unknown xx-YY and the bare string fr are both
    // read as no choice, so the selection is empty and de follows from the preferred de-AT.
    for (const Case& c :
         {Case{{}, "", "de"}, Case{QStringList{"zh-TW"}, "zh-Hant", "zh-Hant"},
          Case{QStringList{"zh-cn"}, "zh-Hans", "zh-Hans"}, Case{QStringList{"zh-HK"}, "zh-Hant", "zh-Hant"},
          Case{QStringList{"xx-YY"}, "", "de"}, Case{QStringLiteral("fr"), "", "de"}}) {
        // A new fixture for each case, so that no override is left over from the one before.
        LanguageFixture f;
        auto manager = f.manager(c.stored);
        OnboardingLocalizationController controller(*manager);
        EXPECT_EQ(controller.selectedLanguageIdentifier(), c.selected) << c.stored.toString().toStdString();
        EXPECT_EQ(controller.effectiveLanguageIdentifier(), c.effective) << c.stored.toString().toStdString();
        EXPECT_FALSE(controller.requiresRelaunchOnCompletion());
    }
    LanguageFixture f;
    // Neither an override nor a preferred language fits here, and English is the last resort.
    auto manager = f.manager({}, {"pt-BR"});
    EXPECT_EQ(OnboardingLocalizationController(*manager).effectiveLanguageIdentifier(), "en");
}

// A pick changes the controller's texts at once but reaches the defaults only through
// commitLanguageSelection(). The stored list is therefore still en after fr was picked, and
// becomes de after the commit.
TEST(OnboardingLocalizationController, PreviewsAPickAndStoresItOnlyOnCommit) {
    LanguageFixture f;
    auto manager = f.manager(QStringList{"en"});
    OnboardingLocalizationController controller(*manager);
    controller.selectLanguage("fr");
    EXPECT_TRUE(controller.requiresRelaunchOnCompletion());
    EXPECT_EQ(controller.string("permission-row.granted", "Granted"), "Accordée");
    // A key without a translation gives the caller's fallback, not the key and not an empty text.
    EXPECT_EQ(controller.string("permission-row.no-such-key", "Fallback"), "Fallback");
    EXPECT_EQ(f.defaults.optionalStringArray(AppLanguageManager::overrideKey), QStringList({"en"}));
    // Going back to the stored language takes the need for a relaunch away again: it depends on
    // the difference, not on whether a pick was made.
    controller.selectLanguage("en");
    EXPECT_FALSE(controller.requiresRelaunchOnCompletion());
    controller.selectLanguage("de");
    controller.commitLanguageSelection();
    EXPECT_EQ(f.defaults.optionalStringArray(AppLanguageManager::overrideKey), QStringList({"de"}));
}

TEST(OnboardingPermissionRow, FollowsItsStatus) {
    LanguageFixture f;
    auto manager = f.manager(QStringList{"en"});
    OnboardingLocalizationController localization(*manager);
    PermissionRow row("rectangle.dashed.badge.record", "Screen Recording", "Needed",
                      PermissionRowStatus::granted(), true, localization, ColorScheme::light);
    // isVisible() is true only when the parents are shown as well, so the checks below need the
    // row on screen.
    row.show();
    EXPECT_EQ(row.tagLabel()->text(), "Required");
    EXPECT_TRUE(row.grantedBadge()->isVisible());
    EXPECT_FALSE(row.actionButton()->isVisible());

    row.setStatus(PermissionRowStatus::blocked("Unavailable", "Refresh Status"));
    EXPECT_TRUE(row.actionButton()->isVisible());
    EXPECT_EQ(row.actionButton()->text(), "Refresh Status");
    EXPECT_TRUE(row.blockedBadge()->isVisible());
    EXPECT_EQ(row.blockedBadge()->toolTip(), "Unavailable");
    EXPECT_EQ(row.blockedBadge()->accessibleName(), "Unavailable");
    for (QLabel* label : row.findChildren<QLabel*>())
        EXPECT_NE(label->text(), "Unavailable"); // only the tooltip says why
    int grants = 0;
    QObject::connect(&row, &PermissionRow::grantRequested, [&] { ++grants; });
    // click() does nothing on a disabled button, so the count also proves that a blocked row can
    // still be acted on.
    row.actionButton()->click();
    EXPECT_EQ(grants, 1);

    PermissionRow optional("mic", "Microphone", "", PermissionRowStatus::needsAction("Grant"), false,
                           localization, ColorScheme::dark);
    EXPECT_EQ(optional.tagLabel()->text(), "Optional");
    localization.selectLanguage("fr");
    // The row takes its texts from the controller again here, so the tag follows the new language
    // without a new row.
    optional.retranslate();
    EXPECT_EQ(optional.tagLabel()->text(), "Facultative");
}

// The status and the relaunch flag together choose the row. A missing permission comes first:
// notGranted with the flag set still asks for access. Granted with the flag set offers the
// relaunch, and only granted without it shows the badge and has no button. A blocked status offers
// another check.
TEST(OnboardingPanel, ThePermissionRowReadsTheCaptureManagersState) {
    using V = ZelkOnboardingView;
    using K = PermissionRowStatus::Kind;
    struct Case {
        ScreenRecordingPermissionStatus status;
        bool relaunch;
        K kind;
        QString button;
        V::PermissionAction action;
    };
    const Case cases[] = {
        {ScreenRecordingPermissionStatus::notGranted(), true, K::needsAction, "Grant Access",
         V::PermissionAction::requestPermission},
        {ScreenRecordingPermissionStatus::granted(), true, K::needsAction, "Relaunch",
         V::PermissionAction::relaunch},
        {ScreenRecordingPermissionStatus::granted(), false, K::granted, "", V::PermissionAction::nothing},
        {ScreenRecordingPermissionStatus::grantedButUnavailableDueToAppIdentity("Needs an X11 session."),
         false, K::blocked, "Refresh Status", V::PermissionAction::checkPermission},
    };
    for (const Case& c : cases) {
        const auto p = V::permissionPresentation(c.status, c.relaunch);
        EXPECT_EQ(p.status.kind, c.kind);
        EXPECT_EQ(p.status.buttonTitle, c.button);
        EXPECT_EQ(p.action, c.action);
    }
    // The status carries its own reason, which becomes the description, while the short label
    // stays the same.
    EXPECT_EQ(V::permissionPresentation(cases[3].status, false).description, "Needs an X11 session.");
    EXPECT_EQ(V::permissionPresentation(cases[3].status, false).status.label, "Unavailable");
    EXPECT_TRUE(V::permissionPresentation(cases[1].status, true).description.contains("Relaunch"));
}

// Everything a panel asks for, with answers the test can change. The members build on each other
// in order: the defaults, then the manager, then the localization. The callbacks hold the
// fixture's address and read its fields when called, so it must outlive the view and must not be
// moved.
struct PanelFixture {
    LanguageFixture language;
    std::unique_ptr<AppLanguageManager> manager = language.manager(QStringList{"en"});
    OnboardingLocalizationController localization{*manager};
    ScreenRecordingPermissionStatus status = ScreenRecordingPermissionStatus::granted();
    bool requiresRelaunch = false;
    int relaunches = 0;
    bool relaunchFails = true;
    int dismissals = 0;

    ZelkOnboardingView::Dependencies dependencies(ColorScheme scheme = ColorScheme::light) {
        ZelkOnboardingView::Dependencies d;
        d.defaults = &language.defaults;
        d.localization = &localization;
        d.scheme = scheme;
        d.permissionStatus = [this] { return status; };
        d.requiresRelaunchToActivate = [this] { return requiresRelaunch; };
        d.relaunch = [this]() -> std::expected<void, AppRelaunchError> {
            // Counted before the outcome is chosen, so failed attempts are included.
            ++relaunches;
            if (relaunchFails)
                return std::unexpected(AppRelaunchError{"no exe"});
            return {};
        };
        d.keyCaps = [](GlobalShortcutKind kind) -> std::optional<QStringList> {
            if (kind == GlobalShortcutKind::area)
                return QStringList{"Super", "Shift", "A"};
            return std::nullopt; // the others disabled or cleared
        };
        return d;
    }
};

TEST(OnboardingPanel, ShowsTheBoundShortcutsAndGetStartedCompletes) {
    PanelFixture f;
    ZelkOnboardingView view(f.dependencies(), [&] { ++f.dismissals; });
    view.resize(600, 720);
    view.show();
    QApplication::setActiveWindow(&view); // Return is the window's shortcut
    EXPECT_EQ(view.keyCapsOf("area"), QStringList({"Super", "Shift", "A"}));
    // A shortcut without keys gives an empty list, the same for the callback's nullopt whichever
    // kind is asked.
    EXPECT_TRUE(view.keyCapsOf("recording").isEmpty());
    EXPECT_TRUE(view.keyCapsOf("menubar").isEmpty());
    EXPECT_FALSE(f.language.defaults.boolValue("onboardingCompleted"));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(f.language.defaults.boolValue("onboardingCompleted"));
    EXPECT_EQ(f.dismissals, 1);
    view.getStartedButton()->click();
    // The view does not hold back a second finish: each press calls the dismiss callback again.
    EXPECT_EQ(f.dismissals, 2);
}

TEST(OnboardingPanel, AFailedRelaunchIsLoggedAndCanBeTriedAgain) {
    RecordingLogger log;
    PanelFixture f;
    f.requiresRelaunch = true;
    ZelkOnboardingView view(f.dependencies(), [] {});
    EXPECT_EQ(view.permissionRow()->actionButton()->text(), "Relaunch");
    // A failure has to clear the relaunching state before the next press, or the second call would
    // be swallowed and the count would stop at 1.
    view.handleScreenRecordingAction();
    view.handleScreenRecordingAction();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.relaunches, 2); // each failed, so each press may try again
    EXPECT_FALSE(view.isRelaunching());
    // Fatal on a wrong count, because front() on an empty list is undefined.
    ASSERT_EQ(log.entries("Onboarding relaunch failed").size(), 2u);
    EXPECT_EQ(log.entries("Onboarding relaunch failed").front().context->value("error"), "no exe");

    // A relaunch that succeeds keeps its state, as the process is expected to end. Of the next two
    // presses only the first gets through: 2 + 1 = 3.
    f.relaunchFails = false;
    view.handleScreenRecordingAction();
    view.handleScreenRecordingAction();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.relaunches, 3); // one relaunch under way: the second press waits for it
}

TEST(OnboardingPanel, RendersInLightAndDark) {
    PanelFixture f;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The scheme goes in with the dependencies, so each one gets a view of its own.
        ZelkOnboardingView view(f.dependencies(scheme), [] {});
        view.resize(600, 720);
        view.show();
        const QImage image = ViewRendering::grab(view);
        ViewRendering::saveArtifact(image, scheme == ColorScheme::dark ? "onboarding-panel-dark"
                                                                       : "onboarding-panel-light");
        // The point lies near the lower left corner of the 600 by 720 panel, where the background
        // shows and no control does.
        EXPECT_TRUE(ViewRendering::near(image.pixelColor(5, 700), TolvDesignSystem::surfaceBase(scheme), 8));
    }
}

// The panel opens if onboarding is not completed, if the permission is missing, or if the caller
// passes true. The controller asks again on each show(): the defaults and the captured flag change
// between the calls, and the same object has to notice.
TEST(SplashWindowController, ShowsThePanelUnlessOnboardedWithPermission) {
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    bool permission = true;
    int panels = 0;
    SplashWindowController::Dependencies d;
    d.defaults = &defaults;
    d.hasPermission = [&] { return permission; };
    d.showOnboardingPanel = [&] { ++panels; };
    SplashWindowController splash(d);
    splash.show(false);
    EXPECT_EQ(panels, 1); // not completed yet
    defaults.set("onboardingCompleted", true);
    splash.show(false);
    EXPECT_EQ(panels, 1);
    // True opens the panel even though nothing is left to do.
    splash.show(true);
    EXPECT_EQ(panels, 2);
    permission = false;
    splash.show(false);
    EXPECT_EQ(panels, 3);
}

TEST(ZelkOnboardingWindowController, OneWindowCentredAndClosedWithoutMotion) {
    PanelFixture f;
    ZelkOnboardingWindowController::Dependencies d;
    d.viewDependencies = [&] { return f.dependencies(); };
    // Without animation the window is fully opaque right after show() and gone right after the
    // finish, so the test can check both without waiting.
    d.canAnimate = [] { return false; };
    ZelkOnboardingWindowController controller(d);
    int closes = 0;
    controller.onClose = [&] { ++closes; };
    controller.show();
    QWidget* window = controller.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), ZelkOnboardingWindowController::preferredFrame(nullptr).size());
    EXPECT_EQ(window->windowOpacity(), 1.0);
    controller.show();
    EXPECT_EQ(controller.window(), window); // raised, not made again
    // Finishing closes the window through the controller, so the pointer taken above must not be
    // used from here on.
    controller.view()->getStarted();
    EXPECT_FALSE(controller.window());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(f.language.defaults.boolValue("onboardingCompleted"));
}

} // namespace
