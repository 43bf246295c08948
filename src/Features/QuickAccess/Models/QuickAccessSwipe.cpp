/*
 * Maps swipe directions and trackpad modes to fixed raw names, localized labels, an icon name and
 * a sign for scroll deltas. The raw names do not vary with the language, unlike the labels.
 */
#include "QuickAccessSwipe.h"

#include "Shared/Localization/Texts/PreferencesQuickAccess.h"

QString toRaw(QuickAccessSwipeDirection direction) {
    // Any value other than left reads as right, so a further enumerator would need its own branch
    // here and in the similar choices below.
    return direction == QuickAccessSwipeDirection::left ? QStringLiteral("left") : QStringLiteral("right");
}

QString toRaw(QuickAccessTrackpadSwipeMode mode) {
    return mode == QuickAccessTrackpadSwipeMode::natural ? QStringLiteral("natural")
                                                         : QStringLiteral("inverted");
}

namespace QuickAccessSwipe {

QString displayName(QuickAccessSwipeDirection direction) {
    return direction == QuickAccessSwipeDirection::left ? L10n::PreferencesQuickAccess::swipeLeftAction()
                                                        : L10n::PreferencesQuickAccess::swipeRightAction();
}

QString systemImage(QuickAccessSwipeDirection direction) {
    return direction == QuickAccessSwipeDirection::left ? QStringLiteral("arrow.left")
                                                        : QStringLiteral("arrow.right");
}

QString displayName(QuickAccessTrackpadSwipeMode mode) {
    return mode == QuickAccessTrackpadSwipeMode::natural
               ? L10n::PreferencesQuickAccess::trackpadSwipeModeNatural()
               : L10n::PreferencesQuickAccess::trackpadSwipeModeInverted();
}

// A scroll delta of 12 becomes -12 in natural mode, a swipe to the left, and stays 12 in inverted
// mode, a swipe to the right.
double translationMultiplier(QuickAccessTrackpadSwipeMode mode) {
    return mode == QuickAccessTrackpadSwipeMode::natural ? -1.0 : 1.0;
}

} // namespace QuickAccessSwipe
