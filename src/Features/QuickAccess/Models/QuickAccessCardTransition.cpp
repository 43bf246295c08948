#include "QuickAccessCardTransition.h"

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
