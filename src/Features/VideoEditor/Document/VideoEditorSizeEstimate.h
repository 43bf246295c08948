#pragma once

#include "Features/VideoEditor/Models/ExportSettings.h"
#include "Features/VideoEditor/Models/MediaTime.h"

#include <QSizeF>
#include <cstdint>
#include <optional>

// A quick guess of an export's file size from the source file's size; reads no media. A movie's
// picture takes the source's data rate (its sound tracks taken out at 128 kbit/s each) for the
// output's length, grown with the picture's side rather than its area (screen content at half the
// size takes about half the bytes, not a quarter) and halved for each 6 the export's constant rate
// factor lies above 20; its sound is the export's one AAC track at its bit rate. A GIF takes what
// a sample of its frames resized as the resize writes them gave (GIFResizer::estimateSize).
namespace VideoEditorSizeEstimate {

struct Inputs {
    std::optional<int64_t> sourceFileSize; // none when it cannot be read
    bool isGIF = false;
    MediaTime duration;
    MediaTime trimmedDuration;
    QSizeF naturalSize;
    ExportSettings settings;
    bool hasBackground = false; // a style other than none
    double backgroundPadding = 0;
    int audioTracks = 0;
    MediaTime outputDuration{};              // after speed changes; invalid or zero: the trimmed duration
    std::optional<int64_t> resizedGIFSize{}; // a GIF's sampled resize; none: no estimate
};

inline constexpr int64_t smallestEstimate = 1024;

// Bytes: 0 when the source's size or length is unknown, else at least 1024.
int64_t estimate(const Inputs& inputs);
// What the export panel's hint compares the estimate with: a GIF's own file (what the resize
// replaces), a movie's export at its own size; 0 when unknown.
int64_t baseline(const Inputs& inputs);
// Whether a GIF is written at another size than its own, the resize's sides cut to whole pixels.
bool resizesGIF(const Inputs& inputs);

} // namespace VideoEditorSizeEstimate
