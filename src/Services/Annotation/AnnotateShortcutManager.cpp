/*
 * Keeps the annotation editor's shortcuts in memory and mirrors them to the user defaults. The
 * constructor loads the stored values once, and lookups then read memory alone. A setter changes
 * memory, writes the affected entry, then emits a change signal, so a listener that reads the
 * defaults finds the new value. Whether a shortcut is switched off is held apart from its value,
 * in two sets stored as lists of names, so key lookups have to consult both.
 */
#include "Services/Annotation/AnnotateShortcutManager.h"

#include "Platform/Foundation/UserDefaults.h"

#include <algorithm>

const QByteArray AnnotateShortcutManager::explicitEmptyActionShortcutData = QByteArrayLiteral("null");
const ShortcutConfig AnnotateShortcutManager::defaultCopyAndClose{8, ModifierBits::command |
                                                                         ModifierBits::shift};
const ShortcutConfig AnnotateShortcutManager::defaultToggleSidebar{11, ModifierBits::command};
const ShortcutConfig AnnotateShortcutManager::defaultTogglePin{35,
                                                               ModifierBits::command | ModifierBits::control};
const ShortcutConfig AnnotateShortcutManager::defaultCloudUpload{32, ModifierBits::command};

namespace {

// QSet has no defined iteration order, so the names are sorted; the same set is then stored as the
// same list whatever order its members were added in.
template <typename E> QStringList sortedRawValues(const QSet<E>& set) {
    QStringList raw;
    for (E e : set)
        raw.append(toRaw(e));
    std::sort(raw.begin(), raw.end());
    return raw;
}

template <typename E> QSet<E> loadRawSet(const UserDefaults& defaults, const QString& key) {
    QSet<E> set;
    // Not an array of texts: nothing is switched off. Unknown names are dropped.
    for (const QString& raw : defaults.optionalStringArray(key).value_or(QStringList()))
        if (auto e = fromRaw<E>(raw))
            set.insert(*e);
    return set;
}

} // namespace

// Load reads stored keys for just these tools, and conflictingTool searches them first, so both
// membership and order matter here.
const QList<AnnotationToolType>& AnnotateShortcutManager::configurableTools() {
    using T = AnnotationToolType;
    static const QList<T> tools{T::crop,      T::selection, T::rectangle, T::filledRectangle, T::oval,
                                T::arrow,     T::line,      T::text,      T::highlighter,     T::blur,
                                T::spotlight, T::counter,   T::watermark, T::pencil};
    return tools;
}

QString AnnotateShortcutManager::actionKey(AnnotateActionShortcutKind kind) {
    return QLatin1String(actionKeyPrefix) + toRaw(kind);
}

std::optional<ShortcutConfig> AnnotateShortcutManager::defaultShortcut(AnnotateActionShortcutKind kind) {
    switch (kind) {
    case AnnotateActionShortcutKind::copyAndClose:
        return defaultCopyAndClose;
    case AnnotateActionShortcutKind::toggleSidebar:
        return defaultToggleSidebar;
    case AnnotateActionShortcutKind::togglePin:
        return defaultTogglePin;
    case AnnotateActionShortcutKind::cloudUpload:
        return defaultCloudUpload;
    case AnnotateActionShortcutKind::autoRedactSensitiveData:
        return std::nullopt;
    }
    return std::nullopt;
}

// The defaults are held by reference and must outlive the manager.
AnnotateShortcutManager::AnnotateShortcutManager(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    load();
}

AnnotateShortcutManager& AnnotateShortcutManager::shared() {
    static AnnotateShortcutManager instance(UserDefaults::standard());
    return instance;
}

// Fills the maps from the defaults without emitting a signal. For a tool, a missing entry means
// the built-in key, an empty one means cleared and leaves the tool out of the map, and otherwise
// the first character counts: a stored "rx" loads as "r".
void AnnotateShortcutManager::load() {
    for (AnnotationToolType tool : configurableTools()) {
        const auto stored = m_defaults.optionalString(QLatin1String(keyPrefix) + toRaw(tool));
        if (!stored)
            m_shortcuts.insert(tool, ::defaultShortcut(tool));
        else if (!stored->isEmpty())
            m_shortcuts.insert(tool, stored->at(0));
    }
    m_disabledTools = loadRawSet<AnnotationToolType>(m_defaults, QLatin1String(disabledToolShortcutsKey));
    for (AnnotateActionShortcutKind kind : allCases<AnnotateActionShortcutKind>()) {
        const QString key = actionKey(kind);
        // Asks for the raw value first to tell a key that was never written, which takes the
        // default, from one that holds something.
        const QVariant stored = m_defaults.object(key);
        if (!stored.isValid()) {
            m_actions.insert(kind, defaultShortcut(kind));
            continue;
        }
        const QByteArray data = m_defaults.data(key);
        // The cleared marker is compared as bytes before decoding, because data that fails to
        // decode falls back to the default and would bring a cleared shortcut back.
        if (data == explicitEmptyActionShortcutData)
            m_actions.insert(kind, std::nullopt);
        else if (auto decoded = ShortcutConfig::fromJson(data))
            m_actions.insert(kind, decoded);
        else
            m_actions.insert(kind, defaultShortcut(kind));
    }
    m_disabledActions =
        loadRawSet<AnnotateActionShortcutKind>(m_defaults, QLatin1String(disabledActionShortcutsKey));
}

