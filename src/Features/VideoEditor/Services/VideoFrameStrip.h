#pragma once

#include "Platform/Media/MediaFrameReader.h"

#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

// How many frames the strip under the timeline takes and how near their times they must be:
// heavy videos get fewer frames and may give the nearest frame within a tolerance.
struct FrameExtractionProfile {
    int frameCount = 25;
    double toleranceSeconds = 0;
    QString strategy = QStringLiteral("default");

    // `naturalSize` is the shown size; `dataRate` in bits a second, none when it cannot be had.
    static FrameExtractionProfile choose(bool hasVideoTrack, QSizeF naturalSize,
                                         std::optional<double> dataRate);
    bool operator==(const FrameExtractionProfile&) const = default;
};

namespace VideoFrameStrip {

// Each frame fits this box (pixels), turned upright.
inline constexpr QSize thumbnailSize{120, 68};

// Evenly across the whole movie: the first at 0 and the last at `totalSeconds` (one frame: 0).
std::vector<double> times(int frameCount, double totalSeconds);

struct Result {
    FrameExtractionProfile profile;
    // In time order; a time whose frame cannot be had keeps a null image in its place, and none
    // at all gives no frames.
    std::vector<QImage> frames;
    qint64 elapsedMilliseconds = 0;
};

// Picks the profile from the file's facts and takes the frames with one decoder, all on a worker
// thread; logs "Frame strip extracted". `reader` must outlive the task. After
// `stopEveryExtraction` it gives the frames it had.
QCoro::Task<Result> extract(QString path, QSizeF naturalSize, double totalSeconds,
                            MediaFrameReader* reader = &MediaFrameReader::shared());

// The process is ending: every strip under way stops after the frame it is reading, and none
// starts, so that the end waits for no decoder.
void stopEveryExtraction();

} // namespace VideoFrameStrip
