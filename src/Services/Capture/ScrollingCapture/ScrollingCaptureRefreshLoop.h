#pragma once

#include <optional>

// One pass of the manual-scroll refresh loop, as a decision on what the pass sees.
namespace ScrollingCaptureRefreshLoop {

struct Inputs {
    double now = 0;
    std::optional<double> lastScrollEventTime;
    std::optional<double> lastRefreshTime;
    double pendingScrollPoints = 0; // signed
    std::optional<int> lastAcceptedDeltaPixels;
    double captureScaleFactor = 1;
    bool isRefreshing = false;
    bool hasUncommittedStreamFrame = false;
};

enum class Decision {
    keepPolling,
    commitLivePreview, // "Live stitched preview", then end
    commitLatestFrame, // "Latest visible frame", then end
    end,               // quiet long enough, nothing worth committing
};

double minimumPendingScrollPoints(std::optional<int> lastAccepted);
double scrollSettleDelay(std::optional<int> lastAccepted);
double minimumRefreshSpacing(std::optional<int> lastAccepted);
double forcedRefreshScrollPoints(std::optional<int> lastAccepted, double captureScaleFactor);
bool canStartRefresh(const Inputs& in, bool skippingSpacing);
Decision decide(const Inputs& in);
// Whether `expectedPixels` of scrolling since the last accepted frame leave a frame of
// `frameHeight` rows too little overlap with it to be placed: the pace, not the page, failed it.
bool outpacedFrame(std::optional<int> expectedPixels, int frameHeight);

inline constexpr int intervalMs = 16;
inline constexpr double scrollIdleTimeout = 0.28;

} // namespace ScrollingCaptureRefreshLoop
