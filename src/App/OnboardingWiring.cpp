#include "OnboardingWiring.h"

#include "Features/Onboarding/DesignSystem/ZelkMotionPreferences.h"
#include "Features/Onboarding/ZelkOnboardingWindowController.h"
#include "Features/Splash/SplashWindowController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/ShortcutConfig.h"
#include "Services/Activation/ApplicationActivation.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/SmartElement/SmartElementCaptureController.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Shared/Components/FeatureIntro/FeatureIntroManager.h"
#include "Shared/Components/FeatureIntro/FeatureIntroTracker.h"
#include "Shared/Localization/AppLanguageManager.h"

#include <QCoreApplication>
#include <QFile>

namespace {

ZelkOnboardingView::Services onboardingServices(UserDefaults& defaults) {
    ZelkOnboardingView::Services s;
    s.permissionStatus = [] { return ScreenCaptureManager::shared().permissionStatus(); };
    s.requiresRelaunchToActivate = [] { return ScreenCaptureManager::shared().requiresRelaunchToActivate(); };
    s.checkPermission = [] { [[maybe_unused]] auto task = ScreenCaptureManager::shared().checkPermission(); };
    s.requestPermission = [] {
        [[maybe_unused]] auto task = ScreenCaptureManager::shared().requestPermission();
    };
    s.relaunch = [] { return AppLanguageManager::shared().relaunchApplication(); };
    s.keyCaps = [](GlobalShortcutKind kind) -> std::optional<QStringList> {
        const KeyboardShortcutManager& shortcuts = KeyboardShortcutManager::shared();
        if (!shortcuts.isShortcutEnabled(kind))
            return std::nullopt;
        const auto config = shortcuts.shortcut(kind);
        if (!config)
            return std::nullopt;
        return config->displayParts(ModifierDomain::systemWide);
    };
    s.markOnboardingCompleted = [&defaults] {
        defaults.set(SplashWindowController::onboardingCompletedKey, true);
    };
    return s;
}

// The process tests give the application a campaign file of their own; users always get the bundled one.
std::optional<QByteArray> readCampaignDocument() {
    const QString testFile = qEnvironmentVariable("ZR_FEATURE_INTRO_FILE");
    if (testFile.isEmpty())
        return FeatureIntroManager::readBundledDocument();
    QFile file(testFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

void OnboardingWiring::install(UserDefaults& defaults) {
    ZelkOnboardingWindowController::Wiring wiring;
    wiring.services = [&defaults] { return onboardingServices(defaults); };
    wiring.observe = [](ZelkOnboardingView& view) {
        ScreenCaptureManager& manager = ScreenCaptureManager::shared();
        QObject::connect(&manager, &ScreenCaptureManager::permissionStatusChanged, &view,
                         &ZelkOnboardingView::refreshPermission);
        QObject::connect(&manager, &ScreenCaptureManager::requiresRelaunchToActivateChanged, &view,
                         &ZelkOnboardingView::refreshPermission);
    };
    wiring.reduceMotion = [] { return ZelkMotionPreferences().reduceMotion(); };
    wiring.activateApplication = [] {
        ApplicationActivation::shared().setActivationPolicy(ActivationPolicy::regular);
    };
    wiring.revertActivation = [](const QWidget* closing) {
        ApplicationActivation::shared().revertActivationPolicyToAccessoryIfNeeded(closing);
    };
    auto* onboarding = new ZelkOnboardingWindowController(std::move(wiring), qApp);
    ZelkOnboardingWindowController::setShared(onboarding);

    SplashOnboardingRootView::Services pages;
    pages.configAccess = ConfigAccessView::productionServices();
    auto* splash = new SplashWindowController(
        defaults, [] { return ScreenCaptureManager::shared().hasPermission(); }, *onboarding, pages, qApp);
    SplashWindowController::setShared(splash);

    static FeatureIntroTracker tracker(defaults);
    FeatureIntroManager::Dependencies deps;
    deps.readDocument = readCampaignDocument;
    deps.warn = [](const QString& message) { logWarning(DiagnosticLogCategory::ui, message); };
    deps.actions.insert(QStringLiteral("start_smart_capture"),
                        [] { SmartElementCaptureController::shared().startCapture(); });
    FeatureIntroManager::setShared(new FeatureIntroManager(std::move(deps), tracker, qApp));
}
