// The editor's plain export beside the ffmpeg command line doing the same, in one run: a 1080p30
// screen-like movie (a key frame every 2 s, two tones on two audio tracks) trimmed to 5 s … end − 5 s,
// scaled to 50 % and both tracks mixed into one, with the same encoder choices (x264 veryfast
// CRF 20, AAC 192k, default threads). Checks: frame counts (ffprobe -count_frames), our first
// frame against the source frame at the trim start (PSNR), the peak of our mixed track, and no
// partial file beside the output.
// The cases AutoZoom and Speed measure the zoom pipeline, ZoomEstimate the size estimate of a
// recording with zooms (ZoomExportBenchmark.cpp), GIF a GIF's resize and its size estimate
// (GIFResizeBenchmark.cpp).
// Usage: bench_video_export [--case Standard|AutoZoom|Speed|ZoomEstimate|GIF] [--seconds N] [--movies DIR]
// [--json FILE].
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

// ffmpeg logs the astats summary to stderr at info level, so the level is set to info and r.err is
// parsed. The filter prints one peak per channel and one overall; the highest wins. Digital
// silence prints as "-inf", which the pattern doesn't match, so it leaves the starting value of
// −1000.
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
    // Each tone alone peaks at 0.7 of full scale, about −3.1 dBFS. Added together at full level
    // they reach about 1.33, above the 1.0 where samples clip, so the peak check in main really
    // exercises the mix.
    return makeScreenMovie(path, seconds,
                           {QStringLiteral("aevalsrc=0.7*sin(2*PI*440*t):s=48000"),
                            QStringLiteral("aevalsrc=0.7*sin(2*PI*660*t):s=48000")});
}

