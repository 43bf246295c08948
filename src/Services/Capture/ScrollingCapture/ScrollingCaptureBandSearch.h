#pragma once

#include "RasterImage.h"
#include "ScrollingCaptureStitchTypes.h"

#include <optional>
#include <utility>
#include <vector>

// Where a frame's content lies against the last one: the static bands around the scrolled part,
// the search over shifts and the predicates that judge what it found. It keeps the last accepted
// match, the prior of the next search, and the noise floor under which frames are one screen.
class ScrollingCaptureBandSearch {
public:
    struct Match {
        ScrollingCaptureMergeDirection direction = ScrollingCaptureMergeDirection::appendFromBottom;
        int deltaY = 0;
        double pixelScore = 0;
        double totalScore = 0;
        int strongBandCount = 0;
        int bandCount = 0;
        double worstBandScore = 0;
        double bandVariance = 0;
    };
    struct OverlapMetrics {
        double pixelScore = 0;
        int strongBandCount = 0;
        int bandCount = 0;
        double worstBandScore = 0;
        double bandVariance = 0;
    };
    // A match at `deltaY` with these metrics, its total score still to weigh.
    static Match matchOf(ScrollingCaptureMergeDirection direction, int deltaY,
                         const OverlapMetrics& metrics) {
        return {direction,
                deltaY,
                metrics.pixelScore,
                0,
                metrics.strongBandCount,
                metrics.bandCount,
                metrics.worstBandScore,
                metrics.bandVariance};
    }
    struct MatchSearchResult {
        Match best;
        std::optional<Match> runnerUp;
    };
    enum class MatchSearchMode { guided, recovery };
    struct DeltaRange {
        int lower = 0;
        int upper = 0;
        bool operator==(const DeltaRange&) const = default;
    };
    struct Bands {
        int header = 0;
        int footer = 0;
        int leading = 0;
        int trailing = 0;
        bool operator==(const Bands&) const = default;
    };

    // Unshifted frames whose difference is under this are the same screen (X11 frames are exact
    // pixels; the ±1 of a dithered compositor stays far below it).
    static constexpr double defaultDuplicateDifferenceFloor = 1.0;

    void setDuplicateDifferenceFloor(double floor) { m_duplicateFloor = floor; }
    const std::optional<Match>& lastMatch() const { return m_lastMatch; }

    static std::optional<std::pair<int, int>> matchingColumnBounds(int width, int leadingStaticWidth,
                                                                   int trailingStaticWidth);
    static int detectStaticBandHeight(const RasterImage& previous, const RasterImage& current, bool fromTop);
    static int detectStaticSideBandWidth(const RasterImage& previous, const RasterImage& current,
                                         bool fromLeading);

    static std::optional<OverlapMetrics> overlapMetrics(const RasterImage& previous,
                                                        const RasterImage& current,
                                                        ScrollingCaptureMergeDirection direction, int deltaY,
                                                        const Bands& bands, int sideways = 0);
    // The mean difference of the same bands on every row, to tell neighbouring shifts apart.
    static double fineOverlapDifference(const RasterImage& previous, const RasterImage& current,
                                        ScrollingCaptureMergeDirection direction, int deltaY,
                                        const Bands& bands, int sideways = 0);
    // Those differences for one pair of frames and one set of bands, each taken once: the searches
    // of an append and the checks after them compare many of the same shifts.
    class FineDifferences {
    public:
        FineDifferences(const RasterImage& previous, const RasterImage& current, const Bands& bands)
            : m_previous(previous), m_current(current), m_bands(bands) {}
        double operator()(ScrollingCaptureMergeDirection direction, int deltaY, int sideways = 0);
        bool isFor(const RasterImage& previous, const RasterImage& current, const Bands& bands) const {
            return &previous == &m_previous && &current == &m_current && &bands == &m_bands;
        }

