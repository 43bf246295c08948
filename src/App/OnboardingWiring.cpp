/*
 * Connects the onboarding window, the splash and the feature intro to the application's shared
 * services by filling structs of callbacks. Most callbacks look up their service when they run,
 * not when they are installed, so the pages see the current state. install creates the controllers
 * in a fixed order, because the splash takes the onboarding controller by reference. The
 * UserDefaults object is captured by reference as well and must outlive the callbacks.
 */
#include "OnboardingWiring.h"

#include "App/AppTeardown.h"

#include "Features/Onboarding/ZelkOnboardingWindowController.h"
#include "Features/Preferences/PreferencesWindowController.h"
#include "Features/Splash/SplashSettings.h"
#include "Features/Splash/SplashWindowController.h"
#include "Platform/Desktop/DesktopMotion.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/ShortcutConfig.h"
#include "Platform/Permissions/PermissionStatus.h"
#include "Services/Activation/ApplicationActivation.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/SmartElement/SmartElementCaptureController.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/Notifications/SystemNotificationService.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Services/Shortcuts/SystemScreenshotShortcutManager.h"
#include "Shared/Components/FeatureIntro/FeatureIntroManager.h"
#include "Shared/Components/FeatureIntro/FeatureIntroTracker.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Localization/Texts/Onboarding.h"
#include "Shared/Localization/Texts/OnboardingFlow.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// A kind's binding; none when it is cleared or switched off.
std::optional<ShortcutConfig> activeBinding(GlobalShortcutKind kind) {
    const KeyboardShortcutManager& shortcuts = KeyboardShortcutManager::shared();
    // A kind that is switched off counts as unbound, whatever shortcut() would return for it. Both
    // text forms below go through this check, so they agree on which kinds are bound.
    if (!shortcuts.isShortcutEnabled(kind))
        return std::nullopt;
    return shortcuts.shortcut(kind);
}

// A kind's binding as key caps ({"Shift", "Super", "3"}); none when it is cleared or switched off.
std::optional<QStringList> boundKeyCaps(GlobalShortcutKind kind) {
    const auto config = activeBinding(kind);
    if (!config)
        return std::nullopt;
    return config->displayParts(ModifierDomain::systemWide);
}

// Builds a fresh set of callbacks on each call. The one that marks onboarding as completed keeps a
// reference to defaults, so the set must not be used after that object is gone.
ZelkOnboardingView::Services onboardingServices(UserDefaults& defaults) {
    ZelkOnboardingView::Services s;
    s.permissionStatus = [] { return ScreenCaptureManager::shared().permissionStatus(); };
    s.requiresRelaunchToActivate = [] { return ScreenCaptureManager::shared().requiresRelaunchToActivate(); };
    // Started without waiting for the outcome. The view hears of changes through the signals that
    // install connects in wiring.observe.
    s.checkPermission = [] { [[maybe_unused]] auto task = ScreenCaptureManager::shared().checkPermission(); };
    s.requestPermission = [] {
        [[maybe_unused]] auto task = ScreenCaptureManager::shared().requestPermission();
    };
    s.relaunch = [] { return AppLanguageManager::shared().relaunchApplication(); };
    s.keyCaps = boundKeyCaps;
    s.markOnboardingCompleted = [&defaults] {
        defaults.set(SplashSettings::onboardingCompleted.name(), true);
    };
    return s;
}

// A kind's binding in key names ("Shift Super 3"); none when it is cleared or switched off.
std::optional<QString> boundKeys(GlobalShortcutKind kind) {
    const auto config = activeBinding(kind);
    if (!config)
        return std::nullopt;
    return config->displayString(ModifierDomain::systemWide);
}

