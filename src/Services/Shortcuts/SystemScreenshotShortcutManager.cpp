/*
 * Compares the application's capture hot keys with the desktop's own screenshot shortcuts and
 * returns the names of those that collide. Both queries take one reading of the desktop settings
 * and hand it to a common matcher, which asks about grabbed keys at the X server only when there
 * is no reading. The shared instance copies its platform pointers when it is first built, so those
 * have to be handed over before the first use. Opening the desktop's settings also records that
 * the prompt was seen.
 */
#include "SystemScreenshotShortcutManager.h"

#include "KeyboardShortcutManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/DesktopShortcutSettings.h"
#include "Platform/Keyboard/GlobalHotkeys.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/SystemShortcuts.h"

namespace {

using K = GlobalShortcutKind;
// These pointers are not owned here; whoever passes them in has to keep the objects alive for as
// long as the manager may use them.
SystemScreenshotShortcutManager* g_sharedScreenshotManager = nullptr;
DesktopShortcutSettings* g_desktop = nullptr;
GlobalHotkeys* g_probe = nullptr;

} // namespace

SystemScreenshotShortcutManager::SystemScreenshotShortcutManager(Dependencies deps) : m_deps(deps) {}

SystemScreenshotShortcutManager& SystemScreenshotShortcutManager::shared() {
    if (!g_sharedScreenshotManager) {
        // The static is built once, with the pointers of that moment: a later `setPlatform` does
        // not reach it. After `setShared(nullptr)` the next call returns this same instance again,
        // not a fresh one.
        static SystemScreenshotShortcutManager instance(
            {g_desktop, g_probe, &UserDefaults::standard(), &KeyboardShortcutManager::shared()});
        g_sharedScreenshotManager = &instance;
    }
    return *g_sharedScreenshotManager;
}

void SystemScreenshotShortcutManager::setPlatform(DesktopShortcutSettings* desktop, GlobalHotkeys* probe) {
    g_desktop = desktop;
    g_probe = probe;
}

void SystemScreenshotShortcutManager::setShared(SystemScreenshotShortcutManager* manager) {
    g_sharedScreenshotManager = manager;
}

// The order of the ids decides the order of the names reported. One id may serve several kinds:
// `gnome-shell:show-screenshot-ui` stands under both `area` and `repeatArea`, so a single desktop
// shortcut can collide with either. An id missing here is never compared, even if its keys are
// equal.
QStringList SystemScreenshotShortcutManager::relevantDesktopActions(GlobalShortcutKind kind) {
    switch (kind) {
    case K::fullscreen:
        return {"gnome-shell:screenshot", "gnome-media-keys:screenshot", "gnome-media-keys:screenshot-clip",
                "kde:FullScreenScreenShot"};
    case K::area:
        return {"gnome-shell:show-screenshot-ui", "gnome-media-keys:area-screenshot",
                "gnome-media-keys:area-screenshot-clip", "kde:RectangularRegionScreenShot", "kde:_launch"};
    case K::repeatArea:
        return {"gnome-shell:show-screenshot-ui", "gnome-media-keys:area-screenshot-clip",
                "kde:RectangularRegionScreenShot"};
    case K::recording:
        return {"gnome-shell:show-screen-recording-ui", "gnome-media-keys:screencast", "kde:RecordRegion",
                "kde:RecordScreen"};
    default:
        return {};
    }
}

bool SystemScreenshotShortcutManager::hasSeenDisablePrompt() const {
    return m_deps.defaults->boolValue(promptSeenKey);
}

// Gives nothing when there is no settings reader or the reader fails. A reading with zero
// shortcuts still counts as a success, and callers treat the two differently.
std::optional<DesktopShortcutReading> SystemScreenshotShortcutManager::readHotkeys() {
    std::optional<DesktopShortcutReading> reading =
        m_deps.desktop ? m_deps.desktop->readScreenshotShortcuts() : std::nullopt;
    if (reading) {
        logInfo(DiagnosticLogCategory::action, QStringLiteral("Read %1 desktop screenshot shortcuts via %2")
                                                   .arg(reading->shortcuts.size())
                                                   .arg(reading->source));
        return reading;
    }
    logWarning(DiagnosticLogCategory::action,
               QStringLiteral("All methods failed to read the desktop's screenshot shortcuts"));
    return std::nullopt;
}

