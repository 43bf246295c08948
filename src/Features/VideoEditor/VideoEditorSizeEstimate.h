#pragma once

#include "Features/VideoEditor/Models/ExportSettings.h"
#include "Features/VideoEditor/Models/MediaTime.h"

#include <QSizeF>
#include <cstdint>
#include <optional>

// A quick proportional guess of an export's file size from the source file's size; reads no media.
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
};

inline constexpr int64_t smallestEstimate = 1024;

// Bytes: 0 when the source's size or length is unknown, else at least 1024.
int64_t estimate(const Inputs& inputs);

} // namespace VideoEditorSizeEstimate
