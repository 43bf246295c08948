#pragma once

#include "Platform/ImageFilters/ImageFilters.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// A frame as RGBA bytes, 8 bits each, premultiplied, rows top to bottom, 4 × width bytes a row.
// The pixels are shared between copies (the bytes are never written after decoding).
struct RasterImage {
    int width = 0;
    int height = 0;
    std::int64_t bytesPerRow = 0;
    QImage image; // Format_RGBA8888_Premultiplied, owns the bytes

    const std::uint8_t* pixels() const { return image.constBits(); }

    // Frames without alpha (X11) come out with alpha 255. None for a null image.
    static std::optional<RasterImage> fromImage(const QImage& image);

    // Rows max(s, 0) up to min(s + n, height), copied.
    std::vector<std::uint8_t> rows(std::int64_t startRow, std::int64_t rowCount) const;
    std::optional<QImage> makeCroppedImage(int xStart, int xEnd, int startRow, int rowCount) const;
    // The frame in grey, its columns averaged down to at most `narrowWidth` (`wideNarrowWidth`
    // from `wideFrameColumns` on, columns of some 30 pixels: the transforms are most of an append
    // there), and from `tallFrameRows` rows on each pair of rows averaged (the peak's centre still
    // places a shift within a row): what the shift estimate correlates. Made once per frame and
    // shared by its copies.
    static constexpr int narrowWidth = 256;
    static constexpr int wideFrameColumns = 2000;
    static constexpr int wideNarrowWidth = 96;
    static constexpr int tallFrameRows = 1000;
    int narrowRowFactor() const;
    const QImage& narrowGrey() const;
    std::shared_ptr<QImage> narrowGreyCache = std::make_shared<QImage>();
    // The transform of a crop of the narrow grey copy, made once: a frame is correlated as the
    // moving image at one append and as the reference at the next. Null where the filters fail.
    std::shared_ptr<const ImageFilters::Spectrum> narrowGreySpectrum(int x, int y, int width,
                                                                     int height) const;
    struct SpectrumCache {
        struct Entry {
            int x, y, width, height;
            std::shared_ptr<const ImageFilters::Spectrum> spectrum;
        };
        std::mutex lock; // the samples of one frame are transformed side by side
        std::vector<Entry> entries;
    };
    std::shared_ptr<SpectrumCache> spectrumCache = std::make_shared<SpectrumCache>();

    double colorDifference(const RasterImage& other, std::int64_t lhsIndex, std::int64_t rhsIndex) const;
    double blockDifference(const RasterImage& other, int startRow, int otherStartRow, int rowCount,
                           int xStart, int xEnd, int columnStride, int rowStride,
                           int otherColumnOffset = 0) const;
    double rowDifference(const RasterImage& other, int row, int otherRow, int xStart, int xEnd,
                         int columnStride) const;
};

enum class ScrollingCaptureMergeDirection { unresolved, appendFromBottom, appendFromTop };

enum class ScrollingCaptureAlignmentPath {
    initialFrame,
    fastGuided,
    guidedVision,
    recoveryVision,
    noMovement,
    duplicateBoundary,
    alignmentFailed,
    heightLimit
};
QString rawValue(ScrollingCaptureAlignmentPath path);
std::optional<ScrollingCaptureAlignmentPath> scrollingCaptureAlignmentPath(const QString& raw);

struct ScrollingCaptureStitchOutcome {
    enum class Kind { appended, initialized, ignoredNoMovement, ignoredAlignmentFailed, reachedHeightLimit };
    Kind kind = Kind::initialized;
    int deltaY = 0; // rows added, for `appended`

    static ScrollingCaptureStitchOutcome appended(int rows) { return {Kind::appended, rows}; }
    static ScrollingCaptureStitchOutcome of(Kind kind) { return {kind, 0}; }
    bool operator==(const ScrollingCaptureStitchOutcome&) const = default;
};

struct ScrollingCaptureStitchSafety {
    enum class Kind { confirmed, tentative, unsafe };
    Kind kind = Kind::confirmed;
    QString reason;

    bool isUnsafe() const { return kind == Kind::unsafe; }
    bool operator==(const ScrollingCaptureStitchSafety&) const = default;
};

