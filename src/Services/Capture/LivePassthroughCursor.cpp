/*
 * Keeps a tally of the displays the cursor was hidden for, and puts the pointer back at a given
 * point. Hides and shows stay paired through the shared set: an id enters it after its hide and
 * leaves only once shown.
 */
#include "LivePassthroughCursor.h"

#include "Platform/ScreenCapture/PointerControl.h"
#include "Platform/ScreenCapture/ScreenCaptureBackend.h"

#include <cmath>

void LivePassthroughCursorHider::hide(const QSet<quint32>& displayIDs, const DisplayOperation& hider) {
    // After hide({1, 2}), hide({2, 3}) calls the hider for 3 alone, so showAll makes three calls
    // to match three hides.
    for (quint32 id : displayIDs) {
        if (hiddenDisplayIDs.contains(id))
            continue;
        hider(id);
        hiddenDisplayIDs.insert(id);
    }
}

void LivePassthroughCursorHider::showAll(const DisplayOperation& shower) {
    for (quint32 id : std::as_const(hiddenDisplayIDs))
        shower(id);
    hiddenDisplayIDs.clear();
}

LivePassthroughCursorHider::DisplayOperation LivePassthroughCursorHider::defaultHider() {
    return [](quint32) { PointerControl::shared().hideCursor(); };
}

LivePassthroughCursorHider::DisplayOperation LivePassthroughCursorHider::defaultShower() {
    return [](quint32) { PointerControl::shared().showCursor(); };
}

// Empty arguments become callable defaults, so restore can call all three without checking.
LivePassthroughCursorRestorer::LivePassthroughCursorRestorer(std::function<void(double)> suppression,
                                                             std::function<void(QPointF)> warpTo,
                                                             std::function<void()> reassociateCursor)
    : setSuppressionInterval(suppression ? std::move(suppression) : [](double) {}),
      warp(warpTo ? std::move(warpTo)
                  : [](QPointF p) {
                        // The point is relative to the main display, which need not sit at the root's origin.
                        QPoint origin;
                        // With no primary display the origin stays (0, 0). With the primary at
                        // (1920, 0), point (10.4, 20.6) warps to (1930, 21).
                        for (const CaptureDisplay& d : ScreenCaptureBackend::shared().displays())
                            if (d.isPrimary)
                                origin = d.frame.topLeft();
                        PointerControl::shared().warpPointer(
                            origin + QPoint(int(std::lround(p.x())), int(std::lround(p.y()))));
                    }),
      reassociate(reassociateCursor ? std::move(reassociateCursor) : [] {}) {}

void LivePassthroughCursorRestorer::restore(QPointF point) const {
    // The interval is zeroed before the warp, so it is already in force when the pointer moves.
    setSuppressionInterval(0);
    warp(point);
    reassociate();
}
