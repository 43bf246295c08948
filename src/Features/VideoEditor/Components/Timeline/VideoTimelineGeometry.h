#pragma once

#include <optional>

// Every row of the timeline maps the whole source (not the kept range) onto one width W:
// a time t lies at x = t / D × W. All rows convert through these functions.
namespace VideoTimelineGeometry {

inline constexpr double frameStripHeight = 64;
inline constexpr double trackHeight = 32;
inline constexpr double rowSpacing = 6;

// x of a time; 0 for every time while the duration is unknown (D ≤ 0).
double xForTime(double seconds, double duration, double width);
// The share of the width at x, limited to 0…1; not-a-number (W = 0 at x = 0) counts as 0.
double ratioForX(double x, double width);
// The time at x: ratioForX × D; 0 while the duration is unknown.
double timeForX(double x, double duration, double width);
// Leading edge of the 2-point playhead line, centred on its time; −1 while D ≤ 0.
double playheadOffset(double seconds, double duration, double width);
// Strip row, plus a spaced track row for each visible track (the speed row never for a GIF).
double totalHeight(bool zoomTrackVisible, bool speedTrackVisible, bool isGif);

// An x within `threshold` points of the playhead (inclusive) lands on it; without a playhead,
// a known duration or a width, x stays.
double snappedX(double x, std::optional<double> playheadSeconds, double duration, double width,
                double threshold);
// Left edge of an item `itemWidth` wide centred on x, kept inside the width (at 0 when the width
// is narrower than the item).
double centredEdge(double x, double itemWidth, double width);

} // namespace VideoTimelineGeometry
