// A 1080p60 mp4/high recording of the whole screen with the cursor and the system audio through
// the recorder, then the same through `ffmpeg -f x11grab -draw_mouse 1` + `-f pulse` with libx264
// at the same preset, bitrate, key-frame interval, profile and threads, in one run. The screen
// shows a full-screen 60 fps animation (a child process) that flashes white once a second while a
// beep plays into the default sink; the drift is the change of the flash-to-beep offset from the
// first second to the last.
//
// Needs a 1920x1080 X display in DISPLAY and a PulseAudio server (scripts/bench-recording starts
// both). Usage: bench_recording [--seconds N] [--preset P] [--json FILE]
#include "Platform/Audio/AudioCapture.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Services/Capture/Recording/ScreenRecordingManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr int kFps = 60;
constexpr int kWidth = 1920, kHeight = 1080;

int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double cpuSeconds(const rusage& r) {
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// The animation: moving bars at 60 fps, white for two frames at each whole second after `epoch`.
class Animation : public QWidget {
public:
    explicit Animation(int64_t epoch) : m_epoch(epoch) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(0, 0, kWidth, kHeight);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1000 / kFps);
        connect(&m_timer, &QTimer::timeout, this, [this] { repaint(); });
        m_timer.start();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int64_t t = nowMicros() - m_epoch;
        const int64_t intoSecond = ((t % 1'000'000) + 1'000'000) % 1'000'000;
        if (t >= 0 && intoSecond < 34'000) {
            p.fillRect(rect(), Qt::white);
            return;
        }
        p.fillRect(rect(), QColor(30, 40, 60));
        const int shift = int((t / 16'667) * 12 % kWidth);
        for (int i = 0; i < 12; ++i)
            p.fillRect((shift + i * 160) % kWidth, 0, 80, kHeight, QColor(60 + i * 10, 90, 160 - i * 8));
    }

private:
    int64_t m_epoch;
    QTimer m_timer;
};

QByteArray run(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(600000);
    return p.readAllStandardOutput();
}

// The times of the white frames (first of each run) and of the beep onsets, in seconds of the file.
struct Events {
    std::vector<double> flashes, beeps;
};

Events events(const QString& movie) {
    Events e;
    std::vector<double> pts;
    for (const QByteArray& line :
         run(QStringLiteral("ffprobe"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
              QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("frame=pts_time"),
              QStringLiteral("-of"), QStringLiteral("csv=p=0"), movie})
             .split('\n'))
        if (!line.trimmed().isEmpty())
            pts.push_back(line.trimmed().toDouble());
    const QByteArray gray = run(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), movie,
                                 QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
                                 QStringLiteral("-vf"), QStringLiteral("scale=32:18,format=gray"),
                                 QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")});
    const size_t frames = std::min(pts.size(), size_t(gray.size()) / (32 * 18));
    bool white = false;
    for (size_t i = 0; i < frames; ++i) {
        double sum = 0;
        for (int k = 0; k < 32 * 18; ++k)
            sum += uchar(gray[qsizetype(i * 32 * 18 + k)]);
        const bool now = sum / (32 * 18) > 200;
        if (now && !white)
            e.flashes.push_back(pts[i]);
        white = now;
    }
    const QByteArray raw = run(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), movie,
                                QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-ac"),
                                QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("48000"),
                                QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")});
    const auto* samples = reinterpret_cast<const float*>(raw.constData());
    const size_t count = size_t(raw.size()) / sizeof(float);
    double audioStart = 0;
    const QByteArray start =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
             QStringLiteral("a:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=start_time"),
             QStringLiteral("-of"), QStringLiteral("csv=p=0"), movie});
    audioStart = start.trimmed().toDouble();
    // Onsets: the 2 ms envelope crossing a quarter of full scale after 200 ms of quiet.
    size_t lastLoud = 0;
    bool haveLoud = false;
    for (size_t i = 0; i + 96 < count; i += 96) {
        double peak = 0;
        for (size_t k = 0; k < 96; ++k)
            peak = std::max(peak, double(std::fabs(samples[i + k])));
        if (peak > 0.25) {
            if (!haveLoud || i - lastLoud > 9600)
                e.beeps.push_back(audioStart + double(i) / 48000);
            lastLoud = i;
            haveLoud = true;
        }
    }
    return e;
}

