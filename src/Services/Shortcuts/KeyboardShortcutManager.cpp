/*
 * Turns stored shortcut settings into live key bindings, and a pressed key back into an action for
 * the delegate. Construction loads the bindings and the disabled and cleared sets, then enables
 * the manager unless it was stored as off. Later changes go through refreshShortcutRegistration(),
 * which drops what was registered and builds it again: combinations with the function bit go to
 * the key monitor, others with modifiers to the hot-key service. Both routes hand a slot id to
 * handleHotkey(), which finds the action in kSlots.
 */
#include "KeyboardShortcutManager.h"

#include "Services/Capture/CaptureOverlayShortcut.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/GlobalHotkeys.h"
#include "Platform/Keyboard/KeyEventMonitor.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <algorithm>

namespace {

using K = GlobalShortcutKind;
constexpr ModifierDomain kDomain = ModifierDomain::systemWide;

// One row of the hot-key table. `kind` is empty for the two overlay shortcuts, whose combinations
// come from injected callbacks and not from m_shortcuts.
struct Slot {
    std::uint32_t id;
    std::optional<GlobalShortcutKind> kind;
    ShortcutAction action;
    const char* logName;
};

// Hot-key slots; the ids are stable, the order of registration is registerShortcuts().
const std::array<Slot, 22> kSlots{{
    {1, K::fullscreen, ShortcutAction::fullscreen, "fullscreen"},
    {2, K::area, ShortcutAction::area, "area"},
    {3, K::scrollingCapture, ShortcutAction::scrollingCapture, "scrolling-capture"},
    {4, K::recording, ShortcutAction::recording, "recording"},
    {5, K::annotate, ShortcutAction::annotate, "annotate"},
    {6, K::videoEditor, ShortcutAction::videoEditor, "video-editor"},
    {7, K::ocr, ShortcutAction::ocr, "ocr"},
    {8, K::cloudUploads, ShortcutAction::cloudUploads, "cloud-uploads"},
    {9, K::objectCutout, ShortcutAction::objectCutout, "object-cutout"},
    {10, K::shortcutList, ShortcutAction::shortcutList, "shortcut-list"},
    {11, K::history, ShortcutAction::history, "history"},
    {12, std::nullopt, ShortcutAction::applicationCapture, "application-capture"},
    {13, std::nullopt, ShortcutAction::applicationRecording, "application-recording"},
    {14, K::areaAnnotate, ShortcutAction::areaAnnotate, "area-annotate"},
    {15, K::activeWindow, ShortcutAction::activeWindow, "active-window"},
    {16, K::smartElement, ShortcutAction::smartElement, "smart-element"},
    {17, K::pauseResumeRecording, ShortcutAction::pauseResumeRecording, "pause-resume-recording"},
    {18, K::togglePenRecording, ShortcutAction::togglePenRecording, "toggle-pen-recording"},
    {19, K::restartRecording, ShortcutAction::restartRecording, "restart-recording"},
    {20, K::deleteRecording, ShortcutAction::deleteRecording, "delete-recording"},
    {21, K::repeatArea, ShortcutAction::repeatArea, "repeat-area"},
    // Kept for the id only: a hidden second area combination (Ctrl+Shift+A) would take that key from
    // every other application without the user seeing it anywhere, so it is never registered.
    {22, K::area, ShortcutAction::area, "area"},
}};

// Returns the id of the first row with this kind, so area gives 2 and not 22. The 0 for no match
// is an id that handleHotkey() rejects.
std::uint32_t slotIdOf(GlobalShortcutKind kind) {
    for (const Slot& slot : kSlots)
        if (slot.kind == kind)
            return slot.id;
    return 0;
}

// QSet has no fixed iteration order, so the names are sorted to make equal sets store equal lists.
// The comparison goes by character code, not by locale.
QStringList sortedRawValues(const QSet<GlobalShortcutKind>& kinds) {
    QStringList raw;
    for (GlobalShortcutKind kind : kinds)
        raw << toRaw(kind);
    std::sort(raw.begin(), raw.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return raw;
}

KeyboardShortcutManager* g_shared = nullptr;
// shared() copies these when it builds its instance, so setPlatformKeys() has to run before that
// to have an effect.
KeyboardShortcutManager::PlatformKeys g_platformKeys;

} // namespace

KeyboardShortcutManager::KeyboardShortcutManager(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {
    if (!m_deps.defaults)
        m_deps.defaults = &UserDefaults::standard();
    // Initial values go in first, so load() replaces just the kinds that have a usable stored
    // value.
    for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>())
        m_shortcuts[index(kind)] = GlobalShortcutKinds::initialShortcut(kind);
    load();
    // Connected before enable() registers anything. The QPointer covers the gap between the signal
    // and the later turn, in which the manager may be destroyed.
    if (m_deps.hotkeys)
        connect(m_deps.hotkeys, &GlobalHotkeys::hotkeyPressed, this, [this](std::uint32_t id) {
            // Hand the id to a later turn of the main loop, as the platform handler does.
            QPointer<KeyboardShortcutManager> self(this);
            MainThread::async(this, [self, id] {
                if (self)
                    self->handleHotkey(id);
            });
        });
    m_lastSessionActivity = sessionActive();
    // A stored boolean false keeps the manager off. A missing value, or one of another type,
    // enables it, and enable() then stores true.
    const QVariant stored = m_deps.defaults->storedObject(enabledKey);
    if (stored.typeId() == QMetaType::Bool && !stored.toBool())
        return;
    enable();
}

// Gives the keys back before the object goes. The two shared pointers are cleared if they still
// point here; another instance installed by setShared() is left in place.
KeyboardShortcutManager::~KeyboardShortcutManager() {
    unregisterAllShortcuts();
    removeFnMonitors();
    if (g_shared == this)
        g_shared = nullptr;
    if (ShortcutRecordingSuppression::shared() == this)
        ShortcutRecordingSuppression::setShared(nullptr);
}

// Builds the instance on first use unless setShared() supplied one. The static is constructed
// once: if it already exists, a call after setShared(nullptr) returns it again and the
// dependencies prepared here go unused.
KeyboardShortcutManager& KeyboardShortcutManager::shared() {
    if (!g_shared) {
        Dependencies deps;
        deps.defaults = &UserDefaults::standard();
        deps.hotkeys = g_platformKeys.hotkeys;
        deps.keyMonitor = g_platformKeys.keyMonitor;
        deps.applicationCaptureIndependentShortcut = [] {
            return CaptureOverlayShortcutSettings::applicationCaptureIndependentShortcut(
                UserDefaults::standard());
        };
        deps.recordingApplicationCaptureIndependentShortcut = [] {
            return CaptureOverlayShortcutSettings::recordingApplicationCaptureIndependentShortcut(
                UserDefaults::standard());
        };
        static KeyboardShortcutManager instance(std::move(deps));
        g_shared = &instance;
        if (!ShortcutRecordingSuppression::shared())
            ShortcutRecordingSuppression::setShared(&instance);
    }
    return *g_shared;
}

void KeyboardShortcutManager::setPlatformKeys(PlatformKeys keys) {
    g_platformKeys = keys;
}

// Moves both shared pointers together, so the suppression target is the manager that shared()
// returns. The caller keeps ownership.
void KeyboardShortcutManager::setShared(KeyboardShortcutManager* manager) {
    g_shared = manager;
    ShortcutRecordingSuppression::setShared(manager);
}

// Reads the bindings and both sets before anything is rewritten, because saveShortcuts() writes
// the whole table and consults m_cleared. A binding that is missing, is not a byte array or does
// not decode keeps its initial value.
void KeyboardShortcutManager::load() {
    UserDefaults& defaults = *m_deps.defaults;
    for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>()) {
        const QVariant stored = defaults.object(GlobalShortcutKinds::defaultsKey(kind));
        if (stored.typeId() != QMetaType::QByteArray)
            continue;
        if (auto decoded = ShortcutConfig::fromJson(stored.toByteArray()))
            m_shortcuts[index(kind)] = *decoded;
    }
    // One item that is not a string makes the whole list count as empty, while a string that names
    // no kind is merely dropped by disabledShortcutSet().
    auto readSet = [&](const QString& key) {
        const QVariant value = defaults.object(key);
        if (value.typeId() != QMetaType::QVariantList)
            return QSet<GlobalShortcutKind>{};
        QStringList raw;
        for (const QVariant& item : value.toList()) {
            if (item.typeId() != QMetaType::QString)
                return QSet<GlobalShortcutKind>{};
            raw << item.toString();
        }
        return disabledShortcutSet(raw);
    };
    m_disabled = readSet(disabledKey);
    m_cleared = readSet(clearedKey);

