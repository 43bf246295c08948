#include "MouseHighlightConfiguration.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/ZelkConfigurationColor.h"

QColor MouseHighlightConfiguration::defaultHighlightColor() {
    return ZelkConfigurationColor::defaultMouseHighlightColor();
}

MouseHighlightConfiguration::MouseHighlightConfiguration(const UserDefaults& defaults) {
    highlightSize = defaults.optionalDouble(QStringLiteral("recording.mouseHighlight.size"))
                        .value_or(defaultHighlightSize);
    holdCircleSize = highlightSize / 50 * 36;
    animationDuration =
        defaults.optionalDouble(QStringLiteral("recording.mouseHighlight.animationDuration")).value_or(0.7);
    const qint64 rings =
        defaults.optionalInteger(QStringLiteral("recording.mouseHighlight.rippleCount")).value_or(0);
    rippleCount = rings < 1 ? 3 : int(std::min<qint64>(rings, 1000));
    if (const auto text = defaults.optionalString(QStringLiteral("recording.mouseHighlight.color")))
        if (const auto color = ZelkConfigurationColor::color(*text))
            highlightColor = *color;
    highlightOpacity =
        defaults.optionalDouble(QStringLiteral("recording.mouseHighlight.opacity")).value_or(0.5);
}
