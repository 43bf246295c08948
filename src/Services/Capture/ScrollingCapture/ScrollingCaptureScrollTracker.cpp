/*
 * Turns raw scroll events into a signed pending distance and decides from it when the refresh loop
 * should commit a frame. A commit takes the pending scroll out and may hand it back if it was not
 * used; the epoch tells whether that scroll is still valid. The last accepted step feeds back into
 * the limits for the next expected shift and for the forced refresh. The refresh pass only reads
 * this state, so its caller must carry out the decision.
 */
#include "ScrollingCaptureScrollTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

using Tracker = ScrollingCaptureScrollTracker;

Tracker::Handled Tracker::handle(const ScrollingCaptureScrollEvent& event, const QRectF& selection,
                                 double now) {
    // Synthetic events skip the pointer test, since the user's pointer may be anywhere while they
    // are posted.
    if (!event.isSynthetic &&
        !selection.adjusted(-hitSlop, -hitSlop, hitSlop, hitSlop).contains(event.pointer))
        return {};
    // A tie between the axes counts as vertical.
    if (std::abs(event.deltaY) < std::abs(event.deltaX))
        return {Verdict::horizontal, 0};
    // One wheel line becomes 18 points, so both kinds of event add up in the same unit.
    const double d = event.deltaY * (event.hasPreciseDeltas ? 1.0 : pointsPerLine);
    if (std::abs(d) <= 0.5)
        return {};
    const int direction = d > 0 ? 1 : -1;
    if (lockedScrollDirection && *lockedScrollDirection != direction) {
        // This also raises the epoch, so scroll consumed before the reversal can no longer be
        // handed back.
        resetPendingScroll();
        return {Verdict::reversedAgainstLock, d};
    }
    if (!pendingScrollDirection || *pendingScrollDirection == direction)
        pendingScrollDirection = direction;
    else
        pendingMixedDirections = true;
    // The sum is signed: +20 followed by -18 leaves 2, with the first direction kept and the mixed
    // flag set.
    pendingScrollDistancePoints += d;
    lastScrollEventTime = now;
    return {Verdict::counted, d};
}

void Tracker::resetPendingScroll() {
    pendingScrollDistancePoints = 0;
    pendingScrollDirection.reset();
    pendingMixedDirections = false;
    ++pendingScrollEpoch;
}

Tracker::ConsumedScroll Tracker::consume() {
    // The copy is taken before the fields are cleared, and the epoch is left alone so that a later
    // hand-back matches.
    ConsumedScroll consumed{pendingScrollDistancePoints, pendingScrollDirection, pendingScrollEpoch};
    pendingScrollDistancePoints = 0;
    pendingScrollDirection.reset();
    pendingMixedDirections = false;
    return consumed;
}

void Tracker::handBack(const std::optional<ConsumedScroll>& consumed) {
    if (!consumed || consumed->epoch != pendingScrollEpoch || std::abs(consumed->distancePoints) <= 0.5)
        return;
    // Adds to whatever arrived since the consume instead of replacing it.
    pendingScrollDistancePoints += consumed->distancePoints;
    if (!consumed->direction)
        return;
    if (!pendingScrollDirection || *pendingScrollDirection == *consumed->direction)
        pendingScrollDirection = consumed->direction;
    else
        pendingMixedDirections = true;
}

int Tracker::normalizedExpectedDeltaPixels(int raw) const {
    if (raw == 0)
        return 0;
    const int s = raw > 0 ? 1 : -1;
    const int m = std::abs(raw);
    // The guess is averaged with the last step, then clamped around that step. With a last step of
    // 100 and raw -300, the middle is 200 and the range 55 to 185, so the result is -185.
    if (lastAcceptedDeltaPixels && *lastAcceptedDeltaPixels >= 1) {
        const int l = *lastAcceptedDeltaPixels;
        const int lower = std::max(16, int(std::floor(0.55 * l)));
        const int upper = std::max(lower + 28, int(std::floor(1.85 * l)));
        const int mid = int(std::lround((m + l) / 2.0));
        return s * std::min(upper, std::max(lower, mid));
    }
    return s * std::max(16, std::min(m, 1600));
}

double Tracker::forcedRefreshScrollPoints(double captureScaleFactor) const {
    if (!lastAcceptedDeltaPixels || *lastAcceptedDeltaPixels < 1)
        return 42;
    // The step is converted from pixels to points: 160 pixels at scale 2 are 80 points, and 42% of
    // that is 33.6.
    const double points = *lastAcceptedDeltaPixels / std::max(captureScaleFactor, 1.0) * 0.42;
    return std::min(std::max(points, 28.0), 42.0);
}

ScrollingCaptureRefreshDecision scrollingCaptureRefreshPass(const Tracker& t,
                                                            const ScrollingCaptureRefreshInputs& in) {
    using D = ScrollingCaptureRefreshDecision;
    // Without any scroll event the idle time is the largest double, so the idle branch below is
    // reached.
    const double idle =
        t.lastScrollEventTime ? in.now - *t.lastScrollEventTime : std::numeric_limits<double>::max();
    const double pending = std::abs(t.pendingScrollDistancePoints);
    const bool settled = pending >= t.minimumPendingScrollPoints() && idle >= t.scrollSettleDelay();
    const double forced = t.forcedRefreshScrollPoints(in.captureScaleFactor);
    const auto canStart = [&] {
        if (in.isRefreshing)
            return false;
        return !in.lastRefreshTime || in.now - *in.lastRefreshTime >= t.minimumRefreshSpacing();
    };
    if (pending > 2 && (settled || pending >= forced)) {
        // Once the forced distance is reached and a stream frame is waiting, the minimum spacing
        // is skipped and only a running refresh holds the commit back.
        if (pending >= forced && in.hasUncommittedStreamFrame) {
            if (!in.isRefreshing)
                return D::commitLiveStitchedPreview;
        } else if (canStart()) {
            return D::commitLiveStitchedPreview;
        }
    }
    if (idle >= scrollingCaptureScrollIdleTimeout)
        return pending > 2 && canStart() ? D::commitLatestVisibleFrame : D::end;
    return D::keepPolling;
}
