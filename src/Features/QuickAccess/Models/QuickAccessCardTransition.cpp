#include "QuickAccessCardTransition.h"

#include "QuickAccessAnimations.h"
#include "Shared/Models/SpringMotion.h"

#include <algorithm>

QuickAccessCardTransition QuickAccessCardTransition::forStyle(QuickAccessAnimationStyle style,
                                                              QuickAccessPosition position,
                                                              bool reduceMotion) {
    if (reduceMotion)
        return {Kind::fade, 1.0, 1.0};
    if (style == QuickAccessAnimationStyle::scale)
        return {Kind::scaleAndFade, 0.9, 0.8};
    return {QuickAccessPositions::isLeftSide(position) ? Kind::slideFromLeading : Kind::slideFromTrailing,
            1.0, 1.0};
}

namespace {

// Where the card sits at `away` (0 in place, 1 fully entered or gone) of its transition.
QuickAccessCardTransition::Appearance appearanceAt(const QuickAccessCardTransition& t, double away,
                                                   double scaleAway, double travel) {
    using Kind = QuickAccessCardTransition::Kind;
    QuickAccessCardTransition::Appearance a;
    a.opacity = std::clamp(1 - away, 0.0, 1.0);
    if (t.kind == Kind::scaleAndFade)
        a.scale = 1 + (scaleAway - 1) * std::clamp(away, 0.0, 1.0);
    else if (t.kind == Kind::slideFromLeading)
        a.offset = -travel * away;
    else if (t.kind == Kind::slideFromTrailing)
        a.offset = travel * away;
    return a;
}

} // namespace

QuickAccessCardTransition::Appearance QuickAccessCardTransition::insertion(double seconds,
                                                                           double travel) const {
    return appearanceAt(*this, 1 - QuickAccessAnimations::easeOut(seconds, insertionDuration), insertionScale,
                        travel);
}

QuickAccessCardTransition::Appearance QuickAccessCardTransition::removal(double seconds,
                                                                         double travel) const {
    return appearanceAt(*this, columnProgress(seconds), removalScale, travel);
}

bool QuickAccessCardTransition::isInsertionDone(double seconds) {
    return seconds >= insertionDuration;
}

bool QuickAccessCardTransition::isRemovalDone(double seconds) {
    return SpringMotion::settled(seconds, columnSpringResponse, columnSpringDamping);
}

double QuickAccessCardTransition::columnProgress(double seconds) {
    return SpringMotion::position(seconds, columnSpringResponse, columnSpringDamping);
}