// The names looked for begin with a dot, and entryList leaves such files out on Unix unless
// QDir::Hidden is given; without that flag the list would come back empty whatever lay in the
// folder.
QStringList partialFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".*partial*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// Exit status: 0 when the checks hold, 1 when a step or a check fails, 2 for an unknown case name.
// The other cases return their own runner's status before any of the standard work starts.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString folder = QDir::current().filePath(QStringLiteral("build/bench/video-export"));
    QString jsonPath, benchCase = QStringLiteral("Standard");
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        // A flag takes the next argument as its value and steps over it. A flag standing last
        // without a value, or an unknown one, is passed over silently. Text that isn't a number
        // reads as 0 in --seconds and so becomes the floor of 12.
        if (a == "--movies" && i + 1 < argc)
            folder = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--json" && i + 1 < argc)
            jsonPath = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::max(12, std::atoi(argv[++i]));
        else if (a == "--case" && i + 1 < argc)
            benchCase = QString::fromLocal8Bit(argv[++i]);
    }
    if (benchCase == QStringLiteral("AutoZoom") || benchCase == QStringLiteral("Speed") ||
        benchCase == QStringLiteral("ZoomEstimate")) {
        QDir().mkpath(folder);
        BenchUser::printHeader(BenchUser::User::returning);
        return runZoomExportCase(benchCase, folder, seconds, jsonPath);
    }
    if (benchCase == QStringLiteral("GIF")) {
        QDir().mkpath(folder);
        BenchUser::printHeader(BenchUser::User::returning);
        return runGIFResizeCase(folder, jsonPath);
    }
    // Tested after the other cases have returned, so whatever is left here and isn't Standard is a
    // mistyped name. A new case needs its branch above this line and its name in the message.
    if (benchCase != QStringLiteral("Standard")) {
        std::fprintf(stderr, "unknown case %s (Standard, AutoZoom, Speed, ZoomEstimate, GIF)\n",
                     qPrintable(benchCase));
        return 2;
    }
    QDir().mkpath(folder);
    BenchUser::printHeader(BenchUser::User::returning);
    // The length is part of the name, so runs with different --seconds don't share one source
    // file.
    const QString source = QDir(folder).filePath(QStringLiteral("screen-%1s.mp4").arg(seconds));
    if (!makeMovie(source, seconds))
        return 1;
    // The floor of 12 s keeps this range from being empty: 12 gives 5…7 s, and the default of 60
    // gives 5…55 s, or about 1500 frames at 30 fps.
    const double start = 5, end = seconds - 5;
    // The peer's command line takes its encoder, CRF and audio bit rate from this same preset, so
    // a change to the preset moves both sides together. It must stay the quality that the job is
    // given below.
    const ExportEncoderPreset preset = exportPreset(ExportQuality::high);

    const QString outFolder = QDir(folder).filePath(QStringLiteral("out"));
    // Emptied on every run, so that files left by an earlier one are neither counted as partial
    // files nor read as this run's result. The source lies one level up and is kept.
    QDir(outFolder).removeRecursively();
    QDir().mkpath(outFolder);
    const QString ours = QDir(outFolder).filePath(QStringLiteral("ours.mp4"));
    const QString peer = QDir(outFolder).filePath(QStringLiteral("peer.mp4"));

    VideoEditorExporter::Job job;
    job.sourceURL = job.assetURL = job.originalURL = QUrl::fromLocalFile(source);
    job.trimStart = MediaTime::fromSeconds(start);
    job.trimEnd = MediaTime::fromSeconds(end);
    // Must match the movie's real size. At 50 % it gives 960 × 540, which is written out by hand
    // in the peer's filter, in the reference frame's filter and, as fractions, in the custom sizes
    // below.
    job.naturalSize = QSizeF(1920, 1080);
    job.exportSettings.quality = ExportQuality::high;
    job.exportSettings.dimensionPreset = ExportDimensionPreset::percent50;
    QElapsedTimer timer;
    timer.start();
    const auto exported = VideoEditorExporter::exportSynchronously(job, ours, {}, {});
    // Read before the result is looked at, so that error handling stays out of the figure.
    const double ourSeconds = timer.nsecsElapsed() / 1e9;
    if (!exported) {
        std::fprintf(stderr, "our export failed: %s\n", qPrintable(exported.error().detail));
        return 1;
    }

    timer.restart();
    // Here -ss and -to follow -i and are therefore output options: ffmpeg decodes from the
    // beginning and drops the first 5 s, which counts in its time. With normalize=0 amix adds the
    // tracks at full level instead of halving them, and alimiter then holds the peak down.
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

    // The options in `before` go ahead of -i, where -ss seeks in the input; those in `filter` come
    // after it. When ffmpeg writes no picture, the QImage returned is null.
    const auto firstFrame = [&](const QString& movie, const QString& name, const QStringList& before,
                                const QStringList& filter) {
        const QString png = QDir(outFolder).filePath(name);
        runFfmpeg(before + QStringList{"-i", movie, "-frames:v", "1"} + filter + QStringList{png});
        return QImage(png);
    };
    const QImage first = firstFrame(ours, QStringLiteral("ours-first.png"), {}, {});
    const QImage peerFirst = firstFrame(peer, QStringLiteral("peer-first.png"), {}, {});
    // The two exports already begin at the trim start and are already scaled. Only the source has
    // to be sought to 5 s and brought down to 960 × 540 before the pictures can be compared.
    const QImage reference =
        firstFrame(source, QStringLiteral("source-first.png"), {"-ss", QString::number(start)},
                   {"-vf", "scale=960:540:flags=bicubic"});
    // Against the source frame scaled the same way: what is left is the encoder's loss, which the
    // peer has too; against the peer's first frame: whether it is the same frame, encoded alike.
    const double psnr = imagePsnr(first, reference);
    const double peerPsnr = imagePsnr(peerFirst, reference);
    const double psnrVsPeer = imagePsnr(first, peerFirst);
    const double peak = peakDbfs(ours);
    // A failed peer counts as 0 frames, which makes the comparison at the end fail as long as ours
    // has frames.
    const int ourFrames = frameCount(ours), peerFrames = peerDone ? frameCount(peer) : 0;
    // Listed before the loop below exports again, so it tells only what the first, timed export
    // left behind.
    const QStringList partials = partialFiles(outFolder);
    // The export panel's size estimate beside the file the export makes, at four sizes (50 %: the
    // export measured above), with the time the sample takes.
    struct SizeFigure {
        const char* name;
        ExportDimensionPreset preset;
        QSize custom = {};
        qint64 estimate = 0, written = 0;
        double sampleSeconds = 0, error = 0;
    };
    // The order matters: the report picks rows 0, 1 and 3 by index, and row 0 is the file the
    // printed shares are measured against. The custom sides are 1920 × 1080 times 0.75 and times
    // 0.25.
    SizeFigure sizes[] = {{"100 %", ExportDimensionPreset::original},
                          {"75 %", ExportDimensionPreset::custom, {1440, 810}},
                          {"50 %", ExportDimensionPreset::percent50},
                          {"25 %", ExportDimensionPreset::custom, {480, 270}}};
    double estimateError = 0;
    for (SizeFigure& f : sizes) {
        VideoEditorExporter::Job sized = job;
        sized.exportSettings.dimensionPreset = f.preset;
        sized.exportSettings.customWidth = f.custom.width();
        sized.exportSettings.customHeight = f.custom.height();
        QString file = ours;
        // The 50 % row has the job's own preset, so it reuses the file already exported. The other
        // rows each write sized.mp4, which is deleted at the end of their pass.
        if (f.preset != job.exportSettings.dimensionPreset) {
            file = QDir(outFolder).filePath(QStringLiteral("sized.mp4"));
            if (!VideoEditorExporter::exportSynchronously(sized, file, {}, {})) {
                std::fprintf(stderr, "our export at %s failed\n", f.name);
                return 1;
            }
        }
        // Only the copy that is sampled is muted, so the sample deals with the picture alone.
        // inputs.settings keeps the job's own audio mode, and the two tracks are told to the
        // estimate separately.
        VideoEditorExporter::Job sampling = sized;
        sampling.exportSettings.audioMode = AudioExportMode::mute;
        VideoEditorSizeEstimate::Inputs inputs;
        inputs.sourceFileSize = QFileInfo(source).size();
        inputs.duration = MediaTime::fromSeconds(seconds);
        inputs.trimmedDuration = MediaTime::fromSeconds(end - start);
        inputs.naturalSize = job.naturalSize;
        inputs.settings = sized.exportSettings;
        inputs.audioTracks = 2;
        // Covers samplePicture alone; the export above and the arithmetic of estimate() are
        // outside it.
        timer.restart();
        inputs.picture = VideoEditorSizeEstimate::samplePicture(sampling);
        f.sampleSeconds = timer.nsecsElapsed() / 1e9;
        f.estimate = VideoEditorSizeEstimate::estimate(inputs);
        f.written = QFileInfo(file).size();
        // Signed, so the direction shows: an estimate of 11 MB for a file of 10 MB gives +10 %,
        // one of 9 MB gives −10 %.
        f.error = f.written > 0 ? 100.0 * double(f.estimate - f.written) / double(f.written) : 0;
        if (f.preset == job.exportSettings.dimensionPreset)
            estimateError = f.error;
        // The file at 50 % has to stay, since its audio streams are still counted below and the
        // report names its path.
        if (file != ours)
            QFile::remove(file);
    }

    std::printf("case %s, %d s source, kept %.0f…%.0f s\n", qPrintable(benchCase), seconds, start, end);
    std::printf("ours  %.2f s  %d frames  %d audio stream(s)\n", ourSeconds, ourFrames, audioStreams(ours));
    std::printf("peer  %.2f s  %d frames  (ffmpeg)\n", peerSeconds, peerFrames);
    // Below 1 ours was faster: 4 s against 5 s gives 0.80. The floor keeps the divisor above zero.
    std::printf("ratio %.2f× the peer's time\n", ourSeconds / std::max(peerSeconds, 1e-9));
    std::printf(
        "first frame PSNR %.1f dB (the peer's %.1f dB; ours against the peer's %.1f dB), peak %.2f dBFS, "
        "partial files %lld\n",
        psnr, peerPsnr, psnrVsPeer, peak, qlonglong(partials.size()));
    for (const SizeFigure& f : sizes)
        std::printf("size at %-5s estimate %lld bytes, file %lld bytes (%+.1f %%), %.0f %% of the file at "
                    "100 %%, sampled in %.2f s\n",
                    f.name, qlonglong(f.estimate), qlonglong(f.written), f.error,
                    100.0 * double(f.written) / double(std::max<qint64>(sizes[0].written, 1)),
                    f.sampleSeconds);
    const QJsonObject report{
        {QStringLiteral("ours"), QJsonObject{{QStringLiteral("seconds"), ourSeconds},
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
                     {QStringLiteral("size_estimate_error_percent"), estimateError},
                     {QStringLiteral("size_estimate_error_percent_100"), sizes[0].error},
                     {QStringLiteral("size_estimate_error_percent_75"), sizes[1].error},
                     {QStringLiteral("size_estimate_error_percent_25"), sizes[3].error}}}};
    // Written before the verdict, so a run whose checks fail still leaves its figures.
    if (!jsonPath.isEmpty()) {
        QFile out(jsonPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(report).toJson()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(jsonPath));
            return 1;
        }
    }
    // Either 40 dB outright or no more than 0.5 dB behind the peer. With the peer at 38.1 dB, 37.8
    // passes and 37.5 doesn't, so a source that is hard to encode isn't held against us alone.
    const bool sameFirstFrame = psnr >= 40 || psnr >= peerPsnr - 0.5;
    // && binds tighter than ?:, so the whole chain chooses between 0 and 1. The time ratio, the
    // number of audio streams and the size estimates' errors are reported but don't change the
    // status.
    return ourFrames == peerFrames && sameFirstFrame && peak <= -0.1 && partials.isEmpty() ? 0 : 1;
}
