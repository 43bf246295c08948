#pragma once

#include "MediaError.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <expected>

// Reads single frames of a movie file, as they are shown: the track's rotation and pixel aspect
// are applied. Safe to call from any thread; each call opens the file on its own.
class MediaFrameReader {
public:
    virtual ~MediaFrameReader() = default;

    // The frame shown at `seconds` (the last frame when the time lies past the end), scaled down
    // to fit inside `maximumSize` with its aspect ratio kept; never scaled up. An empty size keeps
    // the frame's own size.
    virtual std::expected<QImage, MediaError> frameAt(const QString& path, double seconds,
                                                      const QSize& maximumSize) = 0;

    // The FFmpeg reader.
    static MediaFrameReader& shared();
};
