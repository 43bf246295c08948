// Movie to GIF: our converter beside the ffmpeg command line with palettegen/paletteuse (one
// palette per frame, the same size and frame rate), over the movies in ZR_GIF_MOVIES that
// scripts/bench-gif renders. Reports wall time and the SSIM of each GIF against the source.
#include "Services/Media/GIF/GIFConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <benchmark/benchmark.h>

namespace {

// With the variable unset the path falls back to the working directory, so both benchmarks check
// that the movie exists before they start.
QString moviePath(const char* name) {
    return QDir(qEnvironmentVariable("ZR_GIF_MOVIES")).filePath(QLatin1String(name));
}

// SSIM ("All") of the GIF's frames against the source resampled to the GIF's size and rate.
double ssim(const QString& gif, const QString& movie, QSize size, int fps) {
    QProcess ffmpeg;
    // The ssim filter needs frames of equal size, so the movie (input 1) is scaled to the GIF,
    // which is input 0. The comparison comes out on standard error; the null muxer writes no
    // video.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-nostats", "-i", gif, "-i", movie, "-lavfi",
                  QStringLiteral("[1:v]fps=%1,scale=%2:%3[ref];[0:v]format=yuv420p[g];[g][ref]ssim")
                      .arg(fps)
                      .arg(size.width())
                      .arg(size.height()),
                  "-f", "null", "-"});
    ffmpeg.waitForFinished(-1);
    const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
    // A summary ending in "All:0.987654 (19.08)" yields 0.987654, as the match stops at the space.
    const auto match = QRegularExpression(QStringLiteral("All:([0-9.]+)")).match(log);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

void BM_GIFConverter(benchmark::State& state, const char* name) {
    const QString movie = moviePath(name);
    if (!QFileInfo::exists(movie)) {
        state.SkipWithError("no movie: set ZR_GIF_MOVIES (scripts/bench-gif does)");
        return;
    }
    QString gif;
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Blocks in a nested event loop until the coroutine ends, which is why main creates the
        // application object first.
        auto result = QCoro::waitFor(GIFConverter::convert(movie));
        seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!result) {
            state.SkipWithError(result.error().localizedDescription().toStdString().c_str());
            return;
        }
        gif = *result;
    }
    const QSize size = QImageReader(gif).size();
    state.counters["seconds"] = seconds;
    // The 15 must equal the fps in the filter of BM_FfmpegPalette, or the two scores would be
    // taken against different reference frames.
    state.counters["ssim"] = ssim(gif, movie, size, 15);
    state.counters["MB"] = double(QFileInfo(gif).size()) / 1048576.0;
    // The GIF has to outlive the timed loop, because its dimensions, SSIM and file size are read
    // afterwards, outside the timing.
    QFile::remove(gif);
}

void BM_FfmpegPalette(benchmark::State& state, const char* name) {
    const QString movie = moviePath(name);
    if (!QFileInfo::exists(movie)) {
        state.SkipWithError("no movie: set ZR_GIF_MOVIES (scripts/bench-gif does)");
        return;
    }
    // The size our converter picks, so both compare at the same size and rate.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "stream=width,height", "-of", "csv=p=0", movie});
    probe.waitForFinished(-1);
    // ffprobe prints one line such as "1920,1080", which becomes the two numbers of the QSize.
    const QStringList wh = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(',');
    const QSize size = GIFConverter::outputSize(QSize(wh.value(0).toInt(), wh.value(1).toInt()), 960);
    const QString gif =
        QDir(qEnvironmentVariable("ZR_GIF_MOVIES")).filePath(QStringLiteral("ffmpeg-%1.gif").arg(name));
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess ffmpeg;
        // The split feeds the same frames to both filters: stats_mode=single makes a palette for
        // each frame, and new=1 makes paletteuse take up each new one. -y lets a run replace a GIF
        // left by an earlier one. Starting the process counts towards the time.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-i", movie, "-vf",
                      QStringLiteral("fps=15,scale=%1:%2,split[a][b];[a]palettegen=stats_mode=single[p];"
                                     "[b][p]paletteuse=new=1")
                          .arg(size.width())
                          .arg(size.height()),
                      gif});
        ffmpeg.waitForFinished(-1);
        seconds = double(timer.nsecsElapsed()) / 1e9;
        if (ffmpeg.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    state.counters["seconds"] = seconds;
    state.counters["ssim"] = ssim(gif, movie, size, 15);
    state.counters["MB"] = double(QFileInfo(gif).size()) / 1048576.0;
    QFile::remove(gif);
}

// One iteration means one conversion, so the seconds counter is a single measurement and not a
// mean.
BENCHMARK_CAPTURE(BM_GIFConverter, screen1080p, "screen-1080p.mp4")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegPalette, screen1080p, "screen-1080p.mp4")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GIFConverter, screen720p, "screen-720p.mp4")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegPalette, screen720p, "screen-720p.mp4")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own flags out of argv before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