struct ScrollingCaptureAlignmentDebugInfo {
    ScrollingCaptureAlignmentPath path = ScrollingCaptureAlignmentPath::initialFrame;
    bool usedVisionEstimate = false;
    double confidence = 0;
    std::optional<double> pixelScore;
    std::optional<double> totalScore;
    std::optional<int> appendDeltaY;
    int visionAgreementCount = 0;
};

struct ScrollingCaptureStitchUpdate {
    ScrollingCaptureStitchOutcome outcome;
    std::optional<QImage> mergedImage;
    int acceptedFrameCount = 0;
    std::int64_t outputHeight = 0;
    int matchFailureCount = 0;
    ScrollingCaptureMergeDirection mergeDirection = ScrollingCaptureMergeDirection::unresolved;
    bool likelyReachedBoundary = false;
    ScrollingCaptureStitchSafety safety;
    std::optional<ScrollingCaptureAlignmentDebugInfo> alignmentDebug;
};

struct VisionAlignmentEstimate {
    int deltaPixels = 0;
    int agreementCount = 0;
    int sampleCount = 0;
    int spreadPixels = 0;
    bool operator==(const VisionAlignmentEstimate&) const = default;
};

// Frames of one scrolled region become one tall image. One caller thread at a time.
class ScrollingCaptureStitcher {
public:
    // Where the last append spent its time, in milliseconds (the benchmark reads it).
    struct AppendTimings {
        double decode = 0;
        double bands = 0;
        double estimate = 0;
        double frameDifference = 0;
        double searches = 0;
        double slice = 0;
        double preview = 0;
    };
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
    };
    struct ContentSlice {
        std::shared_ptr<const std::vector<std::uint8_t>> pixels;
        std::int64_t rowCount = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> previewPixels;
        std::int64_t previewRowCount = 0;
    };

    // Unshifted frames whose difference is under this are the same screen (X11 frames are exact
    // pixels; the ±1 of a dithered compositor stays far below it).
    static constexpr double defaultDuplicateDifferenceFloor = 1.0;
    // A phase-correlation peak under this is no shift estimate.
    static constexpr double defaultMinimumShiftResponse = 0.05;

    explicit ScrollingCaptureStitcher(int previewPixelWidth);

    void setDuplicateDifferenceFloor(double floor) { m_duplicateFloor = floor; }
    void setMinimumShiftResponse(double response) { m_minimumShiftResponse = response; }

    std::optional<ScrollingCaptureStitchUpdate> start(const QImage& image);
    // `expectedSignedDeltaPixels`: how far the caller believes the content moved since the last
    // accepted frame, positive when it moved up (new rows at the bottom), negative when it moved down.
    std::optional<ScrollingCaptureStitchUpdate> append(const QImage& image, std::int64_t maxOutputHeight,
                                                       std::optional<int> expectedSignedDeltaPixels,
                                                       bool renderMergedImage, bool allowsSettledPartialStep,
                                                       bool expectedDeltaIsHint);

    std::optional<QImage> mergedImage();
    std::optional<QImage> previewImage(int maxPixelHeight) const;

    int acceptedFrameCount() const { return m_acceptedFrameCount; }
    std::int64_t outputHeight() const { return m_outputHeight; }
    ScrollingCaptureMergeDirection mergeDirection() const { return m_mergeDirection; }
    Bands storedBands() const { return m_bands; }
    const std::optional<Match>& lastMatch() const { return m_lastMatch; }
    // How far the content moved at the last accepted frame (the rows added can differ from it
    // when a band was found then).
    int lastAcceptedDisplacement() const { return m_lastDisplacement; }
    const AppendTimings& lastAppendTimings() const { return m_timings; }

    // The pieces, public for their tests and the benchmark.
    static std::optional<std::pair<int, int>> matchingColumnBounds(int width, int leadingStaticWidth,
                                                                   int trailingStaticWidth);
    static int detectStaticBandHeight(const RasterImage& previous, const RasterImage& current, bool fromTop);
    static int detectStaticSideBandWidth(const RasterImage& previous, const RasterImage& current,
                                         bool fromLeading);
    std::optional<std::int64_t> sliceStartRow(ScrollingCaptureMergeDirection direction,
                                              const RasterImage& current, std::int64_t deltaY) const;
    std::pair<std::vector<std::uint8_t>, std::int64_t> makePreviewRows(const std::vector<std::uint8_t>& bytes,
                                                                       std::int64_t rowCount);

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

    // One crop's vertical shift, or none.
    std::optional<int> estimateVisionTranslation(const RasterImage& previous, const RasterImage& current,
                                                 int xStart, int xEnd, int startRow, int rowCount) const;
    std::optional<VisionAlignmentEstimate> estimateVisionAlignment(const RasterImage& previous,
                                                                   const RasterImage& current,
                                                                   const Bands& bands) const;
    // The consensus of the samples' shifts (sorted here).
    static std::optional<VisionAlignmentEstimate> clusterShifts(std::vector<int> shifts);
    static double contentDifference(const RasterImage& previous, const RasterImage& current,
                                    const Bands& bands);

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

    // Test hooks: the state the worked cases start from.
    void setOutputHeightForTesting(std::int64_t height) {
        m_slicesHeight = height - bandRows();
        m_outputHeight = height;
    }
    void setLastMatchForTesting(std::optional<Match> match) { m_lastMatch = match; }
    void setStoredBandsForTesting(Bands bands) {
        m_bands = bands;
        m_appendedEdgeBand = bands.footer;
    }
    void setPreviewGeometryForTesting(int outputWidth, int previewWidth) {
        m_outputWidth = outputWidth;
        m_previewPixelWidth = previewWidth;
    }

