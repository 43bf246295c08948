#pragma once

#include "MediaError.h"
#include "MovieWriter.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <expected>
#include <functional>
#include <stop_token>
#include <vector>

// Re-encodes the part of a movie between two times into a new file: every frame whose time lies
// in the range (and the one on screen at its start), shifted to start at 0, turned upright,
// optionally scaled into a rectangle on black, and the sound of every track mixed into one.
struct MovieExportSettings {
    QString input;
    QString output; // written there only; the caller renames it into place
    MovieWriterSettings::Container container = MovieWriterSettings::Container::mp4;
    int64_t startMicros = 0;
    int64_t endMicros = 0;
    QSize outputSize;  // empty: the displayed (upright) size of the source
    QRect contentRect; // where the picture goes within `outputSize`; empty: all of it
    bool includeAudio = true;
    std::vector<float> trackGains; // per source audio track; missing ones are 1
    bool limitsAudio = true;       // a peak limiter after the sum, so a loud mix never clips
    QString x264Preset = QStringLiteral("veryfast");
    int constantRateFactor = 20;
    int audioBitrate = 192000;
};

struct MovieExportResult {
    int64_t framesWritten = 0;
    int64_t framesUndecodable = 0;
    bool hasAudio = false;
};

namespace MovieExport {
// Error code of an export stopped through its token.
constexpr int cancelledCode = -125; // -ECANCELED
// Blocks; `progress` (0…1) is called on the calling thread, as often as frames come.
std::expected<MovieExportResult, MediaError>
run(const MovieExportSettings& settings, const std::function<void(double)>& progress, std::stop_token stop);
} // namespace MovieExport
