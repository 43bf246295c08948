// The editor's plain export beside the ffmpeg command line doing the same, in one run: a 1080p30
// screen-like movie (a key frame every 2 s, two tones on two audio tracks) trimmed to 5 s … end − 5 s,
// scaled to 50 % and both tracks mixed into one, with the same encoder choices (x264 veryfast
// CRF 20, AAC 192k, default threads). Checks: frame counts (ffprobe -count_frames), our first
// frame against the source frame at the trim start (PSNR), the peak of our mixed track, and no
// partial file beside the output.
// The cases AutoZoom and Speed measure the zoom pipeline (ZoomExportBenchmark.cpp), GIF a GIF's
// resize and its size estimate (GIFResizeBenchmark.cpp).
// Usage: bench_video_export [--case Standard|AutoZoom|Speed|GIF] [--seconds N] [--movies DIR] [--json FILE].
#include "Features/VideoEditor/Document/VideoEditorSizeEstimate.h"
#include "Features/VideoEditor/Models/ExportQuality.h"
#include "Features/VideoEditor/Services/VideoEditorExporter.h"

#include "BenchUser.h"
#include "ExportChecks.h"
#include "ScreenMovie.h"
#include "ToolRun.h"
#include "support/ImagePsnr.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>

namespace {

double peakDbfs(const QString& movie) {
    const ToolRun r =
        runTool(QStringLiteral("ffmpeg"), {"-v", "info", "-i", movie, "-af", "astats", "-f", "null", "-"});
    double peak = -1000;
    static const QRegularExpression line(QStringLiteral(R"(Peak level dB: (-?[0-9.]+))"));
    for (auto it = line.globalMatch(r.err); it.hasNext();)
        peak = std::max(peak, it.next().captured(1).toDouble());
    return peak;
}

// Two loud tones, so that their mix would clip without the limiter.
bool makeMovie(const QString& path, int seconds) {
    return makeScreenMovie(path, seconds,
                           {QStringLiteral("aevalsrc=0.7*sin(2*PI*440*t):s=48000"),
                            QStringLiteral("aevalsrc=0.7*sin(2*PI*660*t):s=48000")});
}

QStringList partialFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".*partial*")}, QDir::Files | QDir::Hidden);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString folder = QDir::current().filePath(QStringLiteral("build/bench/video-export"));
    QString jsonPath, benchCase = QStringLiteral("Standard");
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--movies" && i + 1 < argc)
            folder = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--json" && i + 1 < argc)
            jsonPath = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::max(12, std::atoi(argv[++i]));
        else if (a == "--case" && i + 1 < argc)
            benchCase = QString::fromLocal8Bit(argv[++i]);
    }
    if (benchCase == QStringLiteral("AutoZoom") || benchCase == QStringLiteral("Speed")) {
        QDir().mkpath(folder);
        BenchUser::printHeader(BenchUser::User::returning);
        return runZoomExportCase(benchCase, folder, seconds, jsonPath);
    }
    if (benchCase == QStringLiteral("GIF")) {
        QDir().mkpath(folder);
        BenchUser::printHeader(BenchUser::User::returning);
        return runGIFResizeCase(folder, jsonPath);
    }
    if (benchCase != QStringLiteral("Standard")) {
        std::fprintf(stderr, "unknown case %s (Standard, AutoZoom, Speed, GIF)\n", qPrintable(benchCase));
        return 2;
    }
    QDir().mkpath(folder);
    BenchUser::printHeader(BenchUser::User::returning);
    const QString source = QDir(folder).filePath(QStringLiteral("screen-%1s.mp4").arg(seconds));
    if (!makeMovie(source, seconds))
        return 1;
    const double start = 5, end = seconds - 5;
    const ExportEncoderPreset preset = exportPreset(ExportQuality::high);

    const QString outFolder = QDir(folder).filePath(QStringLiteral("out"));
    QDir(outFolder).removeRecursively();
    QDir().mkpath(outFolder);
    const QString ours = QDir(outFolder).filePath(QStringLiteral("ours.mp4"));
    const QString peer = QDir(outFolder).filePath(QStringLiteral("peer.mp4"));

    VideoEditorExporter::Job job;
    job.sourceURL = job.assetURL = job.originalURL = QUrl::fromLocalFile(source);
    job.trimStart = MediaTime::fromSeconds(start);
    job.trimEnd = MediaTime::fromSeconds(end);
    job.naturalSize = QSizeF(1920, 1080);
    job.exportSettings.quality = ExportQuality::high;
    job.exportSettings.dimensionPreset = ExportDimensionPreset::percent50;
    QElapsedTimer timer;
    timer.start();
    const auto exported = VideoEditorExporter::exportSynchronously(job, ours, {}, {});
    const double ourSeconds = timer.nsecsElapsed() / 1e9;
    if (!exported) {
        std::fprintf(stderr, "our export failed: %s\n", qPrintable(exported.error().detail));
        return 1;
    }

    timer.restart();
    const bool peerDone =
        runFfmpeg({"-i",
                   source,
                   "-ss",
                   QString::number(start),
                   "-to",
                   QString::number(end),
                   "-filter_complex",
                   "[0:v]scale=960:540[v];[0:a:0][0:a:1]amix=inputs=2:normalize=0,alimiter[a]",
                   "-map",
                   "[v]",
                   "-map",
                   "[a]",
                   "-c:v",
                   preset.videoEncoder,
                   "-preset",
                   preset.encoderPreset,
                   "-crf",
                   QString::number(preset.constantRateFactor),
                   "-c:a",
                   preset.audioEncoder,
                   "-b:a",
                   QString::number(preset.audioBitRate),
                   peer});
    const double peerSeconds = timer.nsecsElapsed() / 1e9;

    const auto firstFrame = [&](const QString& movie, const QString& name, const QStringList& before,
                                const QStringList& filter) {
        const QString png = QDir(outFolder).filePath(name);
        runFfmpeg(before + QStringList{"-i", movie, "-frames:v", "1"} + filter + QStringList{png});
        return QImage(png);
    };
    const QImage first = firstFrame(ours, QStringLiteral("ours-first.png"), {}, {});
    const QImage peerFirst = firstFrame(peer, QStringLiteral("peer-first.png"), {}, {});
    const QImage reference =
        firstFrame(source, QStringLiteral("source-first.png"), {"-ss", QString::number(start)},
                   {"-vf", "scale=960:540:flags=bicubic"});
    // Against the source frame scaled the same way: what is left is the encoder's loss, which the
    // peer has too; against the peer's first frame: whether it is the same frame, encoded alike.
    const double psnr = imagePsnr(first, reference);
    const double peerPsnr = imagePsnr(peerFirst, reference);
    const double psnrVsPeer = imagePsnr(first, peerFirst);
    const double peak = peakDbfs(ours);
    const int ourFrames = frameCount(ours), peerFrames = peerDone ? frameCount(peer) : 0;
    const QStringList partials = partialFiles(outFolder);
    // The export panel's size estimate for this export, beside the file it made.
    VideoEditorSizeEstimate::Inputs estimateInputs;
    estimateInputs.sourceFileSize = QFileInfo(source).size();
    estimateInputs.duration = MediaTime::fromSeconds(seconds);
    estimateInputs.trimmedDuration = MediaTime::fromSeconds(end - start);
    estimateInputs.naturalSize = job.naturalSize;
    estimateInputs.settings = job.exportSettings;
    estimateInputs.audioTracks = 2;
    const qint64 estimate = VideoEditorSizeEstimate::estimate(estimateInputs);
    const qint64 written = QFileInfo(ours).size();
    const double estimateError = written > 0 ? 100.0 * double(estimate - written) / double(written) : 0;

    std::printf("case %s, %d s source, kept %.0f…%.0f s\n", qPrintable(benchCase), seconds, start, end);
    std::printf("ours  %.2f s  %d frames  %d audio stream(s)\n", ourSeconds, ourFrames, audioStreams(ours));
    std::printf("peer  %.2f s  %d frames  (ffmpeg)\n", peerSeconds, peerFrames);
    std::printf("ratio %.2f× the peer's time\n", ourSeconds / std::max(peerSeconds, 1e-9));
    std::printf(
        "first frame PSNR %.1f dB (the peer's %.1f dB; ours against the peer's %.1f dB), peak %.2f dBFS, "
        "partial files %lld\n",
        psnr, peerPsnr, psnrVsPeer, peak, qlonglong(partials.size()));
    std::printf("size estimate %lld bytes, file %lld bytes (%+.0f %%)\n", qlonglong(estimate),
                qlonglong(written), estimateError);
    const QJsonObject report{{QStringLiteral("ours"), QJsonObject{{QStringLiteral("seconds"), ourSeconds},
                                                                  {QStringLiteral("frames"), ourFrames},
                                                                  {QStringLiteral("file"), ours}}},
                             {QStringLiteral("peer"), QJsonObject{{QStringLiteral("seconds"), peerSeconds},
                                                                  {QStringLiteral("frames"), peerFrames},
                                                                  {QStringLiteral("file"), peer}}},
                             {QStringLiteral("checks"),
                              QJsonObject{{QStringLiteral("first_frame_psnr"), psnr},
                                          {QStringLiteral("peer_first_frame_psnr"), peerPsnr},
                                          {QStringLiteral("first_frame_psnr_vs_peer"), psnrVsPeer},
                                          {QStringLiteral("peak_dbfs"), peak},
                                          {QStringLiteral("audio_streams"), audioStreams(ours)},
                                          {QStringLiteral("partial_files"), int(partials.size())},
                                          {QStringLiteral("size_estimate_error_percent"), estimateError}}}};
    if (!jsonPath.isEmpty()) {
        QFile out(jsonPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(report).toJson()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(jsonPath));
            return 1;
        }
    }
    const bool sameFirstFrame = psnr >= 40 || psnr >= peerPsnr - 0.5;
    return ourFrames == peerFrames && sameFirstFrame && peak <= -0.1 && partials.isEmpty() ? 0 : 1;
}
