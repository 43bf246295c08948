#pragma once

#include "support/FfmpegFixture.h"

#include <QString>

// A busy test picture (so a wrong crop or scale shows) at 30 frames a second with one sine
// sound track, made by ffmpeg.
inline bool makeTestMovie(const QString& path, const QString& size = QStringLiteral("160x90"),
                          int seconds = 2) {
    return makeWithFfmpeg({"-v",
                           "error",
                           "-y",
                           "-f",
                           "lavfi",
                           "-i",
                           QStringLiteral("testsrc2=size=%1:rate=30:duration=%2").arg(size).arg(seconds),
                           "-f",
                           "lavfi",
                           "-i",
                           QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
                           "-c:v",
                           "libx264",
                           "-preset",
                           "ultrafast",
                           "-pix_fmt",
                           "yuv420p",
                           "-c:a",
                           "aac",
                           "-shortest",
                           path},
                          60000)
        .ok;
}
