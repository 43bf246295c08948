#pragma once

#include "Features/VideoEditor/Models/ExportSettings.h"
#include "Features/VideoEditor/Models/MediaTime.h"
#include "Features/VideoEditor/Models/SpeedSegment.h"
#include "Features/VideoEditor/Models/ZoomSegment.h"
#include "Shared/Models/BackgroundStyle.h"

#include <vector>

// The savable state of a video document, against which unsaved changes are judged by value: an
// edit undone or changed back by hand is no change. Alignment, aspect ratio, transition length,
// selections and layout flags are not part of it.
struct VideoEditorSnapshot {
    MediaTime trimStart = MediaTime::zero();
    MediaTime trimEnd = MediaTime::zero();
    bool isMuted = false;
    std::vector<ZoomSegment> zoomSegments;
    std::vector<SpeedSegment> speedSegments;
    BackgroundStyle backgroundStyle;
    double backgroundPadding = 0;
    double backgroundShadowIntensity = 0;
    double backgroundCornerRadius = 0;
    ExportSettings exportSettings;

    // A GIF counts only its output size (dimension preset and custom sides); a movie every field,
    // times by value across timescales and numbers exactly.
    bool differsFrom(const VideoEditorSnapshot& saved, bool isGIF) const;
};