// The change of the flash-to-beep offset from the first pair to the last, in milliseconds.
double drift(const Events& e) {
    std::vector<double> offsets;
    for (double flash : e.flashes) {
        double best = 1e9;
        for (double beep : e.beeps)
            if (std::fabs(beep - flash) < std::fabs(best))
                best = beep - flash;
        if (std::fabs(best) < 0.5)
            offsets.push_back(best);
    }
    if (offsets.size() < 2)
        return std::nan("");
    return (offsets.back() - offsets.front()) * 1000;
}

struct Figures {
    double cpu = 0;
    int64_t frames = 0;
    int64_t dropped = 0;
    int64_t duplicated = 0; // the peer's frames repeated to fill its constant rate: not grabbed either
    double driftMs = 0;
    double firstFrameMs = 0;
    QString file;
    QJsonObject json() const {
        return {{QStringLiteral("cpu_seconds"), cpu},
                {QStringLiteral("frames"), qint64(frames)},
                {QStringLiteral("dropped"), qint64(dropped)},
                {QStringLiteral("duplicated"), qint64(duplicated)},
                {QStringLiteral("drift_ms"), driftMs},
                {QStringLiteral("first_frame_ms"), firstFrameMs},
                {QStringLiteral("file"), file}};
    }
};

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Prints the recorder's frame diagnostics (frames received, appended, dropped by back-pressure),
// which say where the frames that are not in the movie went.
class FrameDiagnosticsPrinter : public DiagnosticLogger {
public:
    FrameDiagnosticsPrinter() { DiagnosticLogger::setSharedOverride(this); }
    ~FrameDiagnosticsPrinter() override { DiagnosticLogger::setSharedOverride(nullptr); }

protected:
    void submit(DiagnosticLogEntry entry) override {
        if (entry.message != QLatin1String("Recording frame diagnostics") || !entry.context)
            return;
        QStringList parts;
        for (auto it = entry.context->cbegin(); it != entry.context->cend(); ++it)
            parts << it.key() + QLatin1Char('=') + it.value();
        std::fprintf(stderr, "ours: %s\n", qPrintable(parts.join(QLatin1Char(' '))));
    }
};

Figures recordOurs(const QString& folder, int seconds, const QString& preset) {
    FrameDiagnosticsPrinter diagnostics;
    X11ScreenCaptureBackend backend;
    ScreenRecordingManager::Dependencies deps;
    deps.backend = &backend;
    deps.audio = &AudioCapture::shared();
    deps.x264Preset = preset;
    deps.storesMetadata = false;
    ScreenRecordingManager recorder(deps);
    RecordingPrepareRequest r;
    r.rect = QRectF(0, 0, kWidth, kHeight);
    r.fps = kFps;
    r.format = VideoFormat::mp4;
    r.quality = VideoQuality::high;
    r.captureSystemAudio = true;
    r.showCursor = true;
    r.excludeOwnApplication = false;
    r.saveDirectory = QUrl::fromLocalFile(folder);
    r.fileName = QStringLiteral("ours");
    if (auto prepared = recorder.prepareRecording(r); !prepared) {
        std::fprintf(stderr, "prepare failed: %s\n", qPrintable(prepared.error().localizedDescription()));
        std::exit(1);
    }
    spin(2000); // the countdown
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const int64_t started = nowMicros();
    (void)recorder.startRecording();
    Figures f;
    while (!recorder.session().sessionStarted())
        QThread::usleep(200);
    f.firstFrameMs = double(nowMicros() - started) / 1000;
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
    getrusage(RUSAGE_SELF, &after);
    f.cpu = cpuSeconds(after) - cpuSeconds(before);
    f.file = movie ? movie->toLocalFile() : QString();
    return f;
}

