/*
 * Fills the highlight settings from the stored defaults, deriving the held ring's size and
 * limiting the ring count; `ringWidth` keeps its default.
 */
#include "MouseHighlightConfiguration.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "Services/Configuration/ZelkConfigurationColor.h"

QColor MouseHighlightConfiguration::defaultHighlightColor() {
    return ZelkConfigurationColor::defaultMouseHighlightColor();
}

MouseHighlightConfiguration::MouseHighlightConfiguration(const UserDefaults& defaults) {
    using namespace RecordingSettings;
    highlightSize = mouseHighlightSize.read(defaults);
    // Keeps the default 50 to 36 proportion: a size of 100 gives 72.
    holdCircleSize = highlightSize / 50 * 36;
    animationDuration = mouseHighlightAnimationDuration.read(defaults);
    const int rings = mouseHighlightRippleCount.read(defaults);
    // Zero or less falls back to the default count, and 5000 becomes 1000.
    rippleCount = rings < 1 ? mouseHighlightRippleCount.defaultValue : std::min(rings, 1000);
    highlightColor = ZelkConfigurationColor::storedMouseHighlightColor(defaults);
    highlightOpacity = mouseHighlightOpacity.read(defaults);
}
