#include "OnboardingWiring.h"

#include "Features/Onboarding/DesignSystem/ZelkMotion.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "Features/Onboarding/ZelkOnboardingWindowController.h"
#include "Features/Splash/SplashWindowController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/SmartElement/SmartElementCaptureController.h"
#include "Services/Configuration/ZelkConfigurationAccessGranting.h"
#include "Services/Configuration/ZelkConfigurationService.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Shared/Components/FeatureIntro/FeatureIntroManager.h"
#include "Shared/Components/FeatureIntro/FeatureIntroTracker.h"
#include "Shared/Localization/AppLanguageManager.h"

#include <QApplication>

namespace OnboardingWiring {

namespace {

ColorScheme currentScheme() {
    const ThemeManager& theme = ThemeManager::shared();
    return theme.windowAppearance().value_or(theme.systemAppearance());
}

ZelkOnboardingView::Dependencies panelContent() {
    ZelkOnboardingView::Dependencies d;
    d.defaults = &UserDefaults::standard();
    // One per panel, for its permission row; the panel never changes its language.
    static OnboardingLocalizationController* localization = nullptr;
    delete localization;
    localization = new OnboardingLocalizationController(AppLanguageManager::shared(), qApp);
    d.localization = localization;
    d.scheme = currentScheme();
    d.permissionStatus = [] { return ScreenCaptureManager::shared().permissionStatus(); };
    d.requiresRelaunchToActivate = [] { return ScreenCaptureManager::shared().requiresRelaunchToActivate(); };
    d.checkPermission = []() -> QCoro::Task<void> {
        auto check = ScreenCaptureManager::shared().checkPermission();
        co_await std::move(check);
    };
    d.requestPermission = []() -> QCoro::Task<void> {
        auto request = ScreenCaptureManager::shared().requestPermission();
        co_await std::move(request);
    };
    d.relaunch = [] { return AppLanguageManager::shared().relaunchApplication(); };
    d.keyCaps = [](GlobalShortcutKind kind) -> std::optional<QStringList> {
        const KeyboardShortcutManager& shortcuts = KeyboardShortcutManager::shared();
        if (!shortcuts.isShortcutEnabled(kind))
            return std::nullopt;
        const auto config = shortcuts.shortcut(kind);
        if (!config)
            return std::nullopt;
        return config->displayParts(ModifierDomain::systemWide);
    };
    return d;
}

SplashOnboardingRootView::Dependencies flowContent() {
    SplashOnboardingRootView::Dependencies d;
    // One per run of the flow: the pick lives as long as the flow.
    static OnboardingLocalizationController* localization = nullptr;
    delete localization;
    localization = new OnboardingLocalizationController(AppLanguageManager::shared(), qApp);
    d.localization = localization;
    d.scheme = currentScheme();
    ZelkConfigurationService& service = ZelkConfigurationService::shared();
    d.configAccess.needsUserSelectedConfigAccess = [&service] {
        return service.needsUserSelectedConfigAccess();
    };
    d.configAccess.suggestedDirectory = service.suggestedConfigDirectoryURL().toLocalFile();
    d.configAccess.grant = [&service](const QString& message) {
        return ZelkConfigurationAccessGranting::grantSuggestedConfigAccess(service, {}, message, {});
    };
    return d;
}

} // namespace

void install() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    FeatureIntroManager::Dependencies intro;
    // A process test points this at a campaign file of its own.
    intro.campaignFile =
        qEnvironmentVariable("ZR_FEATURE_INTRO_CAMPAIGNS", FeatureIntroManager::campaignResource);
    intro.tracker = &FeatureIntroTracker::shared();
    intro.decodeFailed = [](const QString& error) {
        logWarning(DiagnosticLogCategory::ui, QStringLiteral("Failed to decode whats_new.json"),
                   LogContext{{QStringLiteral("error"), error}});
    };
    intro.startSmartCapture = [] { SmartElementCaptureController::shared().startCapture(); };
    intro.colorScheme = currentScheme;
    auto* manager = new FeatureIntroManager(intro, qApp);
    FeatureIntroManager::setShared(manager);

    ZelkOnboardingWindowController::Dependencies panel;
    panel.viewDependencies = panelContent;
    panel.reduceMotion = [] { return ZelkMotionPreferences().reduceMotion(); };
    panel.canAnimate = [] { return WindowSystem::hasCompositingManager(); };
    auto* panelController = new ZelkOnboardingWindowController(panel, qApp);
    ZelkOnboardingWindowController::setShared(panelController);

    SplashWindowController::Dependencies splash;
    splash.defaults = &UserDefaults::standard();
    splash.hasPermission = [] { return ScreenCaptureManager::shared().hasPermission(); };
    splash.showOnboardingPanel = [] { ZelkOnboardingWindowController::shared().show(); };
    splash.flowDependencies = flowContent;
    splash.canAnimate = [] { return WindowSystem::hasCompositingManager(); };
    splash.colorScheme = currentScheme;
    SplashWindowController::setShared(new SplashWindowController(splash, qApp));
}

void showSplash(bool forceOnboarding) {
    install();
    [](bool force) -> QCoro::Task<void> {
        auto check = ScreenCaptureManager::shared().checkPermission();
        co_await std::move(check);
        SplashWindowController::shared().show(force);
    }(forceOnboarding);
}

} // namespace OnboardingWiring
