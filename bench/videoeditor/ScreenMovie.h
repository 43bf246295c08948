#pragma once

#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdio>

// The movie the video editor benchmarks measure on, made once with ffmpeg: a light desktop with a
// window whose text scrolls, a playing video inset that moves and a pointer-sized box crossing the
// screen, 1080p30 with a key frame every 2 s, and one sound track for each lavfi audio source given.
// Written beside `path` and renamed into place, so an interrupted run leaves no half movie.
// The pointer's top-left corner follows `pointer` (ffmpeg expressions of t, without commas), by
// default a steady crossing from left to right.
struct ScreenPointerPath {
    QString x = QStringLiteral("mod(t*190\\,W-40)");
    QString y = QStringLiteral("H*0.7");
};
constexpr QSize screenPointerSize{24, 32};

inline bool makeScreenMovie(const QString& path, int seconds, const QStringList& soundSources,
                            const QString& soundBitRate = QStringLiteral("192k"),
                            const ScreenPointerPath& pointer = {}) {
    if (QFileInfo(path).size() > 0)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString text = path + QStringLiteral(".lines.txt");
    QFile lines(text);
    if (!lines.open(QIODevice::WriteOnly))
        return false;
    for (int i = 1; i <= 200; ++i)
        lines.write(
            QStringLiteral("Line %1 of a document that scrolls past, with a few words and numbers %2\n")
                .arg(i)
                .arg(i * 37)
                .toUtf8());
    lines.close();
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The box goes on with overlay, whose position follows t frame by frame (drawbox reads its
    // expressions once, where t is not a number, and drew none).
    const QString graph =
        QStringLiteral(
            "color=c=black:s=%5x%6:r=30:d=%7[box];[0:v]drawbox=x=iw*0.04:y=ih*0.06:w=iw*0.5:h=ih*0.86:color="
            "white:t=fill,"
            "drawbox=x=iw*0.04:y=ih*0.06:w=iw*0.5:h=ih*0.05:color=0xd0d4dc:t=fill,"
            "drawtext=fontfile=%1:textfile=%2:x=w*0.06:y=h*0.14-t*40:fontsize=24:fontcolor=0x202030:"
            "line_spacing=6,drawbox=x=iw*0.04:y=0:w=iw*0.5:h=ih*0.11:color=0xe8eaef:t=fill[ui];"
            "[ui][1:v]overlay=x=W*0.58+sin(t)*W*0.05:y=H*0.3+cos(t)*H*0.05[scene];"
            "[scene][box]overlay=x=%3:y=%4[v]")
            .arg(font, text, pointer.x, pointer.y)
            .arg(screenPointerSize.width())
            .arg(screenPointerSize.height())
            .arg(seconds);
    const QString d = QString::number(seconds);
    QStringList args{"-f", "lavfi", "-i", "color=c=0xe8eaef:s=1920x1080:r=30:d=" + d,
                     "-f", "lavfi", "-i", "testsrc2=s=640x360:r=30:d=" + d};
    for (const QString& source : soundSources)
        args << "-f"
             << "lavfi"
             << "-i" << source + ":d=" + d;
    args << "-filter_complex" << graph << "-map"
         << "[v]";
    for (int i = 0; i < soundSources.size(); ++i)
        args << "-map" << QString::number(i + 2) + ":a";
    args << "-c:v"
         << "libx264"
         << "-preset"
         << "veryfast"
         << "-crf"
         << "18"
         << "-g"
         << "60"
         << "-keyint_min"
         << "60"
         << "-pix_fmt"
         << "yuv420p";
    if (!soundSources.isEmpty())
        args << "-c:a"
             << "aac"
             << "-b:a" << soundBitRate;
    std::fprintf(stderr, "making %s…\n", qPrintable(path));
    const QString partial = path + QStringLiteral(".partial.mp4");
    args << partial;
    const bool made = runFfmpeg(args) && QFile::rename(partial, path);
    QFile::remove(partial);
    QFile::remove(text);
    return made;
}
