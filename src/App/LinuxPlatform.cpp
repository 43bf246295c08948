/*
 * Builds the X11 and other Linux services as one block and registers pointers to them with the
 * interfaces the rest of the program uses. The first call to install does this; the accessors then
 * lend out the monitors that are not registered anywhere. The registered pointers are not owning
 * and point into that block, so it has to outlive their users, which is why it is never destroyed.
 * The system appearance is separate: it is made on request and belongs to the caller.
 */
#include "LinuxPlatform.h"

#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Platform/Accessibility/AtspiModuleAccessibility.h"
#include "Platform/Appearance/PortalSystemAppearance.h"
#include "Platform/Camera/V4L2/V4L2CameraSystem.h"
#include "Platform/FileManager/FreedesktopFileManager.h"
#include "Platform/Input/X11/X11CaptureInputGrab.h"
#include "Platform/Input/X11/XInputDesktopInputObserver.h"
#include "Platform/Input/X11/XInputPointerMotionMonitor.h"
#include "Platform/Input/X11/XTestScrollPoster.h"
#include "Platform/Keyboard/LinuxDesktopShortcutSettings.h"
#include "Platform/Keyboard/X11/XInputKeyEventMonitor.h"
#include "Platform/Keyboard/X11/XcbGlobalHotkeys.h"
#include "Platform/Keyboard/X11/XkbKeyboardLayout.h"
#include "Platform/Keychain/KeychainModule.h"
#include "Platform/Notifications/FreedesktopNotificationServer.h"
#include "Platform/ScreenCapture/X11/X11PointerControl.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Platform/Sound/SoundModule.h"
#include "Platform/Translation/ApertiumTranslationEngine.h"
#include "Platform/WindowSystem/X11/X11DisplayDirectory.h"
#include "Platform/WindowSystem/X11/X11OverlayPresentation.h"
#include "Platform/WindowSystem/X11/X11WorkspaceObserver.h"
#include "Services/Capture/SmartElement/SmartElementCaptureController.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Services/Shortcuts/SystemScreenshotShortcutManager.h"

// Sits behind a pointer so that the header needs none of the X11 includes. The addresses of the
// members are handed out, so a member must not be replaced once it has been registered.
struct LinuxPlatform::Parts {
    X11ScreenCaptureBackend screenCapture;
    X11PointerControl pointer;
    X11CaptureInputGrab inputGrab;
    X11DisplayDirectory displays;
    X11OverlayPresentation overlays;
    X11WorkspaceObserver workspace;
    AtspiModuleAccessibility accessibility;
    // May be null; the constructor then leaves the current keyboard layout as it was.
    std::unique_ptr<XkbKeyboardLayout> keyboardLayout = XkbKeyboardLayout::fromX11Display();
    // Serves KeyboardShortcutManager together with keyMonitor.
    std::unique_ptr<GlobalHotkeys> hotkeys = XcbGlobalHotkeys::connect();
    // A connection of its own, so that probing for a combination never touches our grabs.
    std::unique_ptr<GlobalHotkeys> hotkeyProbe = XcbGlobalHotkeys::connect();
    // Quick access: the open-editor key, and the card keys that only our own windows see.
    std::unique_ptr<GlobalHotkeys> quickAccessEditorKeys = XcbGlobalHotkeys::connect();
    // The one connection here that is given the application modifier domain; the other three use
    // the defaults of connect.
    std::unique_ptr<GlobalHotkeys> quickAccessHoverKeys =
        XcbGlobalHotkeys::connect(nullptr, ModifierDomain::application);
    // Each client has a monitor of its own, since stopping one stops it for whoever shares it.
    // keyMonitor and smartElementKeyMonitor are registered in the constructor and the other key
    // monitors go out through accessors; a new client needs its own member and one of these two
    // routes.
    XInputKeyEventMonitor keyMonitor;
    XInputKeyEventMonitor cheatSheetKeyMonitor;
    XInputKeyEventMonitor smartElementKeyMonitor;
    XInputKeyEventMonitor recordingKeyMonitor;
    XInputKeyEventMonitor historyKeyMonitor;
    XInputKeyEventMonitor cloudUploadsKeyMonitor;
    XInputKeyEventMonitor scrollingKeyMonitor;
    XInputPointerMotionMonitor recordingPointerMonitor;
    XInputDesktopInputObserver desktopInput;
    XTestScrollPoster scrollPoster;
    LinuxDesktopShortcutSettings desktopShortcuts;
    SecretServiceModuleKeychain keychain;
    CanberraModuleSoundPlayer sound;
    FreedesktopNotificationServer notifications;
    FreedesktopFileManager fileManager;
    ApertiumTranslationEngine translation;
    V4L2CameraSystem cameras;
};

