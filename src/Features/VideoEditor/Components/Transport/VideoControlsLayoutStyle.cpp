/*
 * Maps a row width to one of three styles, and each style to a fixed table of lengths.
 */
#include "Features/VideoEditor/Components/Transport/VideoControlsLayoutStyle.h"

namespace VideoControlsLayout {

VideoControlsLayoutStyle forWidth(double width) {
    // Both comparisons are false for NaN, which so ends at wide; exactly 640 is regular and
    // exactly 920 is wide.
    if (width < 640)
        return VideoControlsLayoutStyle::compact;
    if (width < 920)
        return VideoControlsLayoutStyle::regular;
    return VideoControlsLayoutStyle::wide;
}

const VideoControlsMetrics& metrics(VideoControlsLayoutStyle style) {
    // The values are positional and must follow the field order of VideoControlsMetrics.
    static const VideoControlsMetrics compact{12, 6, 10, 12, 42, 15, 24, 16, 40, 6, 10, 10, 5, 2, 11};
    static const VideoControlsMetrics regular{14, 7, 12, 13, 46, 16, 26, 18, 42, 7, 11, 11, 6, 3, 12};
    static const VideoControlsMetrics wide{16, 8, 14, 13, 50, 18, 28, 20, 44, 8, 11, 11, 7, 3, 12};
    switch (style) {
    case VideoControlsLayoutStyle::compact:
        return compact;
    case VideoControlsLayoutStyle::regular:
        return regular;
    case VideoControlsLayoutStyle::wide:
        return wide;
    }
    return wide;
}

} // namespace VideoControlsLayout
