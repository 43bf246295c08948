/*
 * Takes the zoom colours from the palette, with primaryDark derived from primary so that both
 * follow the same accent.
 */
#include "Features/VideoEditor/Components/Timeline/ZoomColors.h"

#include "Shared/Styles/DesignTokens.h"

namespace ZoomColors {

QColor primary(const QPalette& palette) {
    return PlatformColors::accent(palette);
}

QColor primaryDark(const QPalette& palette) {
    return withOpacity(primary(palette), 0.85);
}

QColor disabled(const QPalette& palette) {
    return PlatformColors::disabledControlText(palette);
}

} // namespace ZoomColors