    // Two values that earlier versions stored.
    if (m_shortcuts[index(K::area)] == ShortcutConfig{21, ModifierBits::command | ModifierBits::shift}) {
        m_shortcuts[index(K::area)] = ShortcutConfig::defaultArea;
        saveShortcuts();
    }
    // Zeroing the combination would not clear it, since shortcut() goes by m_cleared. The table
    // and the set both change, so both are saved.
    if (m_shortcuts[index(K::annotate)] == ShortcutConfig{0, ModifierBits::command | ModifierBits::shift}) {
        m_shortcuts[index(K::annotate)] = ShortcutConfig{0, 0};
        m_cleared.insert(K::annotate);
        saveShortcuts();
        saveClearedShortcuts();
    }
    // Seeding comes first: applying the defaults may call saveShortcuts(), which stores a key for
    // a recording-session kind that is not cleared, and the seeding would then skip that kind.
    seedDefaultClearedShortcutsOnFirstLaunchIfNeeded();
    applyQuorShortcutDefaultsIfNeeded();
}

// Runs at each load and marks a recording-session kind as cleared when it has neither a stored
// binding nor that mark. A kind the user has bound has a stored key and is left alone.
void KeyboardShortcutManager::seedDefaultClearedShortcutsOnFirstLaunchIfNeeded() {
    bool added = false;
    for (GlobalShortcutKind kind :
         {K::pauseResumeRecording, K::togglePenRecording, K::restartRecording, K::deleteRecording}) {
        if (!m_deps.defaults->hasStoredValue(GlobalShortcutKinds::defaultsKey(kind)) &&
            !m_cleared.contains(kind)) {
            m_cleared.insert(kind);
            added = true;
        }
    }
    if (added)
        saveClearedShortcuts();
}

