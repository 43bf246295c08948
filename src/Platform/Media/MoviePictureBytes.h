#pragma once

#include "MediaError.h"

#include <QString>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

// The stored size of each picture of a movie's first video track, in the file's order, read from
// the container without decoding: what an encoder spent on key frames and on the others; and what
// it spent on the sound.
struct MoviePictureBytes {
    struct Picture {
        int64_t bytes = 0;
        bool isKeyFrame = false;
        double seconds = 0; // when it is shown, from the track's start
    };
    std::vector<Picture> pictures;
    double durationSeconds = 0; // the video track's, 0 when unknown
    // The stored size of the first sound track's packets: what its encoder spent, little for
    // silence. None without a sound track.
    std::optional<int64_t> soundBytes;
    // Those packets each, where they are heard from the video track's start.
    struct SoundPacket {
        int64_t bytes = 0;
        double seconds = 0;
    };
    std::vector<SoundPacket> soundPackets;

    // The demuxer's text when the file cannot be opened or has no picture. Any thread.
    static std::expected<MoviePictureBytes, MediaError> read(const QString& path);
};
