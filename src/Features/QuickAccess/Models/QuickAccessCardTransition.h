#pragma once

#include "QuickAccessAnimationStyle.h"
#include "QuickAccessPosition.h"

// How one card enters and leaves the column.
struct QuickAccessCardTransition {
    enum class Kind { fade, scaleAndFade, slideFromLeading, slideFromTrailing };
    Kind kind = Kind::fade;
    double insertionScale = 1.0; // the scale a card grows from
    double removalScale = 1.0;   // the scale a card shrinks to
    bool operator==(const QuickAccessCardTransition&) const = default;

    // Reduce motion fades; scale grows from 0.9 and shrinks to 0.8; a slide comes from and goes to
    // the side of the screen the panel is on.
    static QuickAccessCardTransition forStyle(QuickAccessAnimationStyle style, QuickAccessPosition position,
                                              bool reduceMotion);
};
