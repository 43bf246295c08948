#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct FfmpegRun {
    bool ok = false;
    QByteArray output; // what the tool printed (its channels as the caller asked)
};

// Runs `ffmpeg <arguments>`, whose last argument is the file it writes. A movie made only from
// lavfi sources is the same each time its command line is: it is made once per checkout (under
// $ZR_TEST_MOVIES_DIR, which zr_test sets for both build trees, else under
// $ZR_BINARY_DIR/test-artifacts/ffmpeg-made; keyed by the command line and the tool) and copied
// to the file named from then on, so tests that share a movie, their shards, the other tree and
// later runs do not encode it again. Any other command (one reading a file, say) runs as it stands.
FfmpegRun makeWithFfmpeg(const QStringList& arguments, int timeoutMs = 120000,
                         QProcess::ProcessChannelMode mode = QProcess::MergedChannels);

// Where makeWithFfmpeg keeps a command's movie, or empty when the command is not kept.
QString ffmpegMadeFile(const QStringList& arguments);