// The initializer builds every part before the body runs, so no interface is given a pointer to
// something unfinished. Nothing takes these registrations back, so destroying the object would
// leave the pointers dangling.
LinuxPlatform::LinuxPlatform() : d(std::make_unique<Parts>()) {
    ScreenCaptureBackend::setSharedOverride(&d->screenCapture);
    PointerControl::setSharedOverride(&d->pointer);
    CaptureInputGrab::setShared(&d->inputGrab);
    SyntheticScrollPoster::setShared(&d->scrollPoster);
    DisplayDirectory::setSystemOverride(&d->displays);
    OverlayPresentation::setSystem(&d->overlays);
    WorkspaceObserver::setShared(&d->workspace);
    Accessibility::setSharedOverride(&d->accessibility);
    // Key names follow the X server's layout from here on.
    if (d->keyboardLayout)
        KeyboardLayout::setCurrent(d->keyboardLayout.get());
    KeyboardShortcutManager::setPlatformKeys({d->hotkeys.get(), &d->keyMonitor});
    SmartElementCaptureController::setPlatformKeyMonitor(&d->smartElementKeyMonitor);
    // Gets the probe connection, not the one that holds the application's hot keys.
    SystemScreenshotShortcutManager::setPlatform(&d->desktopShortcuts, d->hotkeyProbe.get());
    Keychain::setShared(&d->keychain);
    SoundPlayer::setShared(&d->sound);
    NotificationServer::setShared(&d->notifications);
    FileManager::setShared(&d->fileManager);
    TranslationEngine::setShared(&d->translation);
    CameraSystem::setShared(&d->cameras);
    // Both arguments have the same type, so swapping them would still compile, but the open-editor
    // key would then get the connection meant for the card keys.
    QuickAccessManager::setPlatformKeys(d->quickAccessEditorKeys.get(), d->quickAccessHoverKeys.get());
}

LinuxPlatform& LinuxPlatform::install() {
    // Initialization of a local static runs once, even with concurrent first calls. Holding a
    // pointer means no destructor runs at exit; a plain static object could be destroyed while
    // other statics still use its parts.
    static auto* platform = new LinuxPlatform; // lives until exit, see the header
    return *platform;
}

// The caller borrows the monitor and must not delete it; it stays valid until the process ends.
// The same holds for the accessors below.
KeyEventMonitor* LinuxPlatform::cheatSheetKeyMonitor() const {
    return &d->cheatSheetKeyMonitor;
}

KeyEventMonitor* LinuxPlatform::recordingKeyMonitor() const {
    return &d->recordingKeyMonitor;
}

KeyEventMonitor* LinuxPlatform::historyKeyMonitor() const {
    return &d->historyKeyMonitor;
}

KeyEventMonitor* LinuxPlatform::cloudUploadsKeyMonitor() const {
    return &d->cloudUploadsKeyMonitor;
}

KeyEventMonitor* LinuxPlatform::scrollingKeyMonitor() const {
    return &d->scrollingKeyMonitor;
}

// Unlike the key monitors this one is shared, so a change made to it by one client reaches the
// others.
DesktopInputObserver* LinuxPlatform::desktopInput() const {
    return &d->desktopInput;
}

PointerMotionMonitor* LinuxPlatform::recordingPointerMonitor() const {
    return &d->recordingPointerMonitor;
}

// Static and independent of the installed parts. The palette is captured by value, so the callback
// stays valid after this function has returned.
std::unique_ptr<SystemAppearance> LinuxPlatform::makeSystemAppearance(ColorScheme desktopPalette) {
    auto appearance = std::make_unique<PortalSystemAppearance>(QDBusConnection::sessionBus(),
                                                               [desktopPalette] { return desktopPalette; });
    // A refused subscription is only logged: the object is still returned, and the caller gets no
    // other sign that later changes will not arrive.
    if (appearance->subscriptionRefused())
        logWarning(DiagnosticLogCategory::ui,
                   QStringLiteral("The desktop portal's colour scheme changes cannot be followed"));
    return appearance;
}
