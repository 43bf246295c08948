#pragma once

#include "ScrollingCaptureExactRows.h"
#include "ScrollingCaptureStitcher.h"

#include <chrono>
#include <optional>
#include <vector>

// One append's judgement of a frame against the last one taken, step by step: the bands, the
// shift estimate, the unshifted difference, the searches and the checks after them, then the
// refusals and at last the slice taken. It lives for one append and changes the stitcher only
// through its outcome (and the bands seen on a refused frame, kept for the next one).
class ScrollingCaptureStitcher::AppendDecision {
public:
    using Clock = std::chrono::steady_clock;
    using Direction = ScrollingCaptureMergeDirection;

    AppendDecision(ScrollingCaptureStitcher& stitcher, const AppendRequest& request,
                   const RasterImage& previous, const RasterImage& current, Clock::time_point& clock,
                   const AheadEstimate* ahead);
    ScrollingCaptureStitchUpdate decide();

private:
    enum class Result {
        sameScreen,        // no movement, nothing matched
        sameScreenMatched, // no movement, with what the search found
        notFound,
        contradicted, // against the step the caller knows, or content that repeats
        weak,
        noNewRows,
        heightLimit,
        heightLimitPartly,
        appended
    };

    std::optional<ScrollingCaptureStitchUpdate> refuseTheWayBack();
    void measureBands();
    void estimateShift();
    void compareUnshifted();
    void chooseDirections();
    std::optional<ScrollingCaptureStitchUpdate> refuseTheSameScreen();
    void searchMatch();
    void preferAgreeingEstimate();
    void followSideways();
    void takeShortEndStep();
    void judgeExactShifts();
    std::vector<std::pair<Direction, int>> exactShiftsBetweenStillEdges();
    std::vector<std::pair<Direction, int>> exactShiftsOverBlankEdges();
    void matchExactSideways();
    void matchUnderNewTopBar();
    // Takes a shift at which every row matched, with the sampled bands' measure of it where the
    // overlap holds them (without them only where `evenWithoutBands`).
    bool takeExactShift(Direction direction, int deltaY, int sideways, bool evenWithoutBands);
    bool isExactShortStep();
    std::optional<ScrollingCaptureStitchUpdate> refuseUnproven();
    // Whether seeing the last frame's screen again shows that the page stood still: not where
    // the view would look the same after a step (blank, or one text repeated at a pitch).
    bool sameScreenProvesStandstill();
    ScrollingCaptureStitchUpdate take();
    ScrollingCaptureStitchUpdate outcome(Result r, const std::optional<Match>& match,
                                         ScrollingCaptureAlignmentPath path, std::optional<int> rows = {});

    static constexpr int shortView = 128; // content rows under which a view counts as short
    static double lap(Clock::time_point& from);
    double floor() const { return m_s.m_duplicateFloor; }
    double fine(Direction direction, int deltaY, int sideways = 0);
    bool isExact(const Match& m);
    // A match judged on its pixels alone.
    std::optional<Match> pixelMatch(Direction direction, int deltaY) const;

    ScrollingCaptureStitcher& m_s;
    const AppendRequest& m_request;
    const RasterImage& P; // the last frame taken
    const RasterImage& C; // this one
    Clock::time_point& m_clock;
    const AheadEstimate* m_ahead; // the estimate made when this frame was prepared, if it was
    std::optional<int> E;         // the step the caller expects, unsigned
    std::optional<int> m_matchingExpected;
    std::optional<VisionAlignmentEstimate> V;
    Bands m_bands;
    std::optional<RasterImage> m_refused; // the last frame given before this one, when not taken
    double D = 0;                         // the unshifted difference
    std::optional<FineDifferences> m_fine;
    std::optional<ScrollingCaptureExactRows> m_exact;
    std::pair<int, int> m_animatedRows{0, 0}; // rows left out of the exact comparison
    int m_content = 0;
    int m_unshiftedRows = 0;
    std::vector<Direction> m_directions;
    std::optional<Match> m_fast;
    std::optional<Match> m_match;
    ScrollingCaptureAlignmentPath m_path = ScrollingCaptureAlignmentPath::fastGuided;
    int m_sideways = 0;
    bool m_exactMatch = false;
    bool m_periodic = false;
    bool m_overWholeView = false; // the exact shift matched the still edge rows too
    int m_exactReach = 0;         // the longest shift the exact comparison judges
    int m_exactShiftCount = 0;    // shifts at which every row matched, unshifted sideways
};
