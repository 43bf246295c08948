#pragma once

#include "MediaError.h"

#include <QSize>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <expected>
#include <vector>

// What a movie file says of its streams without decoding a picture: for the recorder's frame
// diagnostics and tests, and for what the video editor shows and plans with.
struct MovieStreamFacts {
    double videoAverageFps = 0;      // 0 when unknown
    double videoFrameDurationMs = 0; // the shortest frame duration seen by the container, 0 when unknown
    double durationSeconds = 0;      // 0 when unknown: a missing, negative or non-finite length is no length
    int64_t videoFrames = 0;         // as stored in the container, 0 when it does not say
    int audioStreams = 0;
    std::vector<int> audioTrackIDs; // the container's track ids (mov/mp4), in the file's stream order
    bool hasVideoTrack = false;
    QString videoCodec; // "h264", "hevc"…
    int videoWidth = 0; // stored size of the first video track, before its rotation
    int videoHeight = 0;
    int videoQuarterTurns = 0; // clockwise turns the picture is shown with (0…3)
    double videoPixelAspect = 1;
    // Bits a second of the video track; where the file does not say, the container's rate or its
    // size over its length; 0 when none of these is known.
    double videoDataRate = 0;

    // The size as shown: pixel aspect applied, then turned; 0 × 0 without a video track.
    QSize displayedSize() const;

    // The demuxer's text when the file cannot be opened as a movie. Any thread.
    static std::expected<MovieStreamFacts, MediaError> read(const QString& path);
};

inline QSize MovieStreamFacts::displayedSize() const {
    if (!hasVideoTrack)
        return QSize(0, 0);
    QSize size(videoWidth, videoHeight);
    if (videoPixelAspect > 0 && videoPixelAspect != 1)
        size.setWidth(std::max(1, int(std::lround(videoWidth * videoPixelAspect))));
    return (videoQuarterTurns % 2) ? size.transposed() : size;
}
