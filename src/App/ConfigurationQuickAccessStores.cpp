/*
 * Converts between the plain values of a configuration file and the typed quick-access stores.
 * value and setValue mirror each other with one case per setting: the swipe mode and swipe actions
 * have their own stores, the rest belongs to the manager. Enums travel as words through toRaw and
 * fromRaw. Action order, enabled actions and slots are handled apart from these, as one
 * configuration. Nothing is cached here, and the store pointers are used directly, so they must be
 * set before a call needs them.
 */
#include "ConfigurationQuickAccessStores.h"

#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/QuickAccess/Models/QuickAccessAnimationStyle.h"
#include "Features/QuickAccess/Models/QuickAccessPosition.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessSwipeActionStore.h"
#include "Features/QuickAccess/Services/QuickAccessTrackpadSwipeModeStore.h"

#include <algorithm>

namespace {

// Keeps the order and any duplicates of the known words and skips the others, so the result can be
// shorter than the input. If no word is known the list is empty, which callers still treat as a
// given value.
template <typename E> QList<E> casesOf(const QStringList& raw) {
    QList<E> cases;
    for (const QString& text : raw)
        if (const auto e = fromRaw<E>(text))
            cases << *e;
    return cases;
}

// "none" is the written form of a direction without an action. setValue turns it back into an
// empty optional, provided no action kind uses that word.
QString swipeAction(const std::optional<QuickAccessActionKind>& action) {
    return action ? toRaw(*action) : QStringLiteral("none");
}

} // namespace

QVariant ConfigurationQuickAccessStores::value(Setting setting) const {
    const QuickAccessManager& m = *m_stores.manager;
    switch (setting) {
    case Setting::enabled:
        return m.isEnabled();
    case Setting::position:
        return toRaw(m.position());
    case Setting::autoDismiss:
        return m.autoDismissEnabled();
    case Setting::autoDismissDelay:
        return m.autoDismissDelay();
    case Setting::pauseCountdownOnHover:
        return m.pauseCountdownOnHover();
    case Setting::overlayScale:
        return m.overlayScale();
    case Setting::dragDrop:
        return m.dragDropEnabled();
    case Setting::twoFingerSwipeToDismiss:
        return m.twoFingerSwipeToDismissEnabled();
    case Setting::swipeSensitivity:
        return m.swipeSensitivity();
    case Setting::trackpadSwipeMode:
        return toRaw(m_stores.swipeMode->mode());
    case Setting::swipeLeftAction:
        return swipeAction(m_stores.swipeActions->action(QuickAccessSwipeDirection::left));
    case Setting::swipeRightAction:
        return swipeAction(m_stores.swipeActions->action(QuickAccessSwipeDirection::right));
    case Setting::hideCardWhenWindowOpen:
        return m.hideCardWhenWindowOpen();
    case Setting::animationStyle:
        return toRaw(m.animationStyle());
    }
    // Reached only when no case matches; the caller then gets an invalid QVariant.
    return {};
}