Figures recordPeer(const QString& folder, int seconds, const QString& preset, int64_t bitrate) {
    Figures f;
    f.file = QDir(folder).filePath(QStringLiteral("peer.mp4"));
    const QString display = qEnvironmentVariable("DISPLAY");
    QByteArray monitor =
        run(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")}).trimmed() + ".monitor";
    const QStringList args{QStringLiteral("ffmpeg"),
                           QStringLiteral("-v"),
                           QStringLiteral("error"),
                           QStringLiteral("-y"),
                           QStringLiteral("-progress"),
                           QStringLiteral("pipe:1"),
                           QStringLiteral("-stats_period"),
                           QStringLiteral("0.01"),
                           QStringLiteral("-f"),
                           QStringLiteral("x11grab"),
                           QStringLiteral("-draw_mouse"),
                           QStringLiteral("1"),
                           QStringLiteral("-framerate"),
                           QString::number(kFps),
                           QStringLiteral("-video_size"),
                           QStringLiteral("%1x%2").arg(kWidth).arg(kHeight),
                           QStringLiteral("-i"),
                           display + QStringLiteral("+0,0"),
                           QStringLiteral("-f"),
                           QStringLiteral("pulse"),
                           QStringLiteral("-sample_rate"),
                           QStringLiteral("48000"),
                           QStringLiteral("-channels"),
                           QStringLiteral("2"),
                           QStringLiteral("-i"),
                           QString::fromUtf8(monitor),
                           QStringLiteral("-t"),
                           QString::number(seconds),
                           QStringLiteral("-c:v"),
                           QStringLiteral("libx264"),
                           QStringLiteral("-preset"),
                           preset,
                           QStringLiteral("-b:v"),
                           QString::number(bitrate),
                           QStringLiteral("-g"),
                           QString::number(kFps),
                           QStringLiteral("-bf"), // the recorder reorders no frames either
                           QStringLiteral("0"),
                           QStringLiteral("-profile:v"),
                           QStringLiteral("high"),
                           QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuv420p"),
                           QStringLiteral("-color_primaries"),
                           QStringLiteral("bt709"),
                           QStringLiteral("-color_trc"),
                           QStringLiteral("bt709"),
                           QStringLiteral("-colorspace"),
                           QStringLiteral("bt709"),
                           QStringLiteral("-c:a"),
                           QStringLiteral("aac"),
                           QStringLiteral("-b:a"),
                           QStringLiteral("128k"),
                           QStringLiteral("-movflags"),
                           QStringLiteral("+faststart"),
                           f.file};
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int64_t launched = nowMicros();
    if (posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ) != 0)
        std::exit(1);
    close(pipeFds[1]);
    QByteArray progress;
    char buffer[4096];
    bool first = false;
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        progress.append(buffer, n);
        if (!first && progress.contains("frame=") && !progress.contains("frame=0\n")) {
            f.firstFrameMs = double(nowMicros() - launched) / 1000;
            first = true;
        } else if (!first) {
            // The first report with frame=1 or more.
            const qsizetype at = progress.lastIndexOf("frame=");
            if (at >= 0 && progress.mid(at + 6, 2) != "0\n" && progress.indexOf('\n', at) > 0) {
                f.firstFrameMs = double(nowMicros() - launched) / 1000;
                first = true;
            }
        }
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    f.cpu = cpuSeconds(usage);
    const qsizetype at = progress.lastIndexOf("drop_frames=");
    if (at >= 0)
        f.dropped = progress.mid(at + 12, progress.indexOf('\n', at) - at - 12).toLongLong();
    if (const qsizetype dup = progress.lastIndexOf("dup_frames="); dup >= 0)
        f.duplicated = progress.mid(dup + 11, progress.indexOf('\n', dup) - dup - 11).toLongLong();
    return f;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    QString preset = QStringLiteral("veryfast");
    QString jsonPath;
    bool animate = false;
    int64_t epoch = 0;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (a == "--preset" && i + 1 < argc)
            preset = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--json" && i + 1 < argc)
            jsonPath = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--animate" && i + 1 < argc) {
            animate = true;
            epoch = std::atoll(argv[++i]);
        }
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (animate) {
        Animation animation(epoch);
        animation.show();
        return app.exec();
    }
    QTemporaryDir dir;
    const QString folder = qEnvironmentVariable("ZR_BENCH_RECORDING_DIR", dir.path());
    QDir().mkpath(folder);
    // One beep a second for the whole run, its start the flashes' epoch.
    const QString wav = QDir(folder).filePath(QStringLiteral("beeps.wav"));
    {
        const int rate = 48000, total = (seconds * 2 + 40) * rate;
        QByteArray pcm(qsizetype(total) * 4, '\0');
        auto* out = reinterpret_cast<int16_t*>(pcm.data());
        for (int i = 0; i < total; ++i) {
            const int into = i % rate;
            const int16_t v =
                into < rate / 20 ? int16_t(20000 * std::sin(2 * M_PI * 1000.0 * into / rate)) : 0;
            out[2 * i] = out[2 * i + 1] = v;
        }
        auto le = [](quint32 v, int bytes) {
            QByteArray b;
            for (int k = 0; k < bytes; ++k)
                b.append(char((v >> (8 * k)) & 0xff));
            return b;
        };
        QFile f(wav);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("RIFF") + le(36 + pcm.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) +
                le(rate, 4) + le(rate * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(pcm.size(), 4) + pcm);
    }
    QProcess player;
    player.start(QStringLiteral("paplay"), {wav});
    player.waitForStarted();
    const int64_t epochNow = nowMicros() + 150'000; // paplay's start-up, constant over the run
    QProcess animation;
    animation.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--animate"), QString::number(epochNow)});
    animation.waitForStarted();
    spin(1500);

    const int64_t bitrate = RecordingVideoEncodingSettings::calculatedBitrate(
        kWidth, kHeight, kFps, VideoQuality::high, VideoCodec::h264);
    // ZR_BENCH_PEER_FIRST=1 swaps the order, to see what the machine's load does to the figures.
    Figures ours, peer;
    if (qEnvironmentVariableIntValue("ZR_BENCH_PEER_FIRST")) {
        peer = recordPeer(folder, seconds, preset, bitrate);
        ours = recordOurs(folder, seconds, preset);
    } else {
        ours = recordOurs(folder, seconds, preset);
        peer = recordPeer(folder, seconds, preset, bitrate);
    }
    animation.kill();
    animation.waitForFinished();
    player.kill();
    player.waitForFinished();

    for (Figures* f : {&ours, &peer}) {
        if (auto facts = MovieStreamFacts::read(f->file))
            f->frames = facts->videoFrames;
        f->driftMs = drift(events(f->file));
    }
    // Ours: what the stream could not deliver or the writer could not take.
    ours.dropped = std::max<int64_t>(0, int64_t(seconds) * kFps - ours.frames);
    std::printf("%-6s %12s %8s %8s %11s %10s %15s  %s\n", "", "cpu_seconds", "frames", "dropped",
                "duplicated", "drift_ms", "first_frame_ms", "file");
    for (auto [name, f] : {std::pair{"ours", &ours}, {"peer", &peer}})
        std::printf("%-6s %12.2f %8lld %8lld %11lld %10.2f %15.1f  %s\n", name, f->cpu, (long long)f->frames,
                    (long long)f->dropped, (long long)f->duplicated, f->driftMs, f->firstFrameMs,
                    qPrintable(f->file));
    std::printf("cpu ratio (ours / peer): %.2f, x264 preset %s, %lld bit/s\n", ours.cpu / peer.cpu,
                qPrintable(preset), (long long)bitrate);
    if (!jsonPath.isEmpty()) {
        QFile out(jsonPath);
        out.open(QIODevice::WriteOnly);
        out.write(QJsonDocument(QJsonObject{{QStringLiteral("ours"), ours.json()},
                                            {QStringLiteral("peer"), peer.json()}})
                      .toJson());
    }
    return 0;
}