std::optional<QChar> AnnotateShortcutManager::shortcut(AnnotationToolType tool) const {
    if (auto it = m_shortcuts.constFind(tool); it != m_shortcuts.constEnd())
        return *it;
    return std::nullopt;
}

// An action with no entry in the map reads the same as a cleared one, since value() then gives an
// empty optional.
std::optional<ShortcutConfig> AnnotateShortcutManager::shortcut(AnnotateActionShortcutKind kind) const {
    return m_actions.value(kind);
}

// Walks the map in key order, that is the order of the tool type and not of the settings list. If
// two enabled tools hold the same character, the one that sorts first wins.
std::optional<AnnotationToolType> AnnotateShortcutManager::tool(QChar character) const {
    for (auto it = m_shortcuts.constBegin(); it != m_shortcuts.constEnd(); ++it)
        if (!m_disabledTools.contains(it.key()) && it.value() == character)
            return it.key();
    return std::nullopt;
}

std::optional<AnnotationToolType>
AnnotateShortcutManager::conflictingTool(QChar character, AnnotationToolType excluding) const {
    // The settings list's order, so that a refusal names the same tool every time.
    const auto holds = [&](AnnotationToolType tool) {
        // The contains test is needed because value() gives a null QChar for a tool without a
        // shortcut; a search for the null character would otherwise match cleared tools.
        return tool != excluding && !m_disabledTools.contains(tool) && m_shortcuts.value(tool) == character &&
               m_shortcuts.contains(tool);
    };
    for (AnnotationToolType tool : configurableTools())
        if (holds(tool))
            return tool;
    // Second pass for tools that are in the map but not in the settings list, so that a key they
    // hold still counts as taken.
    for (auto it = m_shortcuts.constBegin(); it != m_shortcuts.constEnd(); ++it)
        if (!configurableTools().contains(it.key()) && holds(it.key()))
            return it.key();
    return std::nullopt;
}

// Stores the character as given, without looking for another tool that holds it; conflictingTool
// answers that question. The switched-off state is left alone, so a new key on a switched-off tool
// stays inactive.
void AnnotateShortcutManager::setShortcut(std::optional<QChar> character, AnnotationToolType tool) {
    if (character)
        m_shortcuts.insert(tool, *character);
    else
        m_shortcuts.remove(tool);
    saveShortcut(tool);
    Q_EMIT shortcutsChanged();
}

void AnnotateShortcutManager::setShortcutEnabled(bool enabled, AnnotationToolType tool) {
    // Setting the current state again neither writes nor signals.
    if (enabled == isShortcutEnabled(tool))
        return;
    if (enabled)
        m_disabledTools.remove(tool);
    else
        m_disabledTools.insert(tool);
    saveDisabledToolShortcuts();
    Q_EMIT shortcutsChanged();
}

void AnnotateShortcutManager::setActionShortcutEnabled(bool enabled, AnnotateActionShortcutKind kind) {
    if (enabled == isActionShortcutEnabled(kind))
        return;
    if (enabled)
        m_disabledActions.remove(kind);
    else
        m_disabledActions.insert(kind);
    saveDisabledActionShortcuts();
    Q_EMIT actionShortcutsChanged();
}

void AnnotateShortcutManager::setActionShortcut(std::optional<ShortcutConfig> shortcut,
                                                AnnotateActionShortcutKind kind) {
    // A cleared action keeps its entry, holding an empty optional, unlike a cleared tool, whose
    // entry is removed.
    m_actions.insert(kind, shortcut);
    saveActionShortcut(shortcut, actionKey(kind));
    Q_EMIT actionShortcutsChanged();
}

// The switched-off test comes first because shortcut() returns the value of a switched-off action
// too.
bool AnnotateShortcutManager::matches(AnnotateActionShortcutKind kind, const KeyEvent& event) const {
    if (!isActionShortcutEnabled(kind))
        return false;
    const auto s = shortcut(kind);
    return s && s->matches(event);
}

// Writes what the map holds now, so the map must be updated before this is called. The key has to
// be built the same way as in load.
void AnnotateShortcutManager::saveShortcut(AnnotationToolType tool) {
    const auto c = shortcut(tool);
    m_defaults.set(QLatin1String(keyPrefix) + toRaw(tool), c ? QString(*c) : QString(""));
}

// Takes the value and the full key from the caller instead of reading the map, so the caller must
// pass the result of actionKey for load to find it again.
void AnnotateShortcutManager::saveActionShortcut(const std::optional<ShortcutConfig>& shortcut,
                                                 const QString& key) {
    m_defaults.set(key, shortcut ? shortcut->toJson() : explicitEmptyActionShortcutData);
}

void AnnotateShortcutManager::saveDisabledToolShortcuts() {
    m_defaults.set(QLatin1String(disabledToolShortcutsKey), sortedRawValues(m_disabledTools));
}

// Rewrites the whole list from the set, which also drops stored names that loadRawSet did not
// recognise.
void AnnotateShortcutManager::saveDisabledActionShortcuts() {
    m_defaults.set(QLatin1String(disabledActionShortcutsKey), sortedRawValues(m_disabledActions));
}