// Every state the permissions page shows, in the order the page reads them.
QCoro::Task<void> readPermissions(std::function<void(PermissionsView::Snapshot)> done) {
    using P = PermissionsView;
    // The callback is a by-value parameter, so it lives in the coroutine's frame and is still
    // valid after the waits below.
    ScreenCaptureManager& capture = ScreenCaptureManager::shared();
    auto check = capture.checkPermission();
    // The check has to finish first, or the status read next could be the one from before it.
    co_await check;
    P::Snapshot s;
    // There is no default branch, so a compiler with switch warnings enabled points out a kind
    // that is added later and not mapped here.
    switch (capture.permissionStatus().kind()) {
    case ScreenRecordingPermissionStatus::Kind::granted:
        s.screenRecording = P::ScreenRecording::granted;
        break;
    case ScreenRecordingPermissionStatus::Kind::notGranted:
        s.screenRecording = P::ScreenRecording::notGranted;
        break;
    case ScreenRecordingPermissionStatus::Kind::grantedButUnavailableDueToAppIdentity:
        s.screenRecording = P::ScreenRecording::blockedByIdentity;
        break;
    }
    s.hasScreenRecordingPermission = capture.hasPermission();
    PermissionStatus& status = PermissionStatus::shared();
    // Every microphone state other than granted is reduced to false, so the page cannot tell a
    // refusal from a question not yet asked.
    s.microphone = status.microphone() == PermissionStatus::Microphone::granted;
    s.accessibility = status.accessibility();
    // Also sets the default export folder on first use.
    s.saveFolder = SandboxFileAccessManager::shared().hasPersistedExportPermission();
    // This is the second wait. The fields above were read before it and may be slightly older than
    // the notification state.
    auto notifications = SystemNotificationService::shared().authorizationStatus();
    switch (co_await notifications) {
    case SystemNotificationAuthorization::unavailable:
        s.notifications = P::Notifications::unavailable;
        break;
    case SystemNotificationAuthorization::notDetermined:
        s.notifications = P::Notifications::notDetermined;
        break;
    case SystemNotificationAuthorization::authorized:
        s.notifications = P::Notifications::authorized;
        break;
    case SystemNotificationAuthorization::denied:
        s.notifications = P::Notifications::denied;
        break;
    }
    // Called once, after both waits, so the page gets a complete snapshot and not a series of
    // partial ones.
    done(s);
}

// The one way forward of a permission row that is not granted.
void actOnPermission(PermissionsView::Row row, const PermissionsView::Snapshot& current) {
    using R = PermissionsView::Row;
    // Only the notifications row looks at the current snapshot; the others act the same way
    // whatever it holds.
    switch (row) {
    case R::screenRecording: {
        // The request runs on by itself; its result is not reported back from here.
        [[maybe_unused]] auto request = ScreenCaptureManager::shared().requestPermission();
        break;
    }
    case R::saveFolder: {
        SandboxFileAccessManager& files = SandboxFileAccessManager::shared();
        files.chooseExportDirectory(L10n::OnboardingFlow::chooseFolderMessage(),
                                    L10n::Onboarding::grantAccess(), files.defaultExportDirectory());
        break;
    }
    // Microphone and accessibility have no request of their own here: the user is taken to the
    // matching settings page.
    case R::microphone:
        PermissionStatus::shared().openSettings(PermissionStatus::Page::microphone);
        break;
    case R::accessibility:
        PermissionStatus::shared().openSettings(PermissionStatus::Page::accessibility);
        break;
    case R::notifications:
        // Settings open only after a denial. For the unavailable, undetermined and authorized
        // states this row does nothing.
        if (current.notifications == PermissionsView::Notifications::denied)
            SystemNotificationService::shared().openSystemSettings();
        break;
    }
}

