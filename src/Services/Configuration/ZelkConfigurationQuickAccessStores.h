#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The quick-access stack's settings, which live in the stack's stores: the stack itself, the
// trackpad mode, the swipe actions and the card's action configuration. Words are raw values.
// Main thread only.
class ZelkConfigurationQuickAccessStores {
public:
    enum class Setting {
        enabled,
        position,
        autoDismiss,
        autoDismissDelay,
        pauseCountdownOnHover,
        overlayScale,
        dragDrop,
        twoFingerSwipeToDismiss,
        swipeSensitivity,
        trackpadSwipeMode,
        swipeLeftAction,  // an action, or "none"
        swipeRightAction, // an action, or "none"
        hideCardWhenWindowOpen,
        animationStyle,
    };

    // Slot raw value to action raw value; an empty slot has no entry.
    using SlotAssignments = QMap<QString, QString>;
    struct ActionConfiguration {
        QStringList order;   // all seven actions
        QStringList enabled; // in no particular order
        SlotAssignments slotAssignments;
    };

    virtual ~ZelkConfigurationQuickAccessStores() = default;

    // A flag as bool, a number as double, a word as its raw text.
    virtual QVariant value(Setting setting) const = 0;
    // The store's setter: it persists the value and applies it (moves, resizes or empties the stack).
    virtual void setValue(Setting setting, const QVariant& value) = 0;

    virtual ActionConfiguration actionConfiguration() const = 0;
    // Replaces only the parts given; unknown names are already dropped.
    virtual void applyActionConfiguration(const std::optional<QStringList>& order,
                                          const std::optional<QStringList>& enabled,
                                          const std::optional<SlotAssignments>& slotAssignments) = 0;
};
