// The webcam bubble on a real capture device, in one run beside its peer:
//  - start to the first camera picture painted in the bubble, beside `ffmpeg -f v4l2` to its first
//    frame from the same device (median of five alternating rounds);
//  - a 1280x720 30 fps recording's CPU time and frame count with the bubble on beside off (goal:
//    at most 1.15 times the CPU, and the same frame rate).
// Without a video capture device it says so and exits 0. Needs an X display in DISPLAY
// (scripts/bench-webcam starts one). Usage: bench_webcam [--seconds N]
#include "Features/Recording/Camera/RecordingCameraOverlayWindow.h"
#include "Features/Recording/Camera/RecordingCameraPreviewView.h"
#include "Platform/Camera/V4L2/V4L2CameraSystem.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Capture/Recording/ScreenRecordingManager.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

double cpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

RecordingCameraOverlayWindow::Environment environment() {
    return {ScreenSpace(QRect(QPoint(), QGuiApplication::primaryScreen()->geometry().size())),
            WindowSystem::hasCompositingManager()};
}

const QRectF recordedRect(0, 0, 1280, 720);

// Start to the first picture on screen, in milliseconds; negative when none came in 10 s.
double oursToFirstPicture(CameraSystem& cameras) {
    QElapsedTimer clock;
    clock.start();
    auto window = RecordingCameraOverlayWindow::create(cameras, recordedRect, std::nullopt, environment());
    if (!window) {
        std::fprintf(stderr, "bubble: %s\n", qPrintable(describe(window.error())));
        return -1;
    }
    (*window)->startPreview();
    RecordingCameraPreviewView* view = (*window)->previewView();
    while (clock.elapsed() < 10000 && !(view->isCameraAvailable() && view->framesShown() > 0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    // The view takes each picture as it paints it: one shown is one painted.
    const double ms = view->framesShown() > 0 ? clock.nsecsElapsed() / 1e6 : -1;
    (*window)->closeOverlay();
    return ms;
}

double peerToFirstFrame(const QString& node) {
    QElapsedTimer clock;
    clock.start();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-f", "v4l2", "-video_size",
                                            "1280x720", "-i", node, "-frames:v", "1", "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(15000) || ffmpeg.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

struct RecordingFigures {
    double cpu = 0;
    qint64 frames = 0;
};

RecordingFigures record(CameraSystem* cameras, int seconds, const QString& folder, const QString& name) {
    X11ScreenCaptureBackend backend;
    ScreenRecordingManager::Dependencies deps;
    deps.backend = &backend;
    deps.storesMetadata = false;
    ScreenRecordingManager recorder(deps);
    RecordingPrepareRequest r;
    r.rect = recordedRect;
    r.fps = 30;
    r.captureSystemAudio = false;
    r.showCursor = false;
    r.excludeOwnApplication = false; // the bubble is ours and belongs in the movie
    r.saveDirectory = QUrl::fromLocalFile(folder);
    r.fileName = name;
    if (auto prepared = recorder.prepareRecording(r); !prepared) {
        std::fprintf(stderr, "prepare failed: %s\n", qPrintable(prepared.error().localizedDescription()));
        std::exit(1);
    }
    std::unique_ptr<RecordingCameraOverlayWindow> bubble;
    if (cameras) {
        auto made = RecordingCameraOverlayWindow::create(*cameras, recordedRect, std::nullopt, environment());
        if (!made) {
            std::fprintf(stderr, "bubble: %s\n", qPrintable(describe(made.error())));
            std::exit(1);
        }
        bubble = std::move(*made);
        bubble->startPreview();
    }
    spin(1000);
    RecordingFigures f;
    const double before = cpuSeconds();
    (void)recorder.startRecording();
    spin(seconds * 1000);
    std::optional<QUrl> movie;
    bool done = false;
    auto stop = [&]() -> QCoro::Task<void> {
        auto stopping = recorder.stopRecording();
        movie = co_await stopping;
        done = true;
    };
    auto task = stop();
    while (!done)
        spin(10);
    f.cpu = cpuSeconds() - before;
    if (bubble)
        bubble->closeOverlay();
    if (movie) {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"),
                    {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                     "stream=nb_read_frames", "-of", "csv=p=0", movie->toLocalFile()});
        probe.waitForFinished(60000);
        f.frames = probe.readAllStandardOutput().trimmed().toLongLong();
    }
    return f;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--seconds" && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    V4L2CameraSystem cameras;
    const std::vector<CameraDevice> devices = cameras.devices();
    if (devices.empty()) {
        std::printf("skipped: no video capture device\n");
        return 0;
    }
    std::printf("device: %s (%s, %s)\n", qPrintable(devices.front().localizedName),
                qPrintable(devices.front().uniqueID), qPrintable(devices.front().node));

    std::vector<double> ours, peer;
    for (int round = 0; round < 5; ++round) {
        ours.push_back(oursToFirstPicture(cameras));
        spin(300);
        peer.push_back(peerToFirstFrame(devices.front().node));
        spin(300);
    }
    std::printf("%-34s %10s %10s\n", "start to first picture (ms)", "bubble", "ffmpeg");
    std::printf("%-34s %10.1f %10.1f\n", "median of 5", median(ours), median(peer));

    QTemporaryDir dir;
    const RecordingFigures off = record(nullptr, seconds, dir.path(), QStringLiteral("off"));
    const RecordingFigures on = record(&cameras, seconds, dir.path(), QStringLiteral("on"));
    std::printf("%-34s %10s %10s %8s\n", "recording 1280x720 at 30 fps", "cpu_s", "frames", "fps");
    std::printf("%-34s %10.2f %10lld %8.1f\n", "camera off", off.cpu, (long long)off.frames,
                double(off.frames) / seconds);
    std::printf("%-34s %10.2f %10lld %8.1f\n", "camera on", on.cpu, (long long)on.frames,
                double(on.frames) / seconds);
    const double ratio = off.cpu > 0 ? on.cpu / off.cpu : 0;
    std::printf("cpu on/off: %.2fx (goal <= 1.15x)\n", ratio);
    return 0;
}
