// The zoom compositor beside the ffmpeg command line, in one run: 300 frames of a 1080p30 screen-like
// recording with an automatic zoom (level 2, the camera following a cursor that crosses the
// screen) on a gradient with padding 24, so 1968 × 1128 frames. Ours is the compositor alone on
// frames decoded into memory beforehand; the peer is ffmpeg's crop + scale + pad chain on the same
// raw frames (rawvideo yuv420p in and out, no encoding). The same run times the preview's paint of
// a 1080p frame into a 1000 × 562 widget offscreen (no peer paints this: p95 at most 8 ms).
// Ours composes on several threads at once, as the export's workers call it (--callers N; a quarter of
// the cores, two to four, by default), and once from one thread for comparison.
// Usage: bench_zoom_compositor [--frames N] [--callers N] [--rounds N] [--movies DIR] [--json FILE]; exits 1
// when ours is slower than the peer or the paint is over its budget.

#include "Features/VideoEditor/Components/Transport/ZoomableVideoPlayerSection.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Services/VideoEditorAutoFocusEngine.h"
#include "Features/VideoEditor/Services/ZoomCompositor.h"
#include "support/FakeVideoEditorPlayer.h"

#include "BenchUser.h"
#include "ScreenMovie.h"
#include "ToolRun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int frameWidth = 1920, frameHeight = 1080, framesPerSecond = 30;
constexpr size_t frameBytes = size_t(frameWidth) * frameHeight * 3 / 2;
constexpr double padding = 24, zoomLevel = 2;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double p95(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(std::ceil(values.size() * 0.95)) - 1)];
}

MoviePlanarFrame frameAt(const std::vector<uint8_t>& raw, int index) {
    const uint8_t* luma = raw.data() + size_t(index) * frameBytes;
    const size_t lumaBytes = size_t(frameWidth) * frameHeight;
    return {QSize(frameWidth, frameHeight),
            {luma, luma + lumaBytes, luma + lumaBytes + lumaBytes / 4},
            {frameWidth, frameWidth / 2, frameWidth / 2}};
}

// The pointer-sized box of the screen movie, sampled 60 times a second.
RecordingMetadata cursorOfTheMovie(double seconds) {
    RecordingMetadata m;
    m.captureSize = {double(frameWidth), double(frameHeight)};
    m.samplesPerSecond = 60;
    for (int i = 0; i <= int(seconds * 60); ++i) {
        const double t = i / 60.0;
        const double x = std::fmod(t * 190, frameWidth - 40) + 12;
        m.mouseSamples.push_back({t, x / frameWidth, (frameHeight * 0.7 + 16) / frameHeight, true});
    }
    return m;
}

class PicturePlayer : public FakeVideoEditorPlayer {
public:
    QImage picture;
    QImage frame() const override { return picture; }
};

