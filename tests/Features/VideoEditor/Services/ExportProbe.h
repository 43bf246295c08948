/*
 * Runs ffmpeg and ffprobe as child processes and turns what they print into values a test can
 * compare. One launcher waits for the process and returns its output, and the readers parse that
 * output as JSON, text lines, log text or raw floats. Whether stderr is mixed into the output
 * matters: the loudness reading needs the log, while the binary and line-based readings must keep
 * it out. Most readers do not report a failed run, so it shows as empty or zero results. Making
 * files goes through the fixture instead, which records a test failure.
 */
#pragma once

// Reading exported movies back through ffmpeg and ffprobe, for the export tests.

#include "Features/VideoEditor/Services/VideoEditorExporter.h"
#include "support/FfmpegFixture.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// Blocks for up to two minutes. `ok` becomes true only for a normal exit with code 0, but the
// output is returned either way. With separate channels only stdout comes back.
inline QByteArray run(const QString& program, const QStringList& args, bool* ok = nullptr,
                      QProcess::ProcessChannelMode mode = QProcess::MergedChannels) {
    QProcess p;
    p.setProcessChannelMode(mode);
    p.start(program, args);
    const bool done =
        p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return p.readAll();
}

// The recorded failure does not stop the test, so callers must check the result before using the
// file.
inline bool ffmpeg(const QStringList& args) {
    const FfmpegRun made = makeWithFfmpeg(QStringList{"-v", "error", "-y"} + args);
    if (!made.ok)
        ADD_FAILURE() << made.output.toStdString();
    return made.ok;
}

// Counting frames makes ffprobe decode the streams, which is what fills `nb_read_frames`. Output
// that is not valid JSON gives an empty object.
inline QJsonObject probe(const QString& path) {
    return QJsonDocument::fromJson(
               run(QStringLiteral("ffprobe"),
                   {"-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json", path}))
        .object();
}

struct Streams {
    int video = 0, audio = 0, frames = 0, width = 0, height = 0;
    QString brand, rotation;
};

inline Streams streams(const QString& path) {
    Streams s;
    const QJsonObject info = probe(path);
    for (const auto& value : info.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value("codec_type").toString() == "video") {
            ++s.video;
            // ffprobe writes this count as a JSON string, unlike width and height, so toInt() on
            // the value itself would give 0.
            s.frames = stream.value("nb_read_frames").toString().toInt();
            s.width = stream.value("width").toInt();
            s.height = stream.value("height").toInt();
            s.rotation = stream.value("tags").toObject().value("rotate").toString();
            // A rotation in the side data overrides the tag; with neither, the text stays empty.
            for (const auto& side : stream.value("side_data_list").toArray())
                if (side.toObject().contains("rotation"))
                    s.rotation = QString::number(side.toObject().value("rotation").toInt());
        } else if (stream.value("codec_type").toString() == "audio") {
            ++s.audio;
        }
    }
    // Brands are padded to four characters, so QuickTime's "qt  " becomes "qt".
    s.brand =
        info.value("format").toObject().value("tags").toObject().value("major_brand").toString().trimmed();
    return s;
}

inline QImage frameAt(const QString& movie, const QString& png, double seconds = -1) {
    QStringList args;
    // Placed before `-i`, the seek applies to the input; a negative time takes the first frame.
    if (seconds >= 0)
        args << "-ss" << QString::number(seconds);
    args << "-i" << movie << "-frames:v"
         << "1" << png;
    return ffmpeg(args) ? QImage(png) : QImage();
}

inline double peakDbfs(const QString& movie) {
    const QString text = QString::fromUtf8(
        run(QStringLiteral("ffmpeg"), {"-v", "info", "-i", movie, "-af", "astats", "-f", "null", "-"}));
    // Stays at -1000 when no level matches, as with silence, which is logged as "-inf".
    double peak = -1000;
    const QRegularExpression line(QStringLiteral(R"(Peak level dB: (-?[0-9.]+|inf))"));
    for (auto it = line.globalMatch(text); it.hasNext();)
        peak = std::max(peak, it.next().captured(1).toDouble());
    return peak;
}

// The sound decoded as mono float samples at 48 kHz.
inline std::vector<float> samples(const QString& movie) {
    bool ok = false;
    const QByteArray raw =
        run(QStringLiteral("ffmpeg"),
            {"-v", "error", "-i", movie, "-map", "0:a:0", "-ac", "1", "-ar", "48000", "-f", "f32le", "-"},
            &ok, QProcess::SeparateChannels);
    // Whole floats only: 10 bytes would give 2 samples.
    std::vector<float> out(size_t(raw.size()) / sizeof(float));
    std::memcpy(out.data(), raw.constData(), out.size() * sizeof(float));
    return out;
}

// An export of the source between two times, with nothing else to do.
inline VideoEditorExporter::Job keptRangeJob(const QString& source, double start, double end) {
    VideoEditorExporter::Job j;
    j.sourceURL = j.assetURL = j.originalURL = QUrl::fromLocalFile(source);
    j.trimStart = MediaTime::fromSeconds(start);
    j.trimEnd = MediaTime::fromSeconds(end);
    return j;
}

// The presentation times of the movie's video frames, in order, in seconds.
inline std::vector<double> frameTimes(const QString& movie) {
    std::vector<double> times;
    for (const QByteArray& line : run(QStringLiteral("ffprobe"),
                                      {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                       "frame=pts_time", "-of", "csv=p=0", movie},
                                      nullptr, QProcess::SeparateChannels)
                                      .split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(line.trimmed().toDouble());
    std::ranges::sort(times);
    return times;
}

// The rate the movie's header states for its picture, as ffprobe writes it ("60/1").
inline QString statedRate(const QString& movie) {
    return QString::fromUtf8(run(QStringLiteral("ffprobe"),
                                 {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                  "stream=r_frame_rate", "-of", "csv=p=0", movie},
                                 nullptr, QProcess::SeparateChannels))
        .trimmed();
}
