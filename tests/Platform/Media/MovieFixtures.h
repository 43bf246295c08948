#pragma once

#include "support/FfmpegFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

// Movies for the player's tests, made with the ffmpeg command line.
namespace MovieFixtures {

inline bool ffmpeg(const QStringList& args) {
    return makeWithFfmpeg(QStringList{"-v", "error", "-y"} + args, 120000, QProcess::SeparateChannels).ok;
}

// `seconds` of a numbered test picture at 640 × 360, 30 a second with a key frame every 2 s, and
// one lossless sound track per lavfi source in `sounds` (each given as its filter text).
inline QString movie(const QString& folder, const QString& name, double seconds,
                     const QStringList& sounds = {}, const QStringList& extra = {}) {
    const QString path = QDir(folder).filePath(name);
    QStringList args{"-f", "lavfi", "-i",
                     QStringLiteral("testsrc2=size=640x360:rate=30:duration=%1").arg(seconds)};
    for (const QString& sound : sounds)
        args << QStringList{"-f", "lavfi", "-i", sound};
    args << QStringList{"-map", "0:v"};
    for (int i = 0; i < sounds.size(); ++i)
        args << QStringList{"-map", QStringLiteral("%1:a").arg(i + 1)};
    args << QStringList{"-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-pix_fmt", "yuv420p"};
    if (!sounds.isEmpty())
        args << QStringList{"-c:a", name.endsWith(QLatin1String(".mkv")) ? "pcm_f32le" : "aac"};
    return ffmpeg(args + extra + QStringList{path}) ? path : QString();
}

inline QString tone(double hertz, double seconds) {
    return QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(hertz).arg(seconds);
}

// The frame the ffmpeg tool shows from `seconds` on (it turns a rotated movie upright itself).
inline QImage ffmpegFrame(const QString& movie, double seconds, const QString& folder) {
    const QString png = QDir(folder).filePath(QStringLiteral("ffmpeg-frame.png"));
    QFile::remove(png);
    if (!ffmpeg({"-ss", QString::number(seconds, 'f', 6), "-i", movie, "-frames:v", "1", png}))
        return {};
    return QImage(png);
}

inline QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace MovieFixtures