// Works once per store, guarded by a flag set before the work. A binding that still equals
// legacySeededShortcut() is cleared, while a different combination stays. With nothing stored, the
// table holds the initial values, so fullscreen matches and is cleared, and area and recording are
// the kinds left uncleared.
void KeyboardShortcutManager::applyQuorShortcutDefaultsIfNeeded() {
    if (m_deps.defaults->boolValue(quorDefaultsKey))
        return;
    m_deps.defaults->set(quorDefaultsKey, true);
    bool changed = false;
    for (GlobalShortcutKind kind : unboundByDefaultKinds()) {
        if (m_cleared.contains(kind))
            continue;
        const auto current = shortcut(kind);
        const auto legacy = legacySeededShortcut(kind);
        if (current && legacy && *current == *legacy) {
            m_cleared.insert(kind);
            changed = true;
        }
    }
    if (!m_cleared.contains(K::recording) &&
        m_shortcuts[index(K::recording)] == ShortcutConfig::legacyDefaultRecording) {
        m_shortcuts[index(K::recording)] = ShortcutConfig::defaultRecording;
        changed = true;
    }
    if (changed) {
        saveShortcuts();
        saveClearedShortcuts();
        logInfo(DiagnosticLogCategory::preferences,
                QStringLiteral("Global shortcuts moved to Quor defaults"));
    }
}

// A cleared recording-session kind has its key removed; other cleared kinds keep their last
// combination in the store, and m_cleared alone marks them as unbound. Update m_cleared before
// calling this.
void KeyboardShortcutManager::saveShortcuts() {
    for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>()) {
        const QString key = GlobalShortcutKinds::defaultsKey(kind);
        if (GlobalShortcutKinds::isRecordingSessionKind(kind) && m_cleared.contains(kind))
            m_deps.defaults->remove(key);
        else
            m_deps.defaults->set(key, m_shortcuts[index(kind)].toJson());
    }
}

void KeyboardShortcutManager::saveDisabledShortcuts() {
    m_deps.defaults->set(disabledKey, sortedRawValues(m_disabled));
}

void KeyboardShortcutManager::saveClearedShortcuts() {
    m_deps.defaults->set(clearedKey, sortedRawValues(m_cleared));
}

std::optional<ShortcutConfig> KeyboardShortcutManager::shortcut(GlobalShortcutKind kind) const {
    if (m_cleared.contains(kind))
        return std::nullopt;
    return m_shortcuts[index(kind)];
}

// Clearing leaves the previous combination in the table and adds the mark. The set changes before
// saveShortcuts(), which reads it, and registration comes last so that it sees the new state.
void KeyboardShortcutManager::setShortcut(GlobalShortcutKind kind, std::optional<ShortcutConfig> value) {
    if (value) {
        m_shortcuts[index(kind)] = *value;
        m_cleared.remove(kind);
    } else {
        m_cleared.insert(kind);
    }
    saveShortcuts();
    saveClearedShortcuts();
    refreshShortcutRegistration();
}

