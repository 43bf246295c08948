#pragma once

#include "MediaError.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <expected>
#include <memory>

// What an opened movie says of its first video track.
struct MovieTrackInfo {
    double durationSeconds = 0; // as stored: may be 0, negative or not finite for a broken file
    bool hasVideoTrack = false;
    QSize naturalSize; // stored size of the track, before any rotation
};

// Reads every video sample of one movie once, in decode order, without seeking. Only the
// current sample and the one held back are kept. Used from one thread at a time.
class MovieSampleReader {
public:
    virtual ~MovieSampleReader() = default;

    virtual MovieTrackInfo trackInfo() const = 0;

    // Moves to the next sample: false at the end of the movie, an error when reading fails.
    virtual std::expected<bool, MediaError> readNextSample() = 0;
    // Whether the current sample carries a picture; a sample without one has no time either.
    virtual bool sampleHasImage() const = 0;
    // Presentation time of the current sample in seconds.
    virtual double samplePresentationSeconds() const = 0;
    // Keeps the current sample as the held one, dropping the one held before.
    virtual void holdSample() = 0;
    // The held sample scaled to `size` (opaque Format_RGB32); an error when none is held or it
    // cannot be converted.
    virtual std::expected<QImage, MediaError> renderHeldSample(const QSize& size) = 0;

    // The FFmpeg reader for a movie file.
    static std::expected<std::unique_ptr<MovieSampleReader>, MediaError> open(const QString& path);
};
