/*
 * Has ffmpeg write the frames as numbered PNG files, then loads them in order.
 */
#pragma once

#include <QDir>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>

// A movie's frames at 10 a second, in order, decoded by ffmpeg into `folder`.
inline QList<QImage> movieFrames(const QString& movie, const QString& folder) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", movie, "-vf", "fps=10",
                                            QDir(folder).filePath(QStringLiteral("frame-%03d.png"))});
    ffmpeg.waitForFinished(60000);
    QList<QImage> frames;
    // Numbers start at 1 and the first file that does not load ends the list, so frames left in
    // the folder by a longer movie would be read too.
    for (int i = 1;; ++i) {
        const QImage frame(
            QDir(folder).filePath(QStringLiteral("frame-%1.png").arg(i, 3, 10, QLatin1Char('0'))));
        if (frame.isNull())
            break;
        frames << frame;
    }
    return frames;
}