// Disabling is kept apart from clearing: the combination stays and returns when the kind is
// enabled again. An unchanged state causes no write and no new registration.
void KeyboardShortcutManager::setShortcutEnabled(bool enabled, GlobalShortcutKind kind) {
    if (isShortcutEnabled(kind) == enabled)
        return;
    if (enabled)
        m_disabled.remove(kind);
    else
        m_disabled.insert(kind);
    saveDisabledShortcuts();
    refreshShortcutRegistration();
}

bool KeyboardShortcutManager::isTakenByAnotherClient(const ShortcutConfig& shortcut) const {
    return m_deps.hotkeys && m_deps.hotkeys->isHeldByAnotherClient(shortcut);
}

void KeyboardShortcutManager::enable() {
    if (m_isEnabled)
        return;
    m_isEnabled = true;
    m_deps.defaults->set(enabledKey, true);
    refreshShortcutRegistration();
}

void KeyboardShortcutManager::disable() {
    if (!m_isEnabled)
        return;
    m_isEnabled = false;
    m_deps.defaults->set(enabledKey, false);
    refreshShortcutRegistration();
}

// Judges the settings, not the running monitor: a binding counts even while shortcuts are
// suspended or no session is active.
bool KeyboardShortcutManager::hasFnBoundShortcuts() const {
    for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>())
        if (isShortcutEnabled(kind))
            if (auto s = shortcut(kind); s && (s->modifiers & ModifierBits::function))
                return true;
    return false;
}

std::optional<ShortcutConfig> KeyboardShortcutManager::quorDefaultShortcut(GlobalShortcutKind kind) {
    if (kind == K::area)
        return ShortcutConfig::defaultArea;
    if (kind == K::recording)
        return ShortcutConfig::defaultRecording;
    return std::nullopt;
}

// The combination that applyQuorShortcutDefaultsIfNeeded() compares with. Recording-session kinds
// give nothing, so that comparison cannot clear them.
std::optional<ShortcutConfig> KeyboardShortcutManager::legacySeededShortcut(GlobalShortcutKind kind) {
    switch (kind) {
    case K::recording:
        return ShortcutConfig::legacyDefaultRecording;
    case K::pauseResumeRecording:
    case K::togglePenRecording:
    case K::restartRecording:
    case K::deleteRecording:
        return std::nullopt;
    default:
        return GlobalShortcutKinds::initialShortcut(kind);
    }
}

const std::vector<GlobalShortcutKind>& KeyboardShortcutManager::unboundByDefaultKinds() {
    static const std::vector<GlobalShortcutKind> kinds = [] {
        std::vector<GlobalShortcutKind> out;
        for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>())
            if (kind != K::area && kind != K::recording)
                out.push_back(kind);
        return out;
    }();
    return kinds;
}

// No list gives an empty set, and duplicates collapse. load() uses it for the cleared set as well.
QSet<GlobalShortcutKind>
KeyboardShortcutManager::disabledShortcutSet(const std::optional<QStringList>& rawValues) {
    QSet<GlobalShortcutKind> set;
    if (!rawValues)
        return set;
    for (const QString& raw : *rawValues)
        if (auto kind = fromRaw<GlobalShortcutKind>(raw))
            set.insert(*kind);
    return set;
}

// The override is set just during recordingSessionActivityChanged(). Otherwise the callback is
// asked, and without one the session counts as inactive.
bool KeyboardShortcutManager::sessionActive() const {
    if (m_sessionActivityOverride)
        return *m_sessionActivityOverride;
    return m_deps.isRecordingSessionActive ? m_deps.isRecordingSessionActive() : false;
}

// Callers change state first and then call this. m_fnBindings is emptied before registration
// because registerBinding() appends to it, and the monitor is decided last because the need for it
// depends on what was appended. While suspended, nothing is registered and the monitor stops.
void KeyboardShortcutManager::refreshShortcutRegistration() {
    unregisterAllShortcuts();
    m_fnBindings.clear();
    if (m_isEnabled && !isTemporarilySuspended())
        registerShortcuts();
    if (m_isEnabled && !isTemporarilySuspended() && !m_fnBindings.empty())
        installFnMonitorsIfNeeded();
    else
        removeFnMonitors();
}

void KeyboardShortcutManager::unregisterAllShortcuts() {
    for (const auto& [id, registered] : m_registered)
        if (registered && m_deps.hotkeys)
            m_deps.hotkeys->unregisterHotkey(id);
    m_registered.clear();
}

