#pragma once

#include <QSize>
#include <QString>
#include <optional>

// What a movie file says of itself without decoding a frame.
struct MediaProperties {
    std::optional<double> durationSeconds; // absent when unknown, not finite or not above 0
    std::optional<QSize> videoSize;        // the first video track's stored size; absent without one

    // Absent when the file cannot be opened as a movie. Safe from any thread.
    static std::optional<MediaProperties> read(const QString& path);
};
