// The audio compatibility pass on a 60 s 1080p60 movie with two sound tracks, beside the ffmpeg
// command line doing the same remux and mix (video copied, amix, AAC 192k) in the same run.
// Prints the median wall time of each over the rounds and their ratio.
#include "Services/Capture/Recording/RecordingAudioCompatibilityExporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Runs ffmpeg to its end with the shared options placed before the caller's, whose last argument
// is the output path. With -y an output left by an earlier round is overwritten without a
// question, so the rounds can reuse one path. The error log level keeps what is printed on failure
// short.
bool ffmpeg(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                  QStringLiteral("error"), QStringLiteral("-y")} +
                                          arguments);
    // -1 waits without a limit; QProcess would otherwise stop waiting after 30 s, which a long
    // movie can exceed.
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "ffmpeg failed: %s\n", p.readAllStandardError().constData());
    return p.exitCode() == 0;
}

// Takes a copy, so the sort leaves the caller's rounds in order. Needs at least one value. Three
// rounds give the middle one; four give index 2, the upper of the two middle ones.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int seconds = 60, rounds = 3;
    // Stops one short of argc so that argv[i + 1] exists; an option in last place has no value and
    // is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--seconds")
            seconds = std::atoi(argv[i + 1]);
        // At least one round, because median() cannot take an empty list.
        if (QByteArray(argv[i]) == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    // Deleted with the movies in it when main returns, on the early returns too.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    const QString t = QString::number(seconds);
    std::fprintf(stderr, "making a %d s 1080p60 movie with two tracks…\n", seconds);
    // The three inputs are mapped separately, so the two tones stay two sound tracks; that is what
    // gives both sides something to mix.
    if (!ffmpeg({QStringLiteral("-f"),
                 QStringLiteral("lavfi"),
                 QStringLiteral("-i"),
                 QStringLiteral("testsrc2=size=1920x1080:rate=60:duration=") + t,
                 QStringLiteral("-f"),
                 QStringLiteral("lavfi"),
                 QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + t,
                 QStringLiteral("-f"),
                 QStringLiteral("lavfi"),
                 QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=660:sample_rate=48000:duration=") + t,
                 QStringLiteral("-map"),
                 QStringLiteral("0"),
                 QStringLiteral("-map"),
                 QStringLiteral("1"),
                 QStringLiteral("-map"),
                 QStringLiteral("2"),
                 QStringLiteral("-c:v"),
                 QStringLiteral("libx264"),
                 QStringLiteral("-preset"),
                 QStringLiteral("ultrafast"),
                 QStringLiteral("-g"),
                 QStringLiteral("60"),
                 QStringLiteral("-c:a"),
                 QStringLiteral("aac"),
                 source}))
        return 1;

    std::vector<double> ours, peer;
    for (int round = 0; round < rounds; ++round) {
        // Peer first, then ours, on fresh copies of the same file.
        const QString peerOut = dir.filePath(QStringLiteral("peer.mp4"));
        // Started before the process is launched, so the peer's time includes ffmpeg's start-up.
        QElapsedTimer timer;
        timer.start();
        if (!ffmpeg({QStringLiteral("-i"), source, QStringLiteral("-filter_complex"),
                     QStringLiteral("[0:a:0][0:a:1]amix=inputs=2:duration=longest[a]"),
                     QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-map"),
                     QStringLiteral("[a]"), QStringLiteral("-c:v"), QStringLiteral("copy"),
                     QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                     QStringLiteral("192k"), QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                     peerOut}))
            return 1;
        peer.push_back(double(timer.nsecsElapsed()) / 1e9);

        const QString movie = dir.filePath(QStringLiteral("ours.mp4"));
        // QFile::copy does not overwrite, so the last round's movie has to go first or the pass
        // would run on that one again.
        QFile::remove(movie);
        QFile::copy(source, movie);
        // Restarted after the copy, which is not part of the pass.
        timer.restart();
        const auto result = RecordingAudioCompatibilityExporter::normalizeIfNeededSynchronously(
            QUrl::fromLocalFile(movie), RecordingAudioCompatibilityExporter::FileType::mpeg4, false, true);
        ours.push_back(double(timer.nsecsElapsed()) / 1e9);
        // A pass that reports it changed nothing is a failure here: its time would say nothing
        // about remuxing and mixing.
        if (!result || !result->didNormalize) {
            std::fprintf(stderr, "the pass failed: %s\n",
                         result ? "nothing mixed" : qPrintable(result.error().localizedDescription()));
            return 1;
        }
        std::fprintf(stderr, "round %d: ours %.3f s, ffmpeg %.3f s\n", round + 1, ours.back(), peer.back());
    }
    const double a = median(ours), b = median(peer);
    std::printf("{\"seconds\": %d, \"rounds\": %d, \"oursSeconds\": %.3f, \"ffmpegSeconds\": %.3f, "
                "\"ratio\": %.3f}\n",
                seconds, rounds, a, b, a / b);
    // Exit code 0 means our median is no longer than ffmpeg's, 2 that it is longer, 1 that a step
    // failed.
    return a <= b ? 0 : 2;
}