// Asks for keys in a fixed order that differs from the ids: repeatArea has id 21 but goes third.
// Ids 12 and 13 are literals because slotIdOf() cannot find rows with an empty kind.
void KeyboardShortcutManager::registerShortcuts() {
    if (!m_isEnabled || isTemporarilySuspended())
        return;
    registerShortcutIfNeeded(K::fullscreen, 1);
    registerShortcutIfNeeded(K::area, 2);
    for (GlobalShortcutKind kind :
         {K::repeatArea, K::areaAnnotate, K::activeWindow, K::scrollingCapture, K::recording,
          K::pauseResumeRecording, K::togglePenRecording, K::restartRecording, K::deleteRecording})
        registerShortcutIfNeeded(kind, slotIdOf(kind));
    // The parent acts through its enabled state alone: disabling area drops application-capture,
    // while clearing area's own combination does not.
    registerOverlayShortcutIfNeeded(QStringLiteral("application-capture"), K::area,
                                    m_deps.applicationCaptureIndependentShortcut
                                        ? m_deps.applicationCaptureIndependentShortcut()
                                        : std::nullopt,
                                    12);
    registerOverlayShortcutIfNeeded(QStringLiteral("application-recording"), K::recording,
                                    m_deps.recordingApplicationCaptureIndependentShortcut
                                        ? m_deps.recordingApplicationCaptureIndependentShortcut()
                                        : std::nullopt,
                                    13);
    for (GlobalShortcutKind kind : {K::annotate, K::videoEditor, K::ocr, K::smartElement, K::cloudUploads,
                                    K::shortcutList, K::objectCutout, K::history})
        registerShortcutIfNeeded(kind, slotIdOf(kind));
    logRegistrationAudit();
}

void KeyboardShortcutManager::registerShortcutIfNeeded(GlobalShortcutKind kind, std::uint32_t id) {
    const auto config = shortcut(kind);
    if (!isShortcutEnabled(kind) || !config)
        return;
    // Outside a session the key is left free for other applications;
    // recordingSessionActivityChanged() triggers the refresh that registers it.
    if (GlobalShortcutKinds::isRecordingSessionKind(kind) && !sessionActive())
        return;
    registerBinding(toRaw(kind), *config, id);
}

void KeyboardShortcutManager::registerOverlayShortcutIfNeeded(const QString& label, GlobalShortcutKind parent,
                                                              const std::optional<ShortcutConfig>& config,
                                                              std::uint32_t id) {
    if (!isShortcutEnabled(parent) || !config)
        return;
    registerBinding(label, *config, id);
}

// Fn-style bindings go to the key monitor, plain keys are never hot keys, the rest are grabbed.
void KeyboardShortcutManager::registerBinding(const QString& name, const ShortcutConfig& config,
                                              std::uint32_t id) {
    // Tested first, so a combination of Fn and Shift goes to the monitor and is not also requested
    // from the hot-key service.
    if (config.modifiers & ModifierBits::function) {
        m_fnBindings.push_back({id, config});
        return;
    }
    if (config.modifiers == 0)
        return;
    registerWithPlatform(name, config, id);
}

// A missing hot-key service becomes an ordinary failure and takes the same warning path. A refused
// id stays out of m_registered, so it is not unregistered later, and is tried again at the next
// refresh.
void KeyboardShortcutManager::registerWithPlatform(const QString& name, const ShortcutConfig& config,
                                                   std::uint32_t id) {
    const std::expected<void, int> result =
        m_deps.hotkeys ? m_deps.hotkeys->registerHotkey(id, config)
                       : std::expected<void, int>(std::unexpected(GlobalHotkeys::statusNoDisplay));
    if (result) {
        m_registered[id] = true;
        logInfo(DiagnosticLogCategory::action,
                QStringLiteral("Registered shortcut %1: %2").arg(name, config.displayString(kDomain)));
    } else {
        logWarning(DiagnosticLogCategory::action, QStringLiteral("Failed to register shortcut ") + name,
                   LogContext{{QStringLiteral("status"), QString::number(result.error())}});
    }
}

