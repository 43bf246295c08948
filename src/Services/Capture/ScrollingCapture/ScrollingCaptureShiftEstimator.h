#pragma once

#include "RasterImage.h"
#include "ScrollingCaptureBandSearch.h"
#include "ScrollingCaptureStitchTypes.h"

#include <optional>
#include <vector>

// The shift estimate: phase correlation of crops of two frames' narrow grey copies, and the
// consensus of their shifts; and the unshifted difference of two frames.
class ScrollingCaptureShiftEstimator {
public:
    using Bands = ScrollingCaptureBandSearch::Bands;

    // A phase-correlation peak under this is no shift estimate.
    static constexpr double defaultMinimumShiftResponse = 0.05;

    void setMinimumShiftResponse(double response) { m_minimumShiftResponse = response; }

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

private:
    double m_minimumShiftResponse = defaultMinimumShiftResponse;
};