const BackgroundStyle gradient{BackgroundStyle::Gradient{GradientPreset{}}};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString folder = QDir::current().filePath(QStringLiteral("build/bench/video-compositor"));
    QString jsonPath;
    // As many callers as the export's workers: a quarter of the cores, two to four.
    int frames = 300, rounds = 200, callers = std::clamp(int(std::thread::hardware_concurrency() / 4), 2, 4);
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--movies" && i + 1 < argc)
            folder = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--json" && i + 1 < argc)
            jsonPath = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--frames" && i + 1 < argc)
            frames = std::max(30, std::atoi(argv[++i]));
        else if (a == "--callers" && i + 1 < argc)
            callers = std::max(1, std::atoi(argv[++i]));
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(20, std::atoi(argv[++i]));
    }
    QDir().mkpath(folder);
    BenchUser::printHeader(BenchUser::User::returning);
    const int seconds = (frames + framesPerSecond - 1) / framesPerSecond;
    const QString movie = QDir(folder).filePath(QStringLiteral("screen-%1s.mp4").arg(seconds));
    if (!makeScreenMovie(movie, seconds, {}))
        return 1;
    // Raw frames, read by both: removed at the end, as they take 3 MB a frame.
    QTemporaryDir rawFolder(QDir(folder).filePath(QStringLiteral("raw-XXXXXX")));
    const QString rawPath = rawFolder.filePath(QStringLiteral("frames.yuv"));
    if (!runFfmpeg({"-i", movie, "-frames:v", QString::number(frames), "-f", "rawvideo", "-pix_fmt",
                    "yuv420p", rawPath}))
        return 1;
    std::vector<uint8_t> raw(frameBytes * size_t(frames));
    {
        QFile in(rawPath);
        if (!in.open(QIODevice::ReadOnly) ||
            in.read(reinterpret_cast<char*>(raw.data()), qint64(raw.size())) != qint64(raw.size())) {
            std::fprintf(stderr, "cannot read %d frames from %s\n", frames, qPrintable(rawPath));
            return 1;
        }
    }

    const double duration = double(frames) / framesPerSecond;
    const ZoomSegment zoom({.id = QUuid::createUuid(),
                            .startTime = 0,
                            .duration = duration,
                            .zoomLevel = zoomLevel,
                            .zoomCenter = {0.5, 0.5},
                            .zoomType = ZoomType::auto_,
                            .followSpeed = 0.2,
                            .focusMargin = 0.2,
                            .isEnabled = true});
    const RecordingMetadata cursor = cursorOfTheMovie(duration);
    VideoEditorAutoFocusEngine::CameraPaths paths;
    paths.insert(zoom.id, VideoEditorAutoFocusEngine::buildPath(cursor, zoom, duration));

    // Ours: everything from the compositor's creation to the last frame; frames are composed by
    // `callers` threads at once, as the export's workers do. The module's loading, which only the
    // first compositor of a process pays, is timed on its own first, so that neither of the two
    // cases carries it; the figure set beside the peer's process adds it back.
    const auto loadStart = Clock::now();
    if (!ZoomCompositor({zoom}, paths, QSizeF(frameWidth, frameHeight), 1.0 / framesPerSecond, 0.4, gradient,
                        padding, 0)
             .prepare(QSize(frameWidth, frameHeight))) {
        std::fprintf(stderr, "the compositor refused the export\n");
        return 1;
    }
    const double loadSeconds = secondsSince(loadStart);
    const auto composeAll = [&](int callerCount, int& rendered, QSize& outputSize) {
        const auto start = Clock::now();
        ZoomCompositor compositor({zoom}, paths, QSizeF(frameWidth, frameHeight), 1.0 / framesPerSecond, 0.4,
                                  gradient, padding, 0);
        if (!compositor.prepare(QSize(frameWidth, frameHeight)))
            return -1.0;
        std::atomic<int> next{0}, done{0};
        std::mutex sizeLock;
        const auto work = [&] {
            for (int i = next++; i < frames; i = next++) {
                const auto out = compositor.compose(frameAt(raw, i), double(i) / framesPerSecond);
                if (!out)
                    continue;
                ++done;
                const std::lock_guard lock(sizeLock);
                outputSize = out->size;
            }
        };
        std::vector<std::thread> threads;
        for (int t = 1; t < callerCount; ++t)
            threads.emplace_back(work);
        work();
        for (auto& t : threads)
            t.join();
        rendered = done;
        return secondsSince(start);
    };
    int rendered = 0, renderedAlone = 0;
    QSize outputSize, outputSizeAlone;
    const double threadsSeconds = composeAll(callers, rendered, outputSize);
    const double aloneSeconds = composeAll(1, renderedAlone, outputSizeAlone);
    const double ourSeconds = loadSeconds + threadsSeconds;
    if (threadsSeconds < 0 || aloneSeconds < 0) {
        std::fprintf(stderr, "the compositor refused the export\n");
        return 1;
    }

    // The peer: the same crop size, its origin following the box, scaled back and padded.
    const QString crop = QStringLiteral("crop=%1:%2:x='clip(mod(t*190\\,%3)+12-ow/2\\,0\\,iw-ow)':"
                                        "y='clip(ih*0.7+16-oh/2\\,0\\,ih-oh)'")
                             .arg(frameWidth / zoomLevel)
                             .arg(frameHeight / zoomLevel)
                             .arg(frameWidth - 40);
    const QString chain = QStringLiteral("%1,scale=%2:%3,pad=%4:%5:%6:%6:color=0x6a5acd")
                              .arg(crop)
                              .arg(frameWidth)
                              .arg(frameHeight)
                              .arg(frameWidth + 2 * padding)
                              .arg(frameHeight + 2 * padding)
                              .arg(padding);
    const auto start = Clock::now();
    const bool peerDone = runFfmpeg({"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                                     QStringLiteral("%1x%2").arg(frameWidth).arg(frameHeight), "-r",
                                     QString::number(framesPerSecond), "-i", rawPath, "-vf", chain, "-f",
                                     "rawvideo", "-pix_fmt", "yuv420p", "/dev/null"});
    const double peerSeconds = secondsSince(start);

    // The preview: the middle frame, held at the zoom, painted as a person editing sees it.
    QTemporaryDir documentFolder;
    const QString documentPath = documentFolder.filePath(QStringLiteral("recording.mov"));
    {
        QFile f(documentPath);
        f.open(QIODevice::WriteOnly);
        f.write("movie");
    }
    PicturePlayer* player = nullptr;
    VideoEditorState::Dependencies deps;
    deps.url = QUrl::fromLocalFile(documentPath);
    deps.loadRecordingMetadata = [](const QUrl&) { return std::optional<RecordingMetadata>(); };
    deps.makePlayer = [&](const QUrl&) {
        auto p = std::make_unique<PicturePlayer>();
        player = p.get();
        return p;
    };
    VideoEditorState doc(std::move(deps));
    doc.setMediaFacts(MediaTime::fromSeconds(duration), QSizeF(frameWidth, frameHeight), {});
    ZoomPlanarFrame middle(QSize(frameWidth, frameHeight));
    {
        const MoviePlanarFrame f = frameAt(raw, frames / 2);
        for (int p = 0; p < 3; ++p)
            std::copy_n(f.planes[p], middle.planes[p].size(), middle.planes[p].begin());
    }
    player->picture = middle.toImage();
    doc.setBackgroundStyle(gradient);
    doc.setBackgroundPadding(padding);
    doc.setBackgroundCornerRadius(12);
    doc.setBackgroundShadowIntensity(0.5);
    const QUuid id = doc.addZoom(1);
    doc.updateZoom(id, {.duration = duration - 2, .zoomLevel = zoomLevel, .zoomCenter = QPointF(0.3, 0.7)});
    doc.playbackState().setCurrentTime(MediaTime::fromSeconds(duration / 2));
    ZoomableVideoPlayerSection view(doc);
    view.resize(1000, 562);
    // Into one surface, as a window's backing store is painted again and again.
    QImage surface(view.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> paints;
    for (int r = 0; r < rounds + 5; ++r) {
        const auto before = Clock::now();
        view.render(&surface);
        if (r >= 5) // the caches of the first paints aside
            paints.push_back(secondsSince(before) * 1000);
    }
    const double paintP95 = p95(paints);

    std::printf("%d frames of %dx%d, automatic zoom %.0fx, gradient, padding %.0f → %dx%d\n", frames,
                frameWidth, frameHeight, zoomLevel, padding, outputSize.width(), outputSize.height());
    std::printf(
        "ours  %.3f s  module loading %.3f s, then %d frames composed on %d threads in %.3f s (%.2f ms a "
        "frame); from one thread %.3f s\n",
        ourSeconds, loadSeconds, rendered, callers, threadsSeconds, threadsSeconds * 1000 / frames,
        aloneSeconds);
    std::printf("peer  %.3f s  (ffmpeg crop + scale + pad)%s\n", peerSeconds, peerDone ? "" : " FAILED");
    std::printf("ratio %.2f× the peer's time\n", ourSeconds / std::max(peerSeconds, 1e-9));
    std::printf("preview paint of a 1080p frame into 1000x562: p95 %.2f ms (budget 8) over %d paints\n",
                paintP95, rounds);
    const QJsonObject report{
        {QStringLiteral("ours"), QJsonObject{{QStringLiteral("seconds"), ourSeconds},
                                             {QStringLiteral("frames"), rendered},
                                             {QStringLiteral("callers"), callers},
                                             {QStringLiteral("module_loading_seconds"), loadSeconds},
                                             {QStringLiteral("threads_seconds"), threadsSeconds},
                                             {QStringLiteral("one_caller_seconds"), aloneSeconds},
                                             {QStringLiteral("preview_paint_p95_ms"), paintP95}}},
        {QStringLiteral("peer"), QJsonObject{{QStringLiteral("seconds"), peerSeconds}}}};
    if (!jsonPath.isEmpty()) {
        QFile out(jsonPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(report).toJson()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(jsonPath));
            return 1;
        }
    }
    const bool complete = peerDone && rendered == frames && renderedAlone == frames &&
                          outputSize == QSize(frameWidth + 2 * padding, frameHeight + 2 * padding);
    return complete && ourSeconds <= peerSeconds && paintP95 <= 8 ? 0 : 1;
}
