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

    // An insertion eases out over 0.25 s; a removal, and the column closing up behind it, follow
    // the column's spring (response 0.3 s, damping 0.8).
    static constexpr double insertionDuration = 0.25;
    static constexpr double columnSpringResponse = 0.3;
    static constexpr double columnSpringDamping = 0.8;

    // How a card is painted part way: its opacity, its scale about its bottom centre, and its
    // horizontal offset in points (negative: toward the leading edge).
    struct Appearance {
        double opacity = 1;
        double scale = 1;
        double offset = 0;
        bool operator==(const Appearance&) const = default;
    };
    // `seconds` after the card began to enter or leave; a slide travels `travel` points.
    Appearance insertion(double seconds, double travel) const;
    Appearance removal(double seconds, double travel) const;
    static bool isInsertionDone(double seconds);
    static bool isRemovalDone(double seconds);
    // How far the column has closed up behind a leaving card, 0 to 1 (the spring may overshoot).
    static double columnProgress(double seconds);
};
