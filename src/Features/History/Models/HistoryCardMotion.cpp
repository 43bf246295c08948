/*
 * Computes three separate tracks from stored end points and a start time, so nothing ticks here
 * and each getter works out its value from the `now` it is given. Each setter reads its track's
 * present value and hands it to retarget, which records the new motion; scale then mixes hover and
 * selection through blend. Setters and getters need times from the same clock.
 */
#include "HistoryCardMotion.h"

#include "Features/QuickAccess/Models/QuickAccessAnimations.h"
#include "Shared/Models/SpringMotion.h"

using QuickAccessAnimations::easeOut;

void HistoryCardMotion::retarget(Track& track, double current, double target, double now, bool animated) {
    // Asking again for the target already being approached keeps the running motion, because a new
    // start time would delay its arrival on each repeated call.
    if (target == track.to && (track.running || current == target))
        return;
    track.from = animated ? current : target;
    track.to = target;
    track.start = now;
    track.running = animated && current != target;
}

void HistoryCardMotion::setSelected(bool selected, double now, bool animated) {
    retarget(m_selection, selection(now), selected ? 1 : 0, now, animated);
}

void HistoryCardMotion::setHovering(bool hovering, double now, bool animated) {
    retarget(m_hover, hover(now), hovering ? 1 : 0, now, animated);
}

void HistoryCardMotion::setOverlayShown(bool shown, double now, bool animated, bool grows) {
    m_overlayGrows = grows;
    retarget(m_overlay, overlayOpacity(now), shown ? 1 : 0, now, animated);
}

double HistoryCardMotion::overlayOpacity(double now) const {
    if (!m_overlay.running)
        return m_overlay.to;
    return m_overlay.from + (m_overlay.to - m_overlay.from) * easeOut(now - m_overlay.start, overlayDuration);
}

double HistoryCardMotion::overlayScale(double now) const {
    return m_overlayGrows ? overlayHiddenScale + (1 - overlayHiddenScale) * overlayOpacity(now) : 1.0;
}

double HistoryCardMotion::selection(double now) const {
    if (!m_selection.running)
        return m_selection.to;
    const double t = now - m_selection.start;
    if (SpringMotion::settled(t, selectionResponse, selectionDamping))
        return m_selection.to;
    return m_selection.from + (m_selection.to - m_selection.from) *
                                  SpringMotion::position(t, selectionResponse, selectionDamping);
}

double HistoryCardMotion::hover(double now) const {
    if (!m_hover.running)
        return m_hover.to;
    return m_hover.from + (m_hover.to - m_hover.from) * easeOut(now - m_hover.start, hoverDuration);
}

bool HistoryCardMotion::isAnimating(double now) const {
    // `running` stays set after a motion has ended, so the elapsed time has to be tested as well,
    // or this would stay true after the first animated change.
    return (m_selection.running &&
            !SpringMotion::settled(now - m_selection.start, selectionResponse, selectionDamping)) ||
           (m_hover.running && now - m_hover.start < hoverDuration) ||
           (m_overlay.running && now - m_overlay.start < overlayDuration);
}

// For scale the three forms are 1, 1.01 and 1.02: with hover at 1 and selection at 0.5, hover
// gives 1.01 and selection covers half of the remaining way, to 1.015.
double HistoryCardMotion::blend(double now, double rest, double hovered, double selected) const {
    const double h = hover(now);
    const double atHover = rest + (hovered - rest) * h;
    return atHover + (selected - atHover) * selection(now);
}

double HistoryCardMotion::scale(double now) const {
    return blend(now, 1.0, hoveredScale, selectedScale);
}
