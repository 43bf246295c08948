#pragma once

#include "Platform/Media/MovieWriter.h"

#include <QString>
#include <cstdint>
#include <expected>

// The finished recording rewritten from the fragmented file the writer streams into.
class FfmpegMovieRemuxer {
public:
    // The muxer's name for the container.
    static const char* formatName(MovieWriterSettings::Container container);
    // Copies every packet of the fragmented file into `target` with one index (in front for mp4).
    // `videoShiftMicros`: how far the fragmenting muxer moved the video later to keep its decode times
    // from going below zero; the copy takes it back (with an edit list), so sound and picture line up.
    static std::expected<void, MediaError> remux(const QString& source, const QString& target,
                                                 MovieWriterSettings::Container container,
                                                 int64_t videoShiftMicros);
};
