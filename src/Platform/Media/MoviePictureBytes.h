#pragma once

#include "MediaError.h"

#include <QString>
#include <cstdint>
#include <expected>
#include <vector>

// The stored size of each picture of a movie's first video track, in the file's order, read from
// the container without decoding: what an encoder spent on key frames and on the others.
struct MoviePictureBytes {
    struct Picture {
        int64_t bytes = 0;
        bool isKeyFrame = false;
    };
    std::vector<Picture> pictures;
    double durationSeconds = 0; // the video track's, 0 when unknown

    // The demuxer's text when the file cannot be opened or has no picture. Any thread.
    static std::expected<MoviePictureBytes, MediaError> read(const QString& path);
};
