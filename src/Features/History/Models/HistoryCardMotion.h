#pragma once

// How far a card has moved toward looking selected and toward looking hovered, each from 0 (at
// rest) to 1, over time: selection springs, hover eases out. A change mid-way starts from where
// the card is. Without motion each change lands at once. The upload overlay comes and goes with a
// fade and a grow from 0.96; without motion it only fades. Times are seconds on any steady clock.
class HistoryCardMotion {
public:
    static constexpr double selectionResponse = 0.24;
    static constexpr double selectionDamping = 0.88;
    static constexpr double hoverDuration = 0.18;
    static constexpr double selectedScale = 1.02;
    static constexpr double hoveredScale = 1.01;
    static constexpr double overlayDuration = 0.2;
    static constexpr double overlayHiddenScale = 0.96;

    void setSelected(bool selected, double now, bool animated);
    void setHovering(bool hovering, double now, bool animated);
    // `grows` false: the overlay only fades.
    void setOverlayShown(bool shown, double now, bool animated, bool grows);

    // The spring may overshoot 1 a little before it settles.
    double selection(double now) const;
    double hover(double now) const;
    bool isAnimating(double now) const;
    // Selection before hover: 1.02 selected, else 1.01 hovered, else 1, and the way between.
    double scale(double now) const;
    // A value of the card's look between its rest, hovered and selected forms.
    double blend(double now, double rest, double hovered, double selected) const;
    // The overlay's opacity, 0 once gone, and its scale about the preview's centre.
    double overlayOpacity(double now) const;
    double overlayScale(double now) const;

private:
    struct Track {
        double from = 0;
        double to = 0;
        double start = 0;
        bool running = false;
    };
    static void retarget(Track& track, double current, double target, double now, bool animated);

    Track m_selection;
    Track m_hover;
    Track m_overlay;
    bool m_overlayGrows = true;
};
