/*
 * Scales the source's size by picture area and, except for GIFs, also by the share of time kept,
 * the quality and the sound, then clamps the result.
 */
#include "Features/VideoEditor/VideoEditorSizeEstimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VideoEditorSizeEstimate {

int64_t estimate(const Inputs& in) {
    if (!in.sourceFileSize)
        return 0;
    const double bytes = double(*in.sourceFileSize);
    QSizeF size = in.settings.exportSize(in.naturalSize);
    double value = 0;
    if (in.isGIF) {
        const double natural = in.naturalSize.width() * in.naturalSize.height();
        value = bytes * (natural > 0 ? size.width() * size.height() / natural : 1);
    } else {
        const double D = in.duration.seconds().value_or(0);
        // Written as a negation so that a NaN length is refused too, before the division below.
        if (!(D > 0))
            return 0;
        const double T = in.trimmedDuration.seconds().value_or(0);
        if (in.hasBackground && in.backgroundPadding > 0)
            size += QSizeF(2 * in.backgroundPadding, 2 * in.backgroundPadding);
        const double natural = in.naturalSize.width() * in.naturalSize.height();
        const double ratio = natural > 0 ? size.width() * size.height() / natural : 1;
        const double audio = in.settings.audioMode == AudioExportMode::mute ? 0.9 : 1.0;
        // With a quality multiplier of 1 and an unchanged picture, 100 MB cut from 60 s to 30 s
        // and muted gives 0.5 * 100 * 0.9 = 45 MB.
        value = (T / D) * bytes * ratio * double(bitrateMultiplier(in.settings.quality)) * audio;
    }
    // Beyond what an int64 holds (or not a number) no estimate is sound.
    if (!(value < 9.2e18))
        return value >= 9.2e18 ? std::numeric_limits<int64_t>::max() : 0;
    return std::max(int64_t(std::trunc(value)), smallestEstimate);
}

} // namespace VideoEditorSizeEstimate