void ConfigurationQuickAccessStores::setValue(Setting setting, const QVariant& value) {
    QuickAccessManager& m = *m_stores.manager;
    // Used by the enum settings alone; the others convert `value` to a bool or a double and pass
    // it on without a range check here.
    const QString word = value.toString();
    switch (setting) {
    case Setting::enabled:
        return m.setEnabled(value.toBool());
    case Setting::position:
        // An unknown word leaves the stored position as it is. The swipe mode and animation style
        // cases do the same.
        if (const auto position = fromRaw<QuickAccessPosition>(word))
            m.setPosition(*position);
        return;
    case Setting::autoDismiss:
        return m.setAutoDismissEnabled(value.toBool());
    case Setting::autoDismissDelay:
        return m.setAutoDismissDelay(value.toDouble());
    case Setting::pauseCountdownOnHover:
        return m.setPauseCountdownOnHover(value.toBool());
    case Setting::overlayScale:
        return m.setOverlayScale(value.toDouble());
    case Setting::dragDrop:
        return m.setDragDropEnabled(value.toBool());
    case Setting::twoFingerSwipeToDismiss:
        return m.setTwoFingerSwipeToDismissEnabled(value.toBool());
    case Setting::swipeSensitivity:
        return m.setSwipeSensitivity(value.toDouble());
    case Setting::trackpadSwipeMode:
        if (const auto mode = fromRaw<QuickAccessTrackpadSwipeMode>(word))
            m_stores.swipeMode->setMode(*mode);
        return;
    // Unlike the other enum settings, the result of fromRaw is passed on even when empty, because
    // having no action is a valid choice. "none" therefore reaches the store as an empty optional.
    case Setting::swipeLeftAction:
    case Setting::swipeRightAction:
        m_stores.swipeActions->setAction(setting == Setting::swipeLeftAction
                                             ? QuickAccessSwipeDirection::left
                                             : QuickAccessSwipeDirection::right,
                                         fromRaw<QuickAccessActionKind>(word));
        return;
    case Setting::hideCardWhenWindowOpen:
        return m.setHideCardWhenWindowOpen(value.toBool());
    case Setting::animationStyle:
        if (const auto style = fromRaw<QuickAccessAnimationStyle>(word))
            m.setAnimationStyle(*style);
        return;
    }
}

ConfigurationQuickAccessStores::ActionConfiguration
ConfigurationQuickAccessStores::actionConfiguration() const {
    const QuickAccessActionConfigurationStore& store = *m_stores.actions;
    ActionConfiguration configuration;
    for (QuickAccessActionKind action : store.actionOrder())
        configuration.order << toRaw(action);
    // The order of this list carries no meaning: applyActionConfiguration turns it into a set.
    for (QuickAccessActionKind action : store.enabledActions())
        configuration.enabled << toRaw(action);
    // slotAssignments() is called again for each end test, so the loop relies on getting the same
    // container every time.
    for (auto it = store.slotAssignments().cbegin(); it != store.slotAssignments().cend(); ++it)
        configuration.slotAssignments.insert(toRaw(it.key()), toRaw(it.value()));
    return configuration;
}

// An absent argument stays absent all the way to the store, while a present but empty one arrives
// as an empty list, set or map. The two must not be merged, or "not mentioned" would look like
// "nothing".
void ConfigurationQuickAccessStores::applyActionConfiguration(
    const std::optional<QStringList>& order, const std::optional<QStringList>& enabled,
    const std::optional<SlotAssignments>& slotAssignments) {
    std::optional<QList<QuickAccessActionKind>> actions;
    if (order)
        actions = casesOf<QuickAccessActionKind>(*order);
    std::optional<QSet<QuickAccessActionKind>> enabledSet;
    if (enabled) {
        // Needs a name because both iterators below must come from the same list; two casesOf
        // calls would give two lists.
        const QList<QuickAccessActionKind> list = casesOf<QuickAccessActionKind>(*enabled);
        enabledSet = QSet<QuickAccessActionKind>(list.begin(), list.end());
    }
    std::optional<QuickAccessActionConfigurationStore::SlotAssignments> assignments;
    if (slotAssignments) {
        // Creates the empty map up front, so input without a usable pair still counts as given.
        assignments.emplace();
        for (auto it = slotAssignments->cbegin(); it != slotAssignments->cend(); ++it) {
            const auto slot = fromRaw<QuickAccessActionSlot>(it.key());
            const auto action = fromRaw<QuickAccessActionKind>(it.value());
            // A pair is kept only if both words are known; one unknown half drops that pair and
            // leaves the others.
            if (slot && action)
                assignments->insert(*slot, *action);
        }
    }
    // All three parts go over in one call, so the store gets the new configuration as a whole.
    m_stores.actions->applyConfiguration(actions, enabledSet, assignments);
}