    private:
        struct Entry {
            ScrollingCaptureMergeDirection direction;
            int deltaY;
            int sideways;
            double difference;
        };
        const RasterImage& m_previous;
        const RasterImage& m_current;
        const Bands& m_bands;
        std::vector<Entry> m_entries;
    };
    static bool overlapHasDetail(const RasterImage& current, const Match& match, const Bands& bands);
    static double consistencyPenalty(const Match& match, MatchSearchMode mode);
    static double deviationPenalty(double candidate, double expected, double weight);
    static bool lastMatchAgreesWithExpected(int lastMatchDelta, std::optional<int> expected);
    double priorPenalty(int deltaY, std::optional<int> expected,
                        const std::optional<VisionAlignmentEstimate>& vision, MatchSearchMode mode) const;
    // The shortest shift the searches look at without a step to go by.
    static int shortestSearchedShift(int contentHeight);
    std::optional<DeltaRange> broadDeltaRange(int contentHeight, std::optional<int> expected,
                                              const std::optional<VisionAlignmentEstimate>& vision,
                                              MatchSearchMode mode) const;
    std::optional<DeltaRange> focusedDeltaRange(DeltaRange inside, std::optional<int> expected,
                                                const std::optional<VisionAlignmentEstimate>& vision,
                                                MatchSearchMode mode) const;
    std::optional<MatchSearchResult>
    searchBestMatch(const RasterImage& previous, const RasterImage& current, const Bands& bands,
                    const std::vector<ScrollingCaptureMergeDirection>& directions, DeltaRange range,
                    std::optional<int> expected, const std::optional<VisionAlignmentEstimate>& vision,
                    MatchSearchMode mode, int sideways = 0, FineDifferences* known = nullptr) const;
    static bool isAcceptable(const std::optional<Match>& match, std::optional<int> expected,
                             const std::optional<VisionAlignmentEstimate>& vision, MatchSearchMode mode);
    static bool isAmbiguous(const std::optional<MatchSearchResult>& result, std::optional<int> expected);
    static double matcherConfidence(const Match& match);
    // `sideways`: columns the current frame's content lies to the right of the previous one's,
    // where the page also moved sideways. `known`: the fine differences of these frames and bands
    // taken so far, shared by the searches of one append.
    std::optional<Match> bestMatch(const RasterImage& previous, const RasterImage& current,
                                   const Bands& bands, std::optional<int> expectedSignedDeltaPixels,
                                   const std::optional<VisionAlignmentEstimate>& vision, MatchSearchMode mode,
                                   const std::vector<ScrollingCaptureMergeDirection>& directions,
                                   int sideways = 0, FineDifferences* known = nullptr) const;

    // The decision predicates.
    static bool hasStrongVisionMovement(const std::optional<VisionAlignmentEstimate>& vision);
    static bool shouldValidateFastGuidedMatch(const std::optional<Match>& match,
                                              const std::optional<VisionAlignmentEstimate>& vision);
    static bool fastGuidedMatchDisagreesWithVision(const std::optional<Match>& match,
                                                   const std::optional<VisionAlignmentEstimate>& vision);
    static bool isVerifiedSettledPartialMatch(const Match& match, int expected,
                                              const std::optional<VisionAlignmentEstimate>& vision,
                                              bool allowed);
    static bool stronglyContradictsKnownStep(const Match& match, int expected,
                                             const std::optional<VisionAlignmentEstimate>& vision,
                                             bool expectedDeltaIsHint);
    bool isLikelyDuplicateBoundary(double frameDifference, const std::optional<Match>& match,
                                   std::optional<int> expected,
                                   const std::optional<VisionAlignmentEstimate>& vision) const;
    static bool isUncorroboratedWeakMatch(const Match& match,
                                          const std::optional<VisionAlignmentEstimate>& vision);
    // The one shift from 1 to `upTo` rows, in the given directions, at which every row of the
    // overlap matches under the noise floor and shows detail; none when no shift or several do.
    std::optional<Match> soleExactShift(const RasterImage& previous, const RasterImage& current,
                                        const Bands& bands,
                                        const std::vector<ScrollingCaptureMergeDirection>& directions,
                                        int upTo, FineDifferences& fine) const;

protected:
    std::optional<Match> m_lastMatch;
    double m_duplicateFloor = defaultDuplicateDifferenceFloor;
};
