#include "Features/VideoEditor/Document/VideoEditorSizeEstimate.h"

#include "Features/VideoEditor/Models/ExportQuality.h"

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
        if (!resizesGIF(in))
            value = bytes;
        else if (in.resizedGIFSize)
            value = double(*in.resizedGIFSize);
        else
            return 0;
    } else {
        const double D = in.duration.seconds().value_or(0);
        if (!(D > 0))
            return 0;
        const double T = in.trimmedDuration.seconds().value_or(0);
        const double output = in.outputDuration.seconds().value_or(0) > 0 ? *in.outputDuration.seconds() : T;
        if (in.hasBackground && in.backgroundPadding > 0)
            size += QSizeF(2 * in.backgroundPadding, 2 * in.backgroundPadding);
        const double natural = in.naturalSize.width() * in.naturalSize.height();
        const double side = natural > 0 ? std::sqrt(size.width() * size.height() / natural) : 1;
        const ExportEncoderPreset preset = exportPreset(in.settings.quality);
        const double total = bytes * 8 / D;
        // The source's sound taken out, never more than half of what the file holds.
        const double picture = std::max(total - 128000.0 * std::max(in.audioTracks, 0), total / 2);
        const double quality = std::exp2(-(preset.constantRateFactor - 20) / 6.0);
        const bool sound = in.audioTracks > 0 && in.settings.audioMode != AudioExportMode::mute;
        value = (picture * side * quality + (sound ? preset.audioBitRate : 0)) * output / 8;
    }
    // Beyond what an int64 holds (or not a number) no estimate is sound.
    if (!(value < 9.2e18))
        return value >= 9.2e18 ? std::numeric_limits<int64_t>::max() : 0;
    return std::max(int64_t(std::trunc(value)), smallestEstimate);
}

bool resizesGIF(const Inputs& in) {
    const QSizeF size = in.settings.exportSize(in.naturalSize);
    return std::trunc(size.width()) != std::trunc(in.naturalSize.width()) ||
           std::trunc(size.height()) != std::trunc(in.naturalSize.height());
}

int64_t baseline(const Inputs& in) {
    if (in.isGIF)
        return in.sourceFileSize.value_or(0);
    Inputs whole = in;
    whole.settings.dimensionPreset = ExportDimensionPreset::original;
    return estimate(whole);
}

} // namespace VideoEditorSizeEstimate
