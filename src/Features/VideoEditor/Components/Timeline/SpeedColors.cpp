/*
 * Maps a rate to its block colour, with fixed colours for faster and slower and palette colours
 * for neutral and disabled.
 */
#include "Features/VideoEditor/Components/Timeline/SpeedColors.h"

#include "Shared/Styles/DesignTokens.h"

namespace SpeedColors {

QColor speedUp() {
    return QColor::fromRgbF(0.95f, 0.55f, 0.15f);
}

QColor slowDown() {
    return QColor::fromRgbF(0.2f, 0.55f, 0.95f);
}

QColor neutral(const QPalette& palette) {
    return PlatformColors::gray(palette);
}

QColor disabled(const QPalette& palette) {
    return PlatformColors::disabledControlText(palette);
}

// The comparison is exact: 1.01 is already orange and 0.99 blue.
QColor fill(double rate, const QPalette& palette) {
    if (rate > 1)
        return speedUp();
    if (rate < 1)
        return slowDown();
    return neutral(palette);
}

} // namespace SpeedColors
