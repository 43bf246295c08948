#pragma once

#include <QPointF>
#include <QRectF>
#include <optional>

// One scroll-wheel event as the session sees it. The pointer is read when the event arrives, in
// the selection's global y-up points.
struct ScrollingCaptureScrollEvent {
    double deltaX = 0;
    double deltaY = 0; // lines for a wheel, points for precise (smooth) scrolling
    bool hasPreciseDeltas = false;
    bool isSynthetic = false; // posted by our own automatic scroller
    QPointF pointer;
};

// The scroll bookkeeping between commits: the pending distance, its direction, the locked
// stitching direction and the epoch that guards hand-backs. Main thread; no side effects beyond
// its own fields, so the coordinator acts on what it reports.
struct ScrollingCaptureScrollTracker {
    static constexpr double pointsPerLine = 18;
    static constexpr double hitSlop = 32;

    enum class Verdict { ignored, horizontal, reversedAgainstLock, counted };
    struct Handled {
        Verdict verdict = Verdict::ignored;
        double deltaPoints = 0;
    };
    struct ConsumedScroll {
        double distancePoints = 0;
        std::optional<int> direction;
        int epoch = 0;
    };

    double pendingScrollDistancePoints = 0;
    std::optional<int> pendingScrollDirection;
    bool pendingMixedDirections = false;
    int pendingScrollEpoch = 0;
    std::optional<int> lockedScrollDirection;
    std::optional<double> lastScrollEventTime;
    std::optional<int> lastAcceptedDeltaPixels;

    // Classifies the event; a counted one is added to the pending scroll, a reversal against the
    // lock throws the pending scroll away.
    Handled handle(const ScrollingCaptureScrollEvent& event, const QRectF& selection, double now);
    void resetPendingScroll();
    // Takes the pending scroll out for one commit; the epoch stays.
    ConsumedScroll consume();
    void handBack(const std::optional<ConsumedScroll>& consumed);
    int normalizedExpectedDeltaPixels(int raw) const;

    // The refresh loop's thresholds, faster once a step was accepted.
    double minimumPendingScrollPoints() const { return lastAcceptedDeltaPixels ? 8 : 10; }
    double scrollSettleDelay() const { return lastAcceptedDeltaPixels ? 0.03 : 0.05; }
    double minimumRefreshSpacing() const { return lastAcceptedDeltaPixels ? 0.06 : 0.09; }
    double forcedRefreshScrollPoints(double captureScaleFactor) const;
};

// What one 16-ms pass of the refresh loop does.
enum class ScrollingCaptureRefreshDecision {
    keepPolling,
    commitLiveStitchedPreview,
    commitLatestVisibleFrame,
    end
};

struct ScrollingCaptureRefreshInputs {
    double now = 0;
    bool hasUncommittedStreamFrame = false;
    bool isRefreshing = false;
    std::optional<double> lastRefreshTime;
    double captureScaleFactor = 1;
};
inline constexpr double scrollingCaptureScrollIdleTimeout = 0.28;
ScrollingCaptureRefreshDecision scrollingCaptureRefreshPass(const ScrollingCaptureScrollTracker& tracker,
                                                            const ScrollingCaptureRefreshInputs& inputs);
