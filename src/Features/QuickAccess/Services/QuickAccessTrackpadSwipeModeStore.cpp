/*
 * Loads the trackpad swipe mode once from UserDefaults, then serves it from memory and saves it
 * when it changes.
 */
#include "QuickAccessTrackpadSwipeModeStore.h"

#include "Platform/Foundation/UserDefaults.h"

QuickAccessTrackpadSwipeModeStore::QuickAccessTrackpadSwipeModeStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    // A missing key leaves the member's initial value; unknown text falls back to the same mode
    // and is not overwritten.
    if (const auto text = defaults.optionalString(modeKey))
        m_mode =
            fromRaw<QuickAccessTrackpadSwipeMode>(*text).value_or(QuickAccessTrackpadSwipeMode::inverted);
}

QuickAccessTrackpadSwipeModeStore& QuickAccessTrackpadSwipeModeStore::shared() {
    static auto* store = new QuickAccessTrackpadSwipeModeStore(UserDefaults::standard());
    return *store;
}

void QuickAccessTrackpadSwipeModeStore::setMode(QuickAccessTrackpadSwipeMode mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
    m_defaults.set(modeKey, toRaw(mode));
}
