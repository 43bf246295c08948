/*
 * Loads the order, enabled set and slot assignments of the card actions from the defaults, repairs
 * them, and writes them back after edits. Editing methods build a new value, hand it to a private
 * setter that replaces the member and emits its signal, and then persist. A directly connected
 * listener therefore sees the new value in memory before it is stored. The order list holds every
 * action exactly once, and both filtering and saving rely on that.
 */
#include "QuickAccessActionConfigurationStore.h"

#include "Platform/Foundation/UserDefaults.h"

#include <algorithm>

namespace {

using K = QuickAccessActionKind;
using S = QuickAccessActionSlot;

// A dictionary whose every value is a text; nothing for any other value.
std::optional<QMap<QString, QString>> textDictionary(const QVariant& value) {
    // All or nothing: one value that is not a text rejects the whole dictionary, and the slots
    // then take their defaults.
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QMap<QString, QString> result;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return std::nullopt;
        result.insert(it.key(), it.value().toString());
    }
    return result;
}

QStringList rawNames(const QList<K>& actions) {
    QStringList names;
    for (K action : actions)
        names << toRaw(action);
    return names;
}

} // namespace

QuickAccessActionConfigurationStore::QuickAccessActionConfigurationStore(UserDefaults& defaults,
                                                                         QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    // The members are set directly rather than through the setters, so loading emits no signals.
    m_actionOrder = normalizedOrder(defaults.optionalStringArray(orderKey));
    m_enabledActions = normalizedEnabled(defaults.optionalStringArray(enabledKey));
    m_slotAssignments = normalizedSlots(textDictionary(defaults.object(slotsKey)));
}

QuickAccessActionConfigurationStore& QuickAccessActionConfigurationStore::shared() {
    // Created on first use and never deleted, so it takes no part in the destruction of statics at
    // exit.
    static auto* store = new QuickAccessActionConfigurationStore(UserDefaults::standard());
    return *store;
}

// Keeps the first occurrence of each known name, drops unknown names and repeats, then appends the
// missing actions in their declared order. With no stored order the result is simply the declared
// order.
QList<K> QuickAccessActionConfigurationStore::normalizedOrder(const std::optional<QStringList>& rawOrder) {
    QList<K> order;
    for (const QString& raw : rawOrder.value_or(QStringList{}))
        if (const auto action = fromRaw<K>(raw); action && !order.contains(*action))
            order << *action;
    for (K action : allCases<K>())
        if (!order.contains(action))
            order << action;
    return order;
}

QSet<K> QuickAccessActionConfigurationStore::normalizedEnabled(const std::optional<QStringList>& rawEnabled) {
    // An absent list means the defaults, whereas a present but empty list means that everything is
    // switched off.
    if (!rawEnabled)
        return QuickAccessActionKinds::defaultEnabledActions();
    QSet<K> enabled;
    for (const QString& raw : *rawEnabled)
        if (const auto action = fromRaw<K>(raw))
            enabled.insert(*action);
    return enabled;
}

// Three cases per slot: a missing key takes the default, an empty text leaves the slot empty, and
// a text that names no action also leaves it empty rather than falling back to the default.
QuickAccessActionConfigurationStore::SlotAssignments
QuickAccessActionConfigurationStore::normalizedSlots(const std::optional<QMap<QString, QString>>& rawSlots) {
    const auto& defaults = QuickAccessActionSlots::defaultAssignments();
    if (!rawSlots)
        return defaults;
    SlotAssignments slots;
    QSet<K> placed;
    for (S slot : allCases<S>()) {
        const auto it = rawSlots->constFind(toRaw(slot));
        std::optional<K> action;
        if (it != rawSlots->cend()) {
            if (!it.value().isEmpty())
                action = fromRaw<K>(it.value());
        } else if (defaults.contains(slot)) {
            action = defaults.value(slot);
        }
        // An action may sit in one slot only. Slots are visited in declared order, so the first
        // claim wins and a later slot with the same action, stored or default, stays empty.
        if (action && !placed.contains(*action)) {
            slots.insert(slot, *action);
            placed.insert(*action);
        }
    }
    return slots;
}

// Writes an entry for each slot, with an empty text for a cleared one. Leaving the key out would
// make normalizedSlots put the default back.
QMap<QString, QString> QuickAccessActionConfigurationStore::rawSlots(const SlotAssignments& assignments) {
    QMap<QString, QString> raw;
    for (S slot : allCases<S>())
        raw.insert(toRaw(slot), assignments.contains(slot) ? toRaw(assignments.value(slot)) : QString());
    return raw;
}

std::optional<K> QuickAccessActionConfigurationStore::action(S slot) const {
    const auto it = m_slotAssignments.constFind(slot);
    return it == m_slotAssignments.cend() ? std::nullopt : std::optional<K>(*it);
}

std::optional<S> QuickAccessActionConfigurationStore::assignedSlot(K action) const {
    // An empty slot yields copy as the fallback value, so the contains test is needed to keep it
    // from passing for a real assignment of copy.
    for (S slot : allCases<S>())
        if (m_slotAssignments.value(slot, K::copy) == action && m_slotAssignments.contains(slot))
            return slot;
    return std::nullopt;
}

