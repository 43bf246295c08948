/*
 * Decides whether a document has unsaved changes by comparing its savable state with the last
 * saved one, field by field.
 */
#include "Features/VideoEditor/Document/VideoEditorSnapshot.h"

bool VideoEditorSnapshot::differsFrom(const VideoEditorSnapshot& saved, bool isGIF) const {
    const ExportSettings &now = exportSettings, &then = saved.exportSettings;
    if (isGIF)
        return now.dimensionPreset != then.dimensionPreset || now.customWidth != then.customWidth ||
               now.customHeight != then.customHeight;
    // One difference is enough. The segment lists compare element by element, so the same zooms in
    // another order count as a change.
    return trimStart != saved.trimStart || trimEnd != saved.trimEnd || isMuted != saved.isMuted ||
           zoomSegments != saved.zoomSegments || speedSegments != saved.speedSegments ||
           backgroundStyle != saved.backgroundStyle || backgroundPadding != saved.backgroundPadding ||
           backgroundShadowIntensity != saved.backgroundShadowIntensity ||
           backgroundCornerRadius != saved.backgroundCornerRadius || now != then;
}
