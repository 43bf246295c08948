#pragma once

#include "RasterImage.h"
#include "ScrollingCaptureBandSearch.h"
#include "ScrollingCaptureShiftEstimator.h"
#include "ScrollingCaptureStitchTypes.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Frames of one scrolled region become one tall image: the band search places each frame, the
// shift estimate guides it, and this keeps the slices and decides. One caller thread at a time.
class ScrollingCaptureStitcher : public ScrollingCaptureBandSearch, public ScrollingCaptureShiftEstimator {
public:
    using Bands = ScrollingCaptureBandSearch::Bands;

    // Where the last append spent its time, in milliseconds (the benchmark reads it).
    struct AppendTimings {
        double decode = 0;
        double bands = 0;
        double estimate = 0;
        double frameDifference = 0;
        double searches = 0;
        double slice = 0;
        double preview = 0;
        bool preparedAhead = false; // the decode and the estimate were done by `prepare`
    };
    struct ContentSlice {
        std::shared_ptr<const std::vector<std::uint8_t>> pixels;
        std::int64_t rowCount = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> previewPixels;
        std::int64_t previewRowCount = 0;
    };

    explicit ScrollingCaptureStitcher(int previewPixelWidth);

    // What one append is asked.
    struct AppendRequest {
        std::int64_t maxOutputHeight = 0;
        // How far the caller believes the content moved since the last accepted frame, in pixels:
        // positive when it moved up (new rows at the bottom), negative when it moved down.
        std::optional<int> expectedSignedDelta = std::nullopt;
        bool renderMergedImage = false;
        // The frame was taken once the page came to rest, so a shorter move than expected is the
        // page's end rather than a frame caught on its way.
        bool allowsSettledPartialStep = false;
        // The expected move is a guess that a match the pixels prove may overrule; when false the
        // move is known, and a match that contradicts it is refused.
        bool expectedDeltaIsHint = true;
    };

    std::optional<ScrollingCaptureStitchUpdate> start(const QImage& image);
    std::optional<ScrollingCaptureStitchUpdate> append(const QImage& image, const AppendRequest& request);
    // What an append of `image` does first, done while the caller waits for the frame it will
    // append (a live stream's settled frame repeats the one before it): the frame decoded and its
    // shift against the last frame taken estimated. The next append takes that work where its
    // frame has the same pixels and the last frame taken is still the same, and drops it otherwise.
    void prepare(const QImage& image);

    std::optional<QImage> mergedImage();
    std::optional<QImage> previewImage(int maxPixelHeight) const;

    int acceptedFrameCount() const { return m_acceptedFrameCount; }
    std::int64_t outputHeight() const { return m_outputHeight; }
    ScrollingCaptureMergeDirection mergeDirection() const { return m_mergeDirection; }
    Bands storedBands() const { return m_bands; }
    // How far the content moved at the last accepted frame (the rows added can differ from it
    // when a band was found then).
    int lastAcceptedDisplacement() const { return m_lastDisplacement; }
    const AppendTimings& lastAppendTimings() const { return m_timings; }

    // The pieces, public for their tests and the benchmark.
    std::optional<std::int64_t> sliceStartRow(ScrollingCaptureMergeDirection direction,
                                              const RasterImage& current, std::int64_t deltaY) const;
    std::pair<std::vector<std::uint8_t>, std::int64_t> makePreviewRows(const std::vector<std::uint8_t>& bytes,
                                                                       std::int64_t rowCount);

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
    class AppendDecision;
    // The shift estimate of a prepared frame, with the bands it was made for.
    struct AheadEstimate {
        Bands bands;
        std::optional<VisionAlignmentEstimate> estimate;
    };
    struct PreparedFrame {
        QImage source;
        RasterImage raster;
        QImage previous; // the last frame taken then, held so that its bytes stay its own
        AheadEstimate estimate;
    };
    // The bands an append of `current` after `previous` measures: those stored, else those seen
    // against `previous`, and a bar seen static against the last frame refused.
    Bands bandsFor(const RasterImage& previous, const RasterImage& current) const;
    bool isPreparedFor(const PreparedFrame& prepared, const QImage& image) const;
    // Milliseconds since `from`, and `from` moved to now.
    static double lapMilliseconds(std::chrono::steady_clock::time_point& from);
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
    std::optional<PreparedFrame> m_prepared;
    // Frame rows [first, end) where the frames given since the last one taken differed from it
    // in a block of rows alone (what changes in place, a spinner), all of them together.
    std::pair<int, int> m_changedInPlaceRows{0, 0};
    // The bytes of a frame no longer held, which the next frame decodes into.
    QImage m_spareFrame;
    void keepAsSpare(QImage image);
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
    AppendTimings m_timings;
};
