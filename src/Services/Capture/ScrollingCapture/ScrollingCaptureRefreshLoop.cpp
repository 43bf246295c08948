/*
 * Decides, from a snapshot of times and scroll distance, whether the polling loop should commit a
 * frame, wait or end. The functions keep no state, so the caller must update the inputs between
 * passes. The small threshold functions feed decide, and are stricter until a first step has been
 * accepted.
 */
#include "ScrollingCaptureRefreshLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ScrollingCaptureRefreshLoop {

double minimumPendingScrollPoints(std::optional<int> lastAccepted) {
    return lastAccepted ? 8 : 10;
}

double scrollSettleDelay(std::optional<int> lastAccepted) {
    return lastAccepted ? 0.03 : 0.05;
}

double minimumRefreshSpacing(std::optional<int> lastAccepted) {
    return lastAccepted ? 0.06 : 0.09;
}

// The limit is 42% of the last accepted step in points, held between 28 and 42: 160 pixels at
// scale 2 are 80 points and give 33.6, while 120 pixels would give 25.2 and are raised to 28.
double forcedRefreshScrollPoints(std::optional<int> lastAccepted, double scale) {
    if (!lastAccepted || *lastAccepted < 1)
        return 42;
    const double points = double(*lastAccepted) / std::max(scale, 1.0) * 0.42;
    return std::min(std::max(points, 28.0), 42.0);
}

// skippingSpacing waives only the wait between refreshes, never the rule that one runs at a time.
bool canStartRefresh(const Inputs& in, bool skippingSpacing) {
    if (in.isRefreshing)
        return false;
    if (skippingSpacing || !in.lastRefreshTime)
        return true;
    return in.now - *in.lastRefreshTime >= minimumRefreshSpacing(in.lastAcceptedDeltaPixels);
}

Decision decide(const Inputs& in) {
    // Without a scroll event the idle time is huge, so the pass counts as quiet and can end.
    const double idle =
        in.lastScrollEventTime ? in.now - *in.lastScrollEventTime : std::numeric_limits<double>::max();
    const double pending = std::abs(in.pendingScrollPoints);
    const bool settled = pending >= minimumPendingScrollPoints(in.lastAcceptedDeltaPixels) &&
                         idle >= scrollSettleDelay(in.lastAcceptedDeltaPixels);
    const double forced = forcedRefreshScrollPoints(in.lastAcceptedDeltaPixels, in.captureScaleFactor);
    if (pending > 2 && (settled || pending >= forced)) {
        if (pending >= forced && in.hasUncommittedStreamFrame) {
            // A fresh live frame goes in as soon as the previous refresh is over.
            if (!in.isRefreshing)
                return Decision::commitLivePreview;
        } else if (canStartRefresh(in, false)) {
            return Decision::commitLivePreview;
        }
    }
    // Catches small remainders: 5 pending points are below the settling minimum of 8, but after
    // 0.28 s of quiet they are still committed here.
    if (idle >= scrollIdleTimeout) {
        if (pending > 2 && canStartRefresh(in, false))
            return Decision::commitLatestFrame;
        return Decision::end;
    }
    return Decision::keepPolling;
}

bool outpacedFrame(std::optional<int> expectedPixels, int frameHeight) {
    if (!expectedPixels || frameHeight <= 0)
        return false;
    // The needed overlap is 16% of the height, but at least 96 rows, or half the frame if that is
    // less: 1000 rows allow 840 pixels of scrolling, 400 allow 304, and 100 allow 50.
    const double overlap = std::max(0.16 * frameHeight, std::min(96.0, frameHeight / 2.0));
    return std::abs(*expectedPixels) > frameHeight - overlap;
}

} // namespace ScrollingCaptureRefreshLoop
