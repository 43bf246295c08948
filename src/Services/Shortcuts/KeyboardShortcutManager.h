#pragma once

#include "GlobalShortcutKind.h"
#include "Shared/Components/ShortcutRecordingSuppression.h"
#include "ShortcutAction.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class GlobalHotkeys;
class KeyEventMonitor;
class UserDefaults;
struct KeyEvent;

// Holds the bindings, on/off and unbound state of the global shortcut kinds, registers them as
// system-wide hot keys (Fn-style bindings through a key monitor, the recording-only kinds only while
// a recording runs), suspends them while a recorder listens, and reports a pressed one to its delegate.
// Main thread only.
class KeyboardShortcutManager : public QObject, public ShortcutRecordingSuppression {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        GlobalHotkeys* hotkeys = nullptr;      // nullptr: nothing can be registered (no display)
        KeyEventMonitor* keyMonitor = nullptr; // for bindings that the X server cannot grab
        std::function<bool()> isRecordingSessionActive;
        // The in-overlay application-capture shortcuts, when they have modifiers of their own.
        std::function<std::optional<ShortcutConfig>()> applicationCaptureIndependentShortcut;
        std::function<std::optional<ShortcutConfig>()> recordingApplicationCaptureIndependentShortcut;
    };

    static inline const QString enabledKey = QStringLiteral("shortcutsEnabled");
    static inline const QString disabledKey = QStringLiteral("shortcuts.disabledGlobalActions");
    static inline const QString clearedKey = QStringLiteral("shortcuts.clearedGlobalActions");
    static inline const QString quorDefaultsKey = QStringLiteral("shortcuts.quorDefaults.v1");

    // Loads the stored state and, unless the stored switch is false, registers.
    explicit KeyboardShortcutManager(Dependencies deps, QObject* parent = nullptr);
    ~KeyboardShortcutManager() override;

    // The application's instance; created on first use with the platform keys the application's
    // wiring handed over (none before that: nothing registers).
    static KeyboardShortcutManager& shared();
    static void setShared(KeyboardShortcutManager* manager);
    struct PlatformKeys {
        GlobalHotkeys* hotkeys = nullptr;
        KeyEventMonitor* keyMonitor = nullptr;
    };
    static void setPlatformKeys(PlatformKeys keys);

    void setDelegate(KeyboardShortcutDelegate* delegate) { m_delegate = delegate; }
    KeyboardShortcutDelegate* delegate() const { return m_delegate; }

    // Nothing when the kind is unbound; otherwise its binding, also when it is switched off.
    std::optional<ShortcutConfig> shortcut(GlobalShortcutKind kind) const;
    // The last assigned binding, kept while the kind is unbound.
    ShortcutConfig storedShortcut(GlobalShortcutKind kind) const { return m_shortcuts.at(index(kind)); }
    void setShortcut(GlobalShortcutKind kind, std::optional<ShortcutConfig> shortcut);
    void setFullscreenShortcut(std::optional<ShortcutConfig> s) {
        setShortcut(GlobalShortcutKind::fullscreen, s);
    }
    void setAreaShortcut(std::optional<ShortcutConfig> s) { setShortcut(GlobalShortcutKind::area, s); }
    void setRecordingShortcut(std::optional<ShortcutConfig> s) {
        setShortcut(GlobalShortcutKind::recording, s);
    }

    bool isShortcutEnabled(GlobalShortcutKind kind) const { return !m_disabled.contains(kind); }
    void setShortcutEnabled(bool enabled, GlobalShortcutKind kind);
    const QSet<GlobalShortcutKind>& disabledShortcuts() const { return m_disabled; }
    const QSet<GlobalShortcutKind>& clearedShortcuts() const { return m_cleared; }

    bool isEnabled() const { return m_isEnabled; }
    void enable();
    void disable();

    bool hasFnBoundShortcuts() const;
    // Whether another X client holds the keys, so that registering them is refused.
    bool isTakenByAnotherClient(const ShortcutConfig& shortcut) const;

    static std::optional<ShortcutConfig> quorDefaultShortcut(GlobalShortcutKind kind);
    static std::optional<ShortcutConfig> legacySeededShortcut(GlobalShortcutKind kind);
    static const std::vector<GlobalShortcutKind>& unboundByDefaultKinds();
    static QSet<GlobalShortcutKind> disabledShortcutSet(const std::optional<QStringList>& rawValues);

    // Drops every registration and registers again from the current state.
    void refreshShortcutRegistration();
    void beginTemporaryShortcutSuppression() override;
    void endTemporaryShortcutSuppression() override;
    bool isTemporarilySuspended() const { return m_temporarySuspensionCount > 0; }

    // Fed by the screen recorder on each change of its state (active = not idle).
    void recordingSessionActivityChanged(bool active);

    // A hot key arrived (1 to 22); dispatched to the delegate.
    void handleHotkey(std::uint32_t id);

    // Registered slot ids, for diagnostics and tests.
    std::vector<std::uint32_t> registeredSlotIds() const;
    struct FnBinding {
        std::uint32_t id;
        ShortcutConfig config;
    };
    const std::vector<FnBinding>& fnBindings() const { return m_fnBindings; }

private:
    static size_t index(GlobalShortcutKind kind) { return size_t(kind); }
    void load();
    void seedDefaultClearedShortcutsOnFirstLaunchIfNeeded();
    void applyQuorShortcutDefaultsIfNeeded();
    void saveShortcuts();
    void saveDisabledShortcuts();
    void saveClearedShortcuts();
    bool sessionActive() const;

    void unregisterAllShortcuts();
    void registerShortcuts();
    void registerShortcutIfNeeded(GlobalShortcutKind kind, std::uint32_t id);
    void registerOverlayShortcutIfNeeded(const QString& label, GlobalShortcutKind parent,
                                         const std::optional<ShortcutConfig>& config, std::uint32_t id);
    void registerBinding(const QString& name, const ShortcutConfig& config, std::uint32_t id);
    void registerWithPlatform(const QString& name, const ShortcutConfig& config, std::uint32_t id);
    void logRegistrationAudit();
    void installFnMonitorsIfNeeded();
    void removeFnMonitors();
    void handleMonitoredKey(const KeyEvent& event);

    Dependencies m_deps;
    KeyboardShortcutDelegate* m_delegate = nullptr;
    std::array<ShortcutConfig, 19> m_shortcuts{};
    bool m_isEnabled = false;
    QSet<GlobalShortcutKind> m_disabled;
    QSet<GlobalShortcutKind> m_cleared;
    int m_temporarySuspensionCount = 0;
    std::optional<bool> m_sessionActivityOverride;
    std::optional<bool> m_lastSessionActivity;
    std::map<std::uint32_t, bool> m_registered; // slot id -> registered with the X server
    std::vector<FnBinding> m_fnBindings;
    bool m_monitorInstalled = false;
};