// With a reading, walks the relevant ids and collects the display name of each desktop action that
// has at least one equal binding. Without one, asks the hot-key manager, or the separate probe if
// there is no manager; with neither, the result is empty.
QStringList SystemScreenshotShortcutManager::matching(GlobalShortcutKind kind, const ShortcutConfig& shortcut,
                                                      const std::optional<DesktopShortcutReading>& reading) {
    QStringList names;
    if (reading) {
        for (const QString& actionId : relevantDesktopActions(kind)) {
            for (const DesktopShortcut& action : reading->shortcuts) {
                if (action.actionId != actionId)
                    continue;
                // An action may carry several bindings; `any_of` adds its name once however many
                // of them match.
                const bool same =
                    std::any_of(action.bindings.begin(), action.bindings.end(), [&](const ShortcutConfig& b) {
                        return sameKeys(b, ModifierDomain::systemWide, shortcut, ModifierDomain::systemWide);
                    });
                if (!same)
                    continue;
                logInfo(DiagnosticLogCategory::action,
                        QStringLiteral("Desktop screenshot shortcut %1 matches Zelk Rovozizoro %2 shortcut")
                            .arg(actionId, toRaw(kind)));
                names << action.displayName;
            }
        }
        // Returns even when nothing matched: a successful reading is final, and the X server is
        // not asked as well.
        return names;
    }
    // Nothing readable: the X server still tells whether another client holds the keys. Our own
    // grabs do not count: the hot-key manager's connection knows them, a probe of its own does not.
    const bool held = m_deps.shortcuts ? m_deps.shortcuts->isTakenByAnotherClient(shortcut)
                                       : m_deps.hotkeys && m_deps.hotkeys->isHeldByAnotherClient(shortcut);
    if (held) {
        logInfo(DiagnosticLogCategory::action,
                QStringLiteral("Another client holds the keys of the Zelk Rovozizoro %1 shortcut")
                    .arg(toRaw(kind)));
        // The X server does not say who holds them: it need not be the desktop's own shortcut.
        names << L10n::SystemShortcuts::takenByAnotherApplication();
    }
    return names;
}

// Reads the settings once, before the loop, so that all kinds are checked against the same state
// and the desktop is not queried again for each kind. Stops at the first conflict.
bool SystemScreenshotShortcutManager::hasConflictingSystemShortcuts() {
    const auto reading = readHotkeys();
    if (!reading && !m_deps.hotkeys) {
        logWarning(DiagnosticLogCategory::action,
                   QStringLiteral("Cannot read the desktop's screenshot shortcuts — assuming no conflicts"));
        return false;
    }
    for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>()) {
        // Without a hot-key manager there are no bindings to compare, so each kind is skipped and
        // the answer is false.
        if (!GlobalShortcutKinds::isSystemConflictRelevant(kind) || !m_deps.shortcuts)
            continue;
        // This needs its own test because `shortcut()` also returns the binding of a kind that is
        // switched off; only an unbound kind yields nothing there.
        if (!m_deps.shortcuts->isShortcutEnabled(kind))
            continue;
        const auto shortcut = m_deps.shortcuts->shortcut(kind);
        if (!shortcut)
            continue;
        if (!matching(kind, *shortcut, reading).isEmpty())
            return true;
    }
    logInfo(DiagnosticLogCategory::action,
            QStringLiteral("No conflicting system screenshot shortcuts detected"));
    return false;
}

// Judges the candidate passed in, not the stored binding, and ignores whether the kind is switched
// on, so keys can be checked before they are assigned. Each call for a relevant kind reads the
// desktop settings anew.
QStringList SystemScreenshotShortcutManager::conflictDescriptions(GlobalShortcutKind kind,
                                                                  const ShortcutConfig& shortcut) {
    if (!GlobalShortcutKinds::isSystemConflictRelevant(kind))
        return {};
    return matching(kind, shortcut, readHotkeys());
}

void SystemScreenshotShortcutManager::openSystemScreenshotSettings() {
    // Stored before the reader is checked, so the prompt counts as seen even where no settings
    // window can be opened.
    m_deps.defaults->set(promptSeenKey, true);
    if (!m_deps.desktop)
        return;
    if (auto command = m_deps.desktop->openKeyboardSettings())
        logInfo(DiagnosticLogCategory::action, QStringLiteral("Opened System Settings: ") + *command);
}
