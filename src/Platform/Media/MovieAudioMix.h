#pragma once

#include "MediaError.h"

#include <QString>
#include <expected>
#include <vector>

// The tracks of a movie as its container numbers them (mov/mp4 track ids).
struct MovieTrackList {
    bool hasVideo = false;
    std::vector<int> audioTrackIDs; // in the file's stream order

    // Absent with the demuxer's text when the file cannot be opened as a movie. Any thread.
    static std::expected<MovieTrackList, MediaError> read(const QString& path);
};

// Rewrites a movie with its first video track copied packet for packet (time base, rotation
// kept) and every audio track decoded, summed at `inputVolume` each and encoded as one stereo
// AAC track at 48 kHz. One interleaved loop; it blocks, so call it off the main thread.
struct MovieAudioMixSettings {
    enum class Container { mov, mp4 };

    QString input;
    QString output; // must not exist; written whole or not at all (a kill leaves nothing there)
    Container container = Container::mp4;
    float inputVolume = 1.0f;
    int bitrate = 192000;
};

struct MovieAudioMixError {
    enum class Stage { readerStart, writerStart, reader, writer, missingVideo };
    Stage stage = Stage::reader;
    QString message;
};

namespace MovieAudioMix {
std::expected<void, MovieAudioMixError> write(const MovieAudioMixSettings& settings);
} // namespace MovieAudioMix