// The process tests give the application a campaign file of their own; users always get the bundled one.
std::optional<QByteArray> readCampaignDocument() {
    // An unset variable and an empty one both read as an empty string, and both select the bundled
    // document.
    const QString testFile = qEnvironmentVariable("ZR_FEATURE_INTRO_FILE");
    if (testFile.isEmpty())
        return FeatureIntroManager::readBundledDocument();
    QFile file(testFile);
    // A named file that cannot be opened gives no document at all, with no fallback to the bundled
    // one. An empty but readable file gives an empty document instead.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

void OnboardingWiring::install(UserDefaults& defaults) {
    ZelkOnboardingWindowController::Wiring wiring;
    // The services are built when the controller asks for them, so nothing is queried during
    // installation.
    wiring.services = [&defaults] { return onboardingServices(defaults); };
    wiring.observe = [](ZelkOnboardingView& view) {
        ScreenCaptureManager& manager = ScreenCaptureManager::shared();
        // The view is the receiver, so Qt drops both connections when it is destroyed. Both
        // signals lead to the same refresh, which covers a changed permission as well as a changed
        // need to relaunch.
        QObject::connect(&manager, &ScreenCaptureManager::permissionStatusChanged, &view,
                         &ZelkOnboardingView::refreshPermission);
        QObject::connect(&manager, &ScreenCaptureManager::requiresRelaunchToActivateChanged, &view,
                         &ZelkOnboardingView::refreshPermission);
    };
    wiring.reduceMotion = [] { return DesktopMotion::reducesMotion(); };
    wiring.activateApplication = [] {
        ApplicationActivation::shared().setActivationPolicy(ActivationPolicy::regular);
    };
    wiring.revertActivation = [](const QWidget* closing) {
        ApplicationActivation::shared().revertActivationPolicyToAccessoryIfNeeded(closing);
    };
    // Created before the splash, whose constructor needs it. The wiring is moved in and must not
    // be used afterwards.
    auto* onboarding = new ZelkOnboardingWindowController(std::move(wiring), qApp);
    AppTeardown::deleteAtExit(onboarding);
    ZelkOnboardingWindowController::setShared(onboarding);

    SplashOnboardingRootView::Services pages;
    pages.configAccess = ConfigAccessView::productionServices();
    // The returned task is let go at once: a QCoro coroutine keeps running without it, and the
    // answer arrives through done.
    pages.permissions.read = [](std::function<void(PermissionsView::Snapshot)> done) {
        [[maybe_unused]] auto task = readPermissions(std::move(done));
    };
    pages.permissions.act = actOnPermission;
    pages.enableShortcuts = [] { KeyboardShortcutManager::shared().enable(); };
    pages.shortcuts.hasConflictingSystemShortcuts = [] {
        return SystemScreenshotShortcutManager::shared().hasConflictingSystemShortcuts();
    };
    pages.shortcuts.openSystemScreenshotSettings = [] {
        SystemScreenshotShortcutManager::shared().openSystemScreenshotSettings();
    };
    pages.shortcuts.keys = boundKeyCaps;
    pages.reducesMotion = [] { return DesktopMotion::reducesMotion(); };
    pages.openPreferences = [] { PreferencesWindowController::shared().show(); };
    pages.captureShortcuts = [] {
        // Fullscreen, area and recording, as they are bound now; a cleared kind is left out.
        QStringList names;
        // The order of the list is fixed, but its length is not: with area switched off it holds
        // only fullscreen and recording, so a position does not identify a kind.
        for (const GlobalShortcutKind kind :
             {GlobalShortcutKind::fullscreen, GlobalShortcutKind::area, GlobalShortcutKind::recording})
            if (const auto keys = boundKeys(kind))
                names << *keys;
        return names;
    };
    // Permission is passed as a function, so it is read when the splash asks and not fixed at
    // startup.
    auto* splash = new SplashWindowController(
        defaults, [] { return ScreenCaptureManager::shared().hasPermission(); }, *onboarding, pages, qApp);
    SplashWindowController::setShared(splash);

    // Being static, the tracker lasts until the process ends and is built only once; a second call
    // of install would reuse it with the first call's defaults.
    static FeatureIntroTracker tracker(defaults);
    FeatureIntroManager::Dependencies deps;
    deps.readDocument = readCampaignDocument;
    deps.warn = [](const QString& message) { logWarning(DiagnosticLogCategory::ui, message); };
    // Ties an action name to the code it runs. Actions have to be added before deps is moved into
    // the manager below.
    deps.actions.insert(QStringLiteral("start_smart_capture"),
                        [] { SmartElementCaptureController::shared().startCapture(); });
    auto* intro = new FeatureIntroManager(std::move(deps), tracker, qApp);
    AppTeardown::deleteAtExit(intro);
    FeatureIntroManager::setShared(intro);
}