private:
    enum class Result { D1, D2, F1, F2, F3, F4, H0, H1, A };
    ScrollingCaptureStitchUpdate currentUpdate(ScrollingCaptureStitchOutcome outcome, bool includeMergedImage,
                                               bool likelyReachedBoundary,
                                               std::optional<ScrollingCaptureAlignmentDebugInfo> debug);
    ScrollingCaptureAlignmentDebugInfo debugInfo(const std::optional<Match>& match,
                                                 ScrollingCaptureAlignmentPath path,
                                                 const std::optional<VisionAlignmentEstimate>& vision,
                                                 std::optional<int> appendDeltaY) const;
    void insertSlice(const RasterImage& raster, std::int64_t startRow, std::int64_t rowCount, bool atTop);
    void bootstrapContentSlices(const RasterImage& raster);
    // Rows of the two bands around the slices, once the direction resolved.
    std::int64_t bandRows() const;
    int enteringBand() const;
    void refreshOutputHeight() { m_outputHeight = m_slicesHeight + bandRows(); }

    std::optional<RasterImage> m_baseRaster;
    std::optional<RasterImage> m_lastRaster;
    // The last frame given since the last one taken, when it was not taken.
    std::optional<RasterImage> m_lastRefusedRaster;
    std::vector<ContentSlice> m_slices;
    // The first frame's band on the side the content leaves by (its first screen stays whole); the
    // band on the entering side comes from the last frame.
    std::vector<std::uint8_t> m_firstFrameBand;
    // The band on the entering side as it was when the last slice was taken: the next slice starts
    // where that one ended, even when the band is found only later.
    int m_appendedEdgeBand = 0;
    Bands m_bands;
    ScrollingCaptureMergeDirection m_mergeDirection = ScrollingCaptureMergeDirection::unresolved;
    std::optional<QImage> m_cachedMergedImage;
    std::optional<Match> m_lastMatch;
    int m_lastDisplacement = 0;
    int m_matchNotFoundCount = 0;
    int m_outputWidth = 0;
    int m_requestedPreviewPixelWidth = 1;
    int m_previewPixelWidth = 0;
    double m_previewRowRemainder = 0;
    int m_acceptedFrameCount = 0;
    std::int64_t m_outputHeight = 0;
    std::int64_t m_slicesHeight = 0;
    bool m_bootstrapped = false;
    double m_duplicateFloor = defaultDuplicateDifferenceFloor;
    double m_minimumShiftResponse = defaultMinimumShiftResponse;
    AppendTimings m_timings;
};
