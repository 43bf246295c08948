#pragma once

#include "Features/VideoEditor/Models/AutoFocusCameraSample.h"
#include "Features/VideoEditor/Models/VideoEditorCameraState.h"
#include "Features/VideoEditor/Models/ZoomSegment.h"
#include "Services/Capture/Recording/RecordingMetadata.h"

#include <QHash>
#include <QUuid>
#include <limits>
#include <span>

class SpeedTimeMap;

// Makes an automatic zoom follow the recorded cursor: a smooth camera path that ignores small
// movements, stays inside the frame and reacts faster to fast movement.
namespace VideoEditorAutoFocusEngine {

using CameraPaths = QHash<QUuid, AutoFocusCameraPath>;

struct AutoFocusAccuracyMetrics {
    int sampleCount = 0;
    double lockAccuracy = 0;   // share of samples within the lock threshold of the camera centre
    double visibilityRate = 0; // share of samples inside the visible crop
    double meanError = 0;      // mean cursor-to-centre distance, normalised
    bool operator==(const AutoFocusAccuracyMetrics&) const = default;
};

// Seconds of cursor history the path starts before its segment, so the camera has settled when
// the zoom begins, and how long it runs on after the segment's end.
inline constexpr double pathLeadSeconds = 5.0;
inline constexpr double pathTailSeconds = 5.0;
// One path sample per sixtieth of a second of a gap between cursor samples, up to ten minutes' worth.
inline constexpr int64_t maximumStepsPerGap = 60 * 600;

// Empty for a manual segment or fewer than two usable samples. The path covers the segment with
// its lead and tail, never the cursor samples after the video's end; samples may come in any order.
AutoFocusCameraPath buildPath(const RecordingMetadata& metadata, const ZoomSegment& segment,
                              double videoDuration = std::numeric_limits<double>::infinity());
// The path's centre at a time, interpolated between its two neighbours; (0.5, 0.5) for an empty path.
QPointF center(double time, std::span<const AutoFocusCameraSample> path);
VideoEditorCameraState cameraState(double time, const ZoomSegment& segment,
                                   std::span<const AutoFocusCameraSample> path, double transitionDuration);
VideoEditorCameraState resolvedCameraState(double time, std::span<const ZoomSegment> segments,
                                           const CameraPaths& autoFocusPaths, double transitionDuration);
// Begins at 0 and ends at the trimmed duration with interpolated centres.
AutoFocusCameraPath trimmedPath(std::span<const AutoFocusCameraSample> path, double trimStart,
                                double trimEnd);
AutoFocusCameraPath scaledPath(std::span<const AutoFocusCameraSample> path, const SpeedTimeMap& map);
AutoFocusAccuracyMetrics evaluatePathQuality(const RecordingMetadata& metadata, const ZoomSegment& segment,
                                             std::span<const AutoFocusCameraSample> path,
                                             double lockThreshold);

} // namespace VideoEditorAutoFocusEngine