// The tags come from the settings, tested in the order registration uses, and not from the
// platform's answer, which registerWithPlatform() logs. An idle pauseResumeRecording bound with Fn
// therefore shows as session-gated, not as fn-monitor.
void KeyboardShortcutManager::logRegistrationAudit() {
    const bool active = sessionActive();
    QStringList entries;
    for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>()) {
        QString entry = toRaw(kind);
        const auto config = shortcut(kind);
        if (!isShortcutEnabled(kind))
            entry += QStringLiteral("=disabled");
        else if (!config)
            entry += QStringLiteral("=cleared");
        else {
            entry += QLatin1Char('=') + config->displayString(kDomain);
            if (GlobalShortcutKinds::isRecordingSessionKind(kind) && !active)
                entry += QStringLiteral("[session-gated]");
            else if (config->modifiers & ModifierBits::function)
                entry += QStringLiteral("[fn-monitor]");
            else if (config->modifiers != 0)
                entry += QStringLiteral("[registered]");
            else
                entry += QStringLiteral("[skipped:no-modifier]");
        }
        entries << entry;
    }
    logInfo(DiagnosticLogCategory::action,
            QStringLiteral("Shortcut registration audit (session %1): %2")
                .arg(active ? QStringLiteral("active") : QStringLiteral("idle"),
                     entries.join(QStringLiteral(", "))));
}

// The flag takes the result of start(), so a monitor that did not start is tried again at the next
// refresh. The handler reads m_fnBindings at the key press, so changed bindings need no restart.
void KeyboardShortcutManager::installFnMonitorsIfNeeded() {
    if (m_monitorInstalled || !m_deps.keyMonitor)
        return;
    QPointer<KeyboardShortcutManager> self(this);
    m_monitorInstalled = m_deps.keyMonitor->start([self](const KeyEvent& event) {
        if (self)
            self->handleMonitoredKey(event);
    });
}

void KeyboardShortcutManager::removeFnMonitors() {
    if (!m_monitorInstalled)
        return;
    if (m_deps.keyMonitor)
        m_deps.keyMonitor->stop();
    m_monitorInstalled = false;
}

void KeyboardShortcutManager::handleMonitoredKey(const KeyEvent& event) {
    if (event.isRepeat || event.type != KeyEvent::Type::keyDown)
        return;
    // Fn has no X form: the function bit is implied by the key, the other modifiers must be exact.
    const std::uint32_t held =
        ModifierMapping::bitsFromEventFlags(event.modifierFlags) & ~ModifierBits::function;
    // Neither side includes the function bit: a binding of Fn and Shift matches when the key
    // arrives with Shift held, but not with Shift and Control. Returning right after the call also
    // matters because the delegate may change shortcuts and so rebuild m_fnBindings.
    for (const FnBinding& binding : m_fnBindings) {
        if (binding.config.keyCode == event.keyCode &&
            (binding.config.modifiers & ~ModifierBits::function) == held) {
            handleHotkey(binding.id);
            return;
        }
    }
}

// Suspensions are counted so that they can nest: after two begins and one end the count is 1 and
// the shortcuts stay unregistered. An end without a begin is ignored, which keeps the count from
// going negative.
void KeyboardShortcutManager::beginTemporaryShortcutSuppression() {
    ++m_temporarySuspensionCount;
    refreshShortcutRegistration();
}

void KeyboardShortcutManager::endTemporaryShortcutSuppression() {
    if (m_temporarySuspensionCount < 1)
        return;
    --m_temporarySuspensionCount;
    refreshShortcutRegistration();
}

// The announced state overrides the callback during the refresh, so registration does not depend
// on whether the callback already reports the change. Later refreshes ask the callback again.
void KeyboardShortcutManager::recordingSessionActivityChanged(bool active) {
    if (m_lastSessionActivity == active)
        return;
    m_lastSessionActivity = active;
    m_sessionActivityOverride = active;
    refreshShortcutRegistration();
    m_sessionActivityOverride.reset();
}

// The row is found by position, so kSlots must list the ids from 1 without gaps: id 7 reads
// kSlots[6], the ocr row. The range check has to come before the access.
void KeyboardShortcutManager::handleHotkey(std::uint32_t id) {
    if (id < 1 || id > kSlots.size())
        return;
    const Slot& slot = kSlots[id - 1];
    const QString logName = QString::fromLatin1(slot.logName);
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Shortcut triggered: ") + logName);
    if (m_delegate)
        m_delegate->shortcutTriggered(slot.action);
    else
        logWarning(DiagnosticLogCategory::action,
                   QStringLiteral("Shortcut %1 ignored: delegate is nil").arg(logName));
}

// Lists the ids the hot-key service accepted; Fn bindings are absent because they are kept in
// m_fnBindings.
std::vector<std::uint32_t> KeyboardShortcutManager::registeredSlotIds() const {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, registered] : m_registered)
        if (registered)
            ids.push_back(id);
    return ids;
}