// Disabled actions keep their place in the order, so switching one on again returns it to its
// former position.
QList<K> QuickAccessActionConfigurationStore::orderedActions(bool includeDisabled) const {
    if (includeDisabled)
        return m_actionOrder;
    QList<K> actions;
    for (K action : m_actionOrder)
        if (m_enabledActions.contains(action))
            actions << action;
    return actions;
}

void QuickAccessActionConfigurationStore::setOrder(QList<K> order) {
    m_actionOrder = std::move(order);
    Q_EMIT actionOrderChanged();
}

void QuickAccessActionConfigurationStore::setEnabledSet(QSet<K> enabled) {
    m_enabledActions = std::move(enabled);
    Q_EMIT enabledActionsChanged();
}

void QuickAccessActionConfigurationStore::setSlots(SlotAssignments slots) {
    m_slotAssignments = std::move(slots);
    Q_EMIT slotAssignmentsChanged();
}

void QuickAccessActionConfigurationStore::persist() {
    m_defaults.set(orderKey, rawNames(m_actionOrder));
    // Taken from the ordered list because a QSet has no stable iteration order; the same state is
    // thus stored as the same list.
    m_defaults.set(enabledKey, rawNames(orderedActions(false)));
    QVariantMap slots;
    const auto raw = rawSlots(m_slotAssignments);
    for (auto it = raw.cbegin(); it != raw.cend(); ++it)
        slots.insert(it.key(), it.value());
    m_defaults.set(slotsKey, slots);
}

// An absent argument leaves that part as it is. Each given part is published as soon as it is set,
// so a listener to the order may still read the old enabled set and slots.
void QuickAccessActionConfigurationStore::applyConfiguration(
    const std::optional<QList<K>>& order, const std::optional<QSet<K>>& enabledActions,
    const std::optional<SlotAssignments>& slotAssignments) {
    if (order)
        setOrder(normalizedOrder(rawNames(*order)));
    if (enabledActions)
        setEnabledSet(*enabledActions);
    // The round trip through the stored form removes duplicate actions. A slot missing from the
    // given map becomes an empty text on the way and so stays empty instead of getting its
    // default.
    if (slotAssignments)
        setSlots(normalizedSlots(rawSlots(*slotAssignments)));
    persist();
}

void QuickAccessActionConfigurationStore::setEnabled(K action, bool enabled) {
    QSet<K> set = m_enabledActions;
    if (enabled)
        set.insert(action);
    else
        set.remove(action);
    setEnabledSet(std::move(set));
    persist();
}

void QuickAccessActionConfigurationStore::resetToDefaults() {
    // No stored order leads to the declared order of the actions.
    setOrder(normalizedOrder(std::nullopt));
    setEnabledSet(QuickAccessActionKinds::defaultEnabledActions());
    setSlots(QuickAccessActionSlots::defaultAssignments());
    persist();
}

// Positions and destination are both indexes into the order before the move, the destination being
// the gap in front of that index. Positions outside the list are skipped when items are picked and
// removed.
void QuickAccessActionConfigurationStore::moveAction(const QSet<int>& positions, int destination) {
    if (positions.isEmpty())
        return;
    QList<int> sorted(positions.begin(), positions.end());
    // A QSet gives its items in no fixed order; sorting keeps the moved actions in their relative
    // order and allows removal from the end.
    std::sort(sorted.begin(), sorted.end());
    QList<K> moved;
    for (int p : sorted)
        if (p >= 0 && p < m_actionOrder.size())
            moved << m_actionOrder.at(p);
    QList<K> order = m_actionOrder;
    // Going from the highest index down leaves the lower indexes valid while items disappear.
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
        if (*it >= 0 && *it < order.size())
            order.removeAt(*it);
    // Removal shifts the target left by the number of moved items before it. Moving positions 1
    // and 4 of A to G to destination 6 leaves A C D F G, inserts at 6 - 2 = 4 and gives A C D F B
    // E G.
    const auto below = std::count_if(sorted.cbegin(), sorted.cend(), [&](int p) { return p < destination; });
    const qsizetype insertion = std::clamp<qsizetype>(destination - below, 0, order.size());
    for (qsizetype i = 0; i < moved.size(); ++i)
        order.insert(insertion + i, moved.at(i));
    setOrder(normalizedOrder(rawNames(order)));
    persist();
}

// The removed entry is stored as an empty text, so the slot stays empty after a reload.
void QuickAccessActionConfigurationStore::clearSlot(S slot) {
    SlotAssignments slots = m_slotAssignments;
    slots.remove(slot);
    setSlots(std::move(slots));
    persist();
}

void QuickAccessActionConfigurationStore::assignAction(K action, S slot) {
    SlotAssignments slots = m_slotAssignments;
    // The action leaves its former slot first, which keeps it in one slot at most. The loop runs
    // over the slot cases and not over the map, so removing entries disturbs no iterator.
    for (S s : allCases<S>())
        if (slots.contains(s) && slots.value(s) == action)
            slots.remove(s);
    // Replaces whatever the slot held; the displaced action is not moved to another slot.
    slots.insert(slot, action);
    setSlots(std::move(slots));
    persist();
}
