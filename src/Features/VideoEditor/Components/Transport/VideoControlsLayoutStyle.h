#pragma once

// The transport row's three size steps, picked by the row's width, with their lengths in points.
enum class VideoControlsLayoutStyle { compact, regular, wide };

struct VideoControlsMetrics {
    double outerSpacing, verticalPadding, centerSpacing, timeFontSize, timeLabelWidth, transportIconSize,
        transportButtonSize, playIconSize, playButtonSize, metadataSpacing, badgeIconSize, badgeFontSize,
        badgeHorizontalPadding, badgeVerticalPadding, trimFontSize;
    bool operator==(const VideoControlsMetrics&) const = default;
};

namespace VideoControlsLayout {

// Below 640 compact, below 920 regular, else (and for a width that is no number) wide.
VideoControlsLayoutStyle forWidth(double width);
const VideoControlsMetrics& metrics(VideoControlsLayoutStyle style);

} // namespace VideoControlsLayout
