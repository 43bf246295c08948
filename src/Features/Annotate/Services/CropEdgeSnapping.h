#pragma once

#include "Features/Annotate/Models/CropEdgeProfile.h"
#include "Features/Annotate/Services/CropContentAnalyzer.h"
#include "Features/Annotate/Services/CropHandle.h"

#include <QRectF>
#include <optional>

// Pulls the edges a crop handle moves onto content edges within a tolerance (image points, y up).
namespace CropEdgeSnapping {
// A snap that would leave less than minSize in its direction is not applied.
QRectF resolve(CropHandle handle, const QRectF& proposed, const CropEdgeProfile& targets, double tolerance,
               double minSize);
// The position nearest to value within tolerance; the first on equal distance.
std::optional<double> nearestTarget(double value, const QList<double>& positions, double tolerance);
} // namespace CropEdgeSnapping
