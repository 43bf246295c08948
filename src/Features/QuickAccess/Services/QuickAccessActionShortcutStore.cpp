/*
 * Keeps a shortcut per action together with a master switch and a set of switched-off actions,
 * loading them once and writing each change under its own key. Every shortcut is held as given;
 * the rules on modifiers apply only when the active bindings are collected. Signals from the
 * setters go out before the disabled set or a shortcut is written, but after the master switch is.
 */
#include "QuickAccessActionShortcutStore.h"

#include "Platform/Foundation/UserDefaults.h"

#include <algorithm>

using K = QuickAccessActionKind;

QuickAccessActionShortcutStore::QuickAccessActionShortcutStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    const QVariant enabled = defaults.object(enabledKey);
    // Only a real boolean counts; a missing value or one of another type switches the shortcuts
    // on.
    m_isEnabled = enabled.typeId() == QMetaType::Bool ? enabled.toBool() : true;
    for (const QString& raw : defaults.optionalStringArray(disabledKey).value_or(QStringList{}))
        if (const auto action = fromRaw<K>(raw))
            m_disabledActions.insert(*action);
    for (K action : allCases<K>()) {
        const QVariant stored = defaults.object(shortcutKeyPrefix + toRaw(action));
        std::optional<ShortcutConfig> shortcut;
        // A missing key means the action was never customized, so it gets its default.
        if (!stored.isValid()) {
            shortcut = defaultShortcuts().value(action);
        } else if (stored.typeId() == QMetaType::QByteArray &&
                   stored.toByteArray() == explicitEmptyShortcutData) {
            // The marker for a cleared shortcut leaves the action without an entry, and must be
            // tested before parsing so that it does not end in the default.
            shortcut = std::nullopt;
        } else {
            shortcut = stored.typeId() == QMetaType::QByteArray
                           ? ShortcutConfig::fromJson(stored.toByteArray())
                           : std::nullopt;
            // Data of the wrong type or data that does not parse falls back to the default.
            if (!shortcut)
                shortcut = defaultShortcuts().value(action);
        }
        if (shortcut)
            m_shortcuts.insert(action, *shortcut);
    }
}

QuickAccessActionShortcutStore& QuickAccessActionShortcutStore::shared() {
    static auto* store = new QuickAccessActionShortcutStore(UserDefaults::standard());
    return *store;
}

const QMap<K, ShortcutConfig>& QuickAccessActionShortcutStore::defaultShortcuts() {
    constexpr std::uint32_t command = ModifierBits::command;
    static const QMap<K, ShortcutConfig> shortcuts{
        {K::copy, {8, command}},        {K::saveOrOpen, {1, command}}, {K::dismiss, {13, command}},
        {K::delete_, {51, command}},    {K::edit, {14, command}},      {K::uploadToCloud, {32, command}},
        {K::pinToScreen, {35, command}}};
    return shortcuts;
}

// Writes only on a real change but emits every time, so listeners must expect a signal with the
// old value.
void QuickAccessActionShortcutStore::setIsEnabled(bool enabled) {
    const bool changed = enabled != m_isEnabled;
    m_isEnabled = enabled;
    if (changed)
        m_defaults.set(enabledKey, enabled);
    Q_EMIT isEnabledChanged();
}

// Empty when the action has no entry, which is how a cleared shortcut is represented in memory.
std::optional<ShortcutConfig> QuickAccessActionShortcutStore::shortcut(K action) const {
    const auto it = m_shortcuts.constFind(action);
    return it == m_shortcuts.cend() ? std::nullopt : std::optional<ShortcutConfig>(*it);
}

// One of the three bits is enough; a shortcut with no modifiers at all fails.
bool QuickAccessActionShortcutStore::hasRequiredModifier(const ShortcutConfig& shortcut) {
    return (shortcut.modifiers & (ModifierBits::command | ModifierBits::option | ModifierBits::control)) != 0;
}

bool QuickAccessActionShortcutStore::containsFunctionModifier(const ShortcutConfig& shortcut) {
    return (shortcut.modifiers & ModifierBits::function) != 0;
}

std::vector<QuickAccessActionShortcutStore::Binding> QuickAccessActionShortcutStore::activeBindings() const {
    std::vector<Binding> bindings;
    if (!m_isEnabled)
        return bindings;
    for (K action : allCases<K>()) {
        const auto s = shortcut(action);
        // A rejected shortcut is only left out of this list; it remains stored and can still be
        // read through shortcut().
        if (!m_disabledActions.contains(action) && s && hasRequiredModifier(*s) &&
            !containsFunctionModifier(*s))
            bindings.emplace_back(action, *s);
    }
    return bindings;
}

// Clearing writes the marker instead of removing the key, because the constructor would read a
// missing key as a request for the default.
void QuickAccessActionShortcutStore::setShortcut(const std::optional<ShortcutConfig>& shortcut, K action) {
    if (shortcut)
        m_shortcuts.insert(action, *shortcut);
    else
        m_shortcuts.remove(action);
    Q_EMIT shortcutsChanged();
    m_defaults.set(shortcutKeyPrefix + toRaw(action),
                   shortcut ? shortcut->toJson() : explicitEmptyShortcutData);
}

void QuickAccessActionShortcutStore::persistDisabled() {
    QStringList names;
    for (K action : m_disabledActions)
        names << toRaw(action);
    // QSet order is not fixed, so sorting makes equal sets produce equal stored lists.
    std::sort(names.begin(), names.end());
    m_defaults.set(disabledKey, names);
}

void QuickAccessActionShortcutStore::setEnabled(bool enabled, K action) {
    const bool contained = m_disabledActions.contains(action);
    // The action is already in the requested state, so there is neither a signal nor a write.
    if (enabled == !contained)
        return;
    if (enabled)
        m_disabledActions.remove(action);
    else
        m_disabledActions.insert(action);
    Q_EMIT disabledActionsChanged();
    persistDisabled();
}

// Writes the defaults out as ordinary shortcuts rather than removing the keys, and emits
// shortcutsChanged once per action. Listeners can therefore see a mix of old and default shortcuts
// until the loop ends.
void QuickAccessActionShortcutStore::resetToDefaults() {
    setIsEnabled(true);
    m_disabledActions.clear();
    Q_EMIT disabledActionsChanged();
    persistDisabled();
    for (K action : allCases<K>()) {
        const auto it = defaultShortcuts().constFind(action);
        setShortcut(it == defaultShortcuts().cend() ? std::nullopt : std::optional<ShortcutConfig>(*it),
                    action);
    }
}
