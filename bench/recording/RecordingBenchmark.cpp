// Whole-screen 1920x1080 mp4/high recordings with the cursor and the system audio through the
// recorder, each beside `ffmpeg -f x11grab -draw_mouse 1` + `-f pulse` with libx264 at the same
// preset, bitrate, key-frame interval, profile and threads, in one run: at 30 and at 60 fps, on
// the bare display and under xcompmgr. The screen holds 20 still windows and one animated window
// (a child process) that draws a new picture every 8 ms: moving bars, a frame counter in black and
// white blocks at its top, and a white flash once a second while a beep plays into the default
// sink. A movie's distinct frames are the distinct counters it shows; the longest gap is the
// longest time between two of them; the drift is the change of the flash-to-beep offset from the
// first second to the last.
//
// Needs a 1920x1080 X display in DISPLAY, a PulseAudio server and xcompmgr (scripts/bench-recording
// starts the first two). Usage: bench_recording [--seconds N] [--preset P] [--json FILE] [--out DIR]
// (the movies stay in DIR, a new folder under the temporary folder by default).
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
#include <QSet>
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

// POSIX leaves this declaration to the program. recordPeer() passes it on, so ffmpeg gets the same
// DISPLAY and sound server settings as this process.
extern char** environ;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
// The animated window, and its counter: kBits blocks of kBlock pixels along its top edge.
const QRect kAnimated(320, 180, 1280, 720);
// Painting and reading share these. 12 blocks of 64 pixels take 768 of the window's 1280, so the
// strip fits; more bits or larger blocks must still do so. 12 bits hold 4096 values, which at one
// repaint per 8 ms come round after about 32.8 s.
constexpr int kBits = 12, kBlock = 64;
constexpr int kRepaintMs = 8;

// A monotonic clock that setting the system time does not move. On Linux its zero is the same for
// the processes of one machine, so the parent can hand a time to the animation child.
int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// User and system time together, so work done in the kernel, such as copying pictures, counts too.
double cpuSeconds(const rusage& r) {
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// The animation: moving bars repainted every 8 ms with a frame counter, white for 34 ms at each
// whole second after `epoch`.
class Animation : public QWidget {
public:
    // The epoch is a nowMicros() time and may lie in the future; until then the window moves but
    // does not flash.
    explicit Animation(int64_t epoch) : m_epoch(epoch) {
        // Without a window manager in between, the window stays exactly at kAnimated, the
        // rectangle from which events() and counted() work out their crops.
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        // Qt does not clear the window before painting, so paintEvent must cover every pixel
        // itself; both of its branches start by filling the whole rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(kAnimated);
        // A coarse timer may be off by some per cent and would make the repaint interval uneven.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kRepaintMs);
        // repaint() draws at once, while update() may merge several ticks into one paint.
        connect(&m_timer, &QTimer::timeout, this, [this] { repaint(); });
        m_timer.start();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int64_t t = nowMicros() - m_epoch;
        // In C++ the remainder of a negative number is negative; adding a second and taking it
        // again brings it into range. For t = -300,000 it gives 700,000.
        const int64_t intoSecond = ((t % 1'000'000) + 1'000'000) % 1'000'000;
        // 34 ms is just over one frame interval at 30 fps (33.3 ms), so a flash can be caught at
        // the lower rate too.
        if (t >= 0 && intoSecond < 34'000) {
            p.fillRect(rect(), Qt::white);
        } else {
            p.fillRect(rect(), QColor(30, 40, 60));
            // The bars move 12 pixels per 60th of a second: one second after the epoch the step is
            // 59 and the shift 708 pixels.
            const int shift = int((t / 16'667) * 12 % width());
            for (int i = 0; i < 12; ++i)
                p.fillRect((shift + i * 160) % width(), kBlock, 80, height() - kBlock,
                           QColor(60 + i * 10, 90, 160 - i * 8));
        }
        // Drawn last and in both branches, so a flash does not hide the counter. Bit 0 is the
        // leftmost block: counter 5 shows white, black, white, then black. counted() depends on
        // this order.
        const uint32_t counter = ++m_counter;
        for (int b = 0; b < kBits; ++b)
            p.fillRect(b * kBlock, 0, kBlock, kBlock, (counter >> b) & 1 ? Qt::white : Qt::black);
    }

private:
    int64_t m_epoch;
    uint32_t m_counter = 0;
    QTimer m_timer;
};

// Twenty ordinary windows of other colours around and under the animated one.
std::vector<std::unique_ptr<QWidget>> stillWindows() {
    // The caller owns the windows and must keep the vector, since dropping it closes them.
    std::vector<std::unique_ptr<QWidget>> windows;
    for (int i = 0; i < 20; ++i) {
        auto w = std::make_unique<QWidget>();
        w->setWindowTitle(QStringLiteral("Still %1").arg(i));
        QPalette palette;
        palette.setColor(QPalette::Window, QColor::fromHsv(i * 18, 120, 200));
        w->setPalette(palette);
        w->setAutoFillBackground(true);
        // Five columns by four rows. The last window (i = 19) starts at 1530, 810 and ends at
        // 1890, 1030, still on the screen.
        w->setGeometry((i % 5) * 380 + 10, (i / 5) * 260 + 30, 360, 220);
        w->show();
        windows.push_back(std::move(w));
    }
    return windows;
}

// Waits up to ten minutes and returns what the tool wrote to standard output. The exit code is not
// looked at: a tool that fails gives little or no output, and the callers then find few frames or
// samples.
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

// The video frames' times, in seconds of the file.
std::vector<double> framePts(const QString& movie) {
    std::vector<double> pts;
    for (const QByteArray& line :
         run(QStringLiteral("ffprobe"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
              QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("frame=pts_time"),
              QStringLiteral("-of"), QStringLiteral("csv=p=0"), movie})
             .split('\n'))
        // A frame with side data has more fields after its time.
        if (!line.trimmed().isEmpty())
            pts.push_back(line.split(',').first().trimmed().toDouble());
    return pts;
}

// Decodes the movie twice, once to tiny gray pictures to find the flashes and once to mono samples
// to find the beeps, and puts both on the movie's own time line so that drift() can compare them.
Events events(const QString& movie) {
    Events e;
    const std::vector<double> pts = framePts(movie);
    // The crop starts one block below the window's top, so the changing counter does not sway the
    // brightness. Passthrough keeps one picture per decoded frame; otherwise ffmpeg might repeat
    // or drop some and picture i would no longer belong to pts[i].
    const QByteArray gray =
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), movie,
             QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-vf"),
             QStringLiteral("crop=%1:%2:%3:%4,scale=32:18,format=gray")
                 .arg(kAnimated.width())
                 .arg(kAnimated.height() - kBlock)
                 .arg(kAnimated.x())
                 .arg(kAnimated.y() + kBlock),
             QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")});
    // Each picture is 32 × 18 = 576 bytes. The smaller count wins in case the two tools disagree
    // or the last picture is cut short.
    const size_t frames = std::min(pts.size(), size_t(gray.size()) / (32 * 18));
    bool white = false;
    for (size_t i = 0; i < frames; ++i) {
        double sum = 0;
        for (int k = 0; k < 32 * 18; ++k)
            sum += uchar(gray[qsizetype(i * 32 * 18 + k)]);
        // The mean brightness of the window: a flash is close to 255, while the dark background
        // with its bars stays well below 200. Only the change from dark to white is kept, so a
        // flash that covers two or three frames at 60 fps counts once.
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
    // Points into raw, which has to stay alive and unchanged while the samples are read.
    const auto* samples = reinterpret_cast<const float*>(raw.constData());
    const size_t count = size_t(raw.size()) / sizeof(float);
    double audioStart = 0;
    // The raw samples carry no times. If the sound stream starts at 0.021 s, sample 0 belongs
    // there, so the start is added to each onset; without it the beeps would be off against the
    // frame times.
    const QByteArray start =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
             QStringLiteral("a:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=start_time"),
             QStringLiteral("-of"), QStringLiteral("csv=p=0"), movie});
    audioStart = start.trimmed().toDouble();
    // Onsets: the 2 ms envelope crossing a quarter of full scale after 200 ms of quiet.
    size_t lastLoud = 0;
    // Lets a beep in the first 200 ms count, when there is no earlier loud block to measure the
    // quiet from.
    bool haveLoud = false;
    // 96 samples are 2 ms at 48 kHz, which is also how finely an onset is placed.
    for (size_t i = 0; i + 96 < count; i += 96) {
        double peak = 0;
        for (size_t k = 0; k < 96; ++k)
            peak = std::max(peak, double(std::fabs(samples[i + k])));
        if (peak > 0.25) {
            // 9600 samples are 200 ms. A 50 ms beep fills about 25 loud blocks in a row and yields
            // one onset; the next beep follows some 950 ms of quiet and yields another.
            if (!haveLoud || i - lastLoud > 9600)
                e.beeps.push_back(audioStart + double(i) / 48000);
            // Moved on with each loud block, not just at onsets, so the quiet is measured from the
            // end of a beep.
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
        // Pairs the flash with the nearest beep and keeps the sign: a positive offset means the
        // beep comes after the flash. The huge start value stands for no beep at all.
        double best = 1e9;
        for (double beep : e.beeps)
            if (std::fabs(beep - flash) < std::fabs(best))
                best = beep - flash;
        // Flashes and beeps both come once a second, so a beep half a second or more away belongs
        // to another flash, for instance where one was not recorded.
        if (std::fabs(best) < 0.5)
            offsets.push_back(best);
    }
    // One pair shows no change, so the result is NaN rather than a 0 that would read as perfect
    // sync.
    if (offsets.size() < 2)
        return std::nan("");
    // A first offset of 0.020 s and a last of 0.026 s give 6 ms. An offset that stays the same
    // through the movie cancels out.
    return (offsets.back() - offsets.front()) * 1000;
}

// The counters a movie shows, frame by frame, with the frames' times.
struct Counted {
    std::vector<double> pts;
    std::vector<int> counters;
};

// Reads back what Animation::paintEvent drew. Both vectors come out equally long, with entry i of
// each describing the same frame.
Counted counted(const QString& movie) {
    Counted c;
    c.pts = framePts(movie);
    // Each block's middle, averaged: compression noise stays far from the threshold.
    const QByteArray gray =
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), movie,
             QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-vf"),
             QStringLiteral("crop=%1:%2:%3:%4,scale=%5:1:flags=area,format=gray")
                 .arg(kBits * kBlock)
                 .arg(kBlock / 2)
                 .arg(kAnimated.x())
                 .arg(kAnimated.y() + kBlock / 4)
                 .arg(kBits),
             QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")});
    const size_t frames = std::min(c.pts.size(), size_t(gray.size()) / kBits);
    c.pts.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        int value = 0;
        // Bright bytes at places 0 and 2 and dark ones elsewhere give 1 + 4 = 5, the counter that
        // was painted.
        for (int b = 0; b < kBits; ++b)
            if (uchar(gray[qsizetype(i * kBits + b)]) > 128)
                value |= 1 << b;
        c.counters.push_back(value);
    }
    return c;
}

// The results of one recording. The record functions fill in what can be known only while
// recording (processor time, first frame, losses, file); measure() then adds what the finished
// movie shows.
struct Figures {
    double cpu = 0;
    int64_t frames = 0;
    int64_t distinct = 0;    // frames showing a counter no frame before them showed
    double longestGapMs = 0; // between two distinct frames
    double longestGapAt = 0; // seconds after the first frame where it starts
    // -1 means not known: json() then leaves the key out and the table prints a dash.
    int64_t dropped = -1;    // ours: what the diagnostics say was lost
    int64_t duplicated = 0;  // the peer's frames repeated to fill its constant rate: not grabbed either
    QJsonObject diagnostics; // ours: the frame diagnostics as logged
    double driftMs = 0;
    // From the start call (ours) or the process launch (the peer) until the recorder reports its
    // first frame.
    double firstFrameMs = 0;
    double durationSeconds = 0;
    QString file;
    QJsonObject json() const {
        QJsonObject o{{QStringLiteral("cpu_seconds"), cpu},
                      {QStringLiteral("frames"), qint64(frames)},
                      {QStringLiteral("distinct_frames"), qint64(distinct)},
                      {QStringLiteral("longest_gap_ms"), longestGapMs},
                      {QStringLiteral("duplicated"), qint64(duplicated)},
                      {QStringLiteral("drift_ms"), driftMs},
                      {QStringLiteral("first_frame_ms"), firstFrameMs},
                      {QStringLiteral("file"), file}};
        if (dropped >= 0)
            o.insert(QStringLiteral("dropped_by_diagnostics"), qint64(dropped));
        if (!diagnostics.isEmpty())
            o.insert(QStringLiteral("diagnostics"), diagnostics);
        return o;
    }
    // Call once, after file is set: distinct and the longest gap build on the values already
    // there. If the movie cannot be read, frames and durationSeconds stay 0.
    void measure() {
        if (auto facts = MovieStreamFacts::read(file)) {
            frames = facts->videoFrames;
            durationSeconds = facts->durationSeconds;
        }
        driftMs = drift(events(file));
        const Counted c = counted(file);
        QSet<int> seen;
        // Negative until the first distinct frame, which has no gap before it.
        double lastDistinct = -1;
        // Counters 7, 7, 9 at 0, 0.033 and 0.067 s give two distinct frames and a gap of 67 ms
        // starting at 0: the repeated 7 neither counts nor ends the gap.
        for (size_t i = 0; i < c.counters.size(); ++i) {
            if (seen.contains(c.counters[i]))
                continue;
            seen.insert(c.counters[i]);
            ++distinct;
            // Strictly longer, so of several equal gaps the earliest is the one reported.
            if (lastDistinct >= 0 && (c.pts[i] - lastDistinct) * 1000 > longestGapMs) {
                longestGapMs = (c.pts[i] - lastDistinct) * 1000;
                longestGapAt = lastDistinct - c.pts.front();
            }
            lastDistinct = c.pts[i];
        }
    }
};

// Waits while the event loop keeps running, so timers and queued calls in this process go on
// working. The short sleep matters because recordOurs() measures the whole process, and a busy
// loop would be charged to the recorder.
void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Keeps the recorder's frame diagnostics (frames received, appended, dropped by back-pressure,
// missed deadlines), which say where the frames that are not in the movie went.
class FrameDiagnostics : public DiagnosticLogger {
public:
    // Puts this object in the shared logger's place for as long as it lives; the destructor takes
    // it out again, so no pointer to a dead object remains. Two at once would undo each other.
    FrameDiagnostics() { DiagnosticLogger::setSharedOverride(this); }
    ~FrameDiagnostics() override { DiagnosticLogger::setSharedOverride(nullptr); }
    // The latest diagnostics entry, with its values as logged; empty if none came.
    QJsonObject last;

protected:
    void submit(DiagnosticLogEntry entry) override {
        // Other log entries are swallowed while this object stands in for the shared logger.
        if (entry.message != QLatin1String("Recording frame diagnostics") || !entry.context)
            return;
        QJsonObject o;
        for (auto it = entry.context->cbegin(); it != entry.context->cend(); ++it)
            o.insert(it.key(), it.value());
        last = o;
    }
};

// Makes one movie with our recorder: prepare, wait, start, record, stop. The movie's contents are
// examined later by measure(), so that the decoding does not count as recording time.
Figures recordOurs(const QString& folder, const QString& name, int seconds, int fps, const QString& preset) {
    // Declared before the recorder and so destroyed after it, which keeps the logger in place for
    // whatever the recorder logs until its end.
    FrameDiagnostics diagnostics;
    X11ScreenCaptureBackend backend;
    ScreenRecordingManager::Dependencies deps;
    deps.backend = &backend;
    deps.audio = &AudioCapture::shared();
    deps.x264Preset = preset;
    deps.storesMetadata = false;
    ScreenRecordingManager recorder(deps);
    RecordingPrepareRequest r;
    r.rect = QRectF(0, 0, kWidth, kHeight);
    r.fps = fps;
    r.format = VideoFormat::mp4;
    r.quality = VideoQuality::high;
    r.captureSystemAudio = true;
    r.showCursor = true;
    r.excludeOwnApplication = true; // as the application records: its own windows are left out
    r.saveDirectory = QUrl::fromLocalFile(folder);
    r.fileName = name;
    if (auto prepared = recorder.prepareRecording(r); !prepared) {
        std::fprintf(stderr, "prepare failed: %s\n", qPrintable(prepared.error().localizedDescription()));
        std::exit(1);
    }
    spin(2000); // the countdown
    rusage before{}, after{};
    // Counts all threads of this process, but not the animation or the sound player, which are
    // processes of their own. Read after the preparation and the countdown, so these are left out.
    getrusage(RUSAGE_SELF, &before);
    const int64_t started = nowMicros();
    (void)recorder.startRecording();
    Figures f;
    // Polls every 200 µs, which is about how far the first-frame time can be off. The event loop
    // does not run during this wait.
    while (!recorder.session().sessionStarted())
        QThread::usleep(200);
    f.firstFrameMs = double(nowMicros() - started) / 1000;
    spin(seconds * 1000);
    std::optional<QUrl> movie;
    bool done = false;
    // The coroutine uses the lambda's captures after it has been suspended, so stop, movie and
    // done must all outlive it; the loop below holds this function until done is set.
    auto stop = [&]() -> QCoro::Task<void> {
        auto stopping = recorder.stopRecording();
        movie = co_await stopping;
        done = true;
    };
    auto task = stop();
    // stopRecording() is asynchronous and the coroutine resumes through the event loop, so
    // blocking here without running it could wait forever.
    while (!done)
        spin(10);
    // Read once the movie is finished, so closing the file is part of our processor time, just as
    // the peer's figure runs to ffmpeg's exit.
    getrusage(RUSAGE_SELF, &after);
    f.cpu = cpuSeconds(after) - cpuSeconds(before);
    f.file = movie ? movie->toLocalFile() : QString();
    f.diagnostics = diagnostics.last;
    // The diagnostics hold their numbers as text. A missing entry counts as 0, so for our recorder
    // this is never the -1 that means not known.
    f.dropped = diagnostics.last.value(QStringLiteral("missedFrames")).toString().toLongLong() +
                diagnostics.last.value(QStringLiteral("droppedBackpressure")).toString().toLongLong() +
                diagnostics.last.value(QStringLiteral("failedAppend")).toString().toLongLong();
    return f;
}

// Makes the same movie with ffmpeg. It is started with posix_spawn and reaped with wait4 rather
// than through QProcess, since wait4 gives the processor time of this one child. The bitrate is in
// bits per second.
Figures recordPeer(const QString& folder, const QString& name, int seconds, int fps, const QString& preset,
                   int64_t bitrate) {
    Figures f;
    f.file = QDir(folder).filePath(name + QStringLiteral(".mp4"));
    const QString display = qEnvironmentVariable("DISPLAY");
    // PulseAudio gives each sink a monitor source that carries what is played on it; for the
    // default sink that includes the beeps.
    QByteArray monitor =
        run(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")}).trimmed() + ".monitor";
    // The first entry is argv[0], the program's own name. The progress options make ffmpeg write
    // key=value reports to standard output about every 10 ms, which the loop below needs for the
    // first frame and the final counts. -g equals the rate, which is one key frame a second.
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
                           QString::number(fps),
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
                           QString::number(fps),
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
    // Holds the bytes the argv pointers refer to, so it must live until the spawn. The pointers
    // are collected in a second loop, when the vector no longer grows.
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    // The argument list must end with a null pointer.
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the pipe's write end becomes standard output, and the read end, which only the
    // parent uses, is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    // Taken before the spawn, so the peer's first-frame time includes loading ffmpeg and opening
    // its inputs.
    const int64_t launched = nowMicros();
    if (posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ) != 0)
        std::exit(1);
    // The parent has to give up its own write end: read() reports the end of the stream only when
    // no writer is left, and the loop would otherwise hang after ffmpeg exits.
    close(pipeFds[1]);
    // Keeps the complete output, because a report can be split over two reads and the totals are
    // in the last one.
    QByteArray progress;
    char buffer[4096];
    bool first = false;
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        progress.append(buffer, n);
        // Succeeds if no report so far said frame=0. Once one has, this test stays false and the
        // branch below looks at the newest report alone.
        if (!first && progress.contains("frame=") && !progress.contains("frame=0\n")) {
            f.firstFrameMs = double(nowMicros() - launched) / 1000;
            first = true;
        } else if (!first) {
            // The first report with frame=1 or more.
            const qsizetype at = progress.lastIndexOf("frame=");
            // Skips the 6 characters of the key and accepts the value only when its line is
            // complete: "frame=3" with its line end passes, "frame=0" does not, nor does a line
            // still being read.
            if (at >= 0 && progress.mid(at + 6, 2) != "0\n" && progress.indexOf('\n', at) > 0) {
                f.firstFrameMs = double(nowMicros() - launched) / 1000;
                first = true;
            }
        }
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    // Waits for this child alone and returns its own usage, so neither the animation nor the
    // player gets into the figure.
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    f.cpu = cpuSeconds(usage);
    // The last report has the totals. The key is 12 characters long, so "drop_frames=3" is read
    // from there to the line end as 3. Without the key, dropped stays -1.
    const qsizetype at = progress.lastIndexOf("drop_frames=");
    if (at >= 0)
        f.dropped = progress.mid(at + 12, progress.indexOf('\n', at) - at - 12).toLongLong();
    // The same for a key of 11 characters; without it the count stays 0.
    if (const qsizetype dup = progress.lastIndexOf("dup_frames="); dup >= 0)
        f.duplicated = progress.mid(dup + 11, progress.indexOf('\n', dup) - dup - 11).toLongLong();
    return f;
}

} // namespace

// The program has two roles. With --animate it is the child that shows the windows until it is
// killed; otherwise it starts the beeps and that child, records each scene with both recorders,
// and prints and saves the comparison.
int main(int argc, char** argv) {
    int seconds = 10;
    QString preset = QStringLiteral("veryfast");
    QString jsonPath, outPath;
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
        else if (a == "--out" && i + 1 < argc)
            outPath = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--animate" && i + 1 < argc) {
            animate = true;
            epoch = std::atoll(argv[++i]);
        }
    }
    // Must come before QApplication, which picks its platform plugin when constructed; both
    // recorders grab an X display, so the windows have to be on one.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (animate) {
        // Kept in a variable until the event loop ends, as the windows vanish with the vector.
        // They are shown before the animated one, which has to stay uncovered.
        const auto others = stillWindows();
        Animation animation(epoch);
        animation.show();
        return app.exec();
    }
    // --out wins over the environment variable, and a new temporary folder is used when neither is
    // given.
    QString folder = outPath.isEmpty() ? qEnvironmentVariable("ZR_BENCH_RECORDING_DIR") : outPath;
    if (folder.isEmpty()) {
        QTemporaryDir made(QDir::temp().filePath(QStringLiteral("bench-recording-XXXXXX")));
        // Without this the folder would be deleted at the end of this block, before anything is
        // written to it.
        made.setAutoRemove(false);
        folder = made.path();
    }
    QDir().mkpath(folder);
    const std::vector<int> rates{30, 60};
    // One beep a second for the whole run, its start the flashes' epoch.
    const QString wav = QDir(folder).filePath(QStringLiteral("beeps.wav"));
    {
        // Counted in stereo sample frames: both recorders, each rate and both display setups, with
        // 12 s on top of each recording. For 10 s that is 22 × 2 × 2 × 2 = 176 s, or 8,448,000
        // frames of 4 bytes.
        const int rate = 48000, total = (seconds + 12) * 2 * int(rates.size()) * 2 * rate;
        QByteArray pcm(qsizetype(total) * 4, '\0');
        auto* out = reinterpret_cast<int16_t*>(pcm.data());
        for (int i = 0; i < total; ++i) {
            const int into = i % rate;
            // A 1 kHz tone for the first 50 ms (2400 samples) of each second, then silence. The
            // peak of 20000 is about 0.61 of full scale, well over the 0.25 that events() asks for
            // at unchanged volume.
            const int16_t v =
                into < rate / 20 ? int16_t(20000 * std::sin(2 * M_PI * 1000.0 * into / rate)) : 0;
            out[2 * i] = out[2 * i + 1] = v;
        }
        // WAV fields are little-endian: le(16, 2) gives the bytes 16 and 0.
        auto le = [](quint32 v, int bytes) {
            QByteArray b;
            for (int k = 0; k < bytes; ++k)
                b.append(char((v >> (8 * k)) & 0xff));
            return b;
        };
        // The enclosing block closes the file, and so flushes it, before paplay opens it.
        QFile f(wav);
        f.open(QIODevice::WriteOnly);
        // The RIFF size leaves out its own first 8 bytes, hence 36 bytes of remaining header plus
        // the data. The format fields are PCM, 2 channels, the rate, bytes per second, 4 bytes per
        // frame and 16 bits per sample.
        f.write(QByteArray("RIFF") + le(36 + pcm.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) +
                le(rate, 4) + le(rate * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(pcm.size(), 4) + pcm);
    }
    QProcess player;
    player.start(QStringLiteral("paplay"), {wav});
    player.waitForStarted();
    // The estimate need not be exact: an error shifts all flash-to-beep offsets alike, and drift()
    // takes the difference of two of them.
    const int64_t epochNow = nowMicros() + 150'000; // paplay's start-up, constant over the run
    QProcess animation;
    // This same program in its other role. In a process of its own, the painting costs do not show
    // up in our recorder's processor time.
    animation.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--animate"), QString::number(epochNow)});
    animation.waitForStarted();
    // Gives the windows time to appear before the first recording.
    spin(1500);

    QJsonObject report;
    std::printf("%-22s %11s %7s %8s %9s %8s %10s %9s %14s  %s\n", "", "cpu_seconds", "frames", "distinct",
                "of_rate", "gap_fr", "lost(diag)", "drift_ms", "first_frame_ms", "file");
    for (const bool composited : {false, true}) {
        QProcess compositor;
        if (composited) {
            compositor.start(QStringLiteral("xcompmgr"), QStringList{});
            // Checked here because without a compositor the second half would record the bare
            // display again under the wrong name.
            if (!compositor.waitForStarted(5000)) {
                std::fprintf(stderr, "xcompmgr is missing\n");
                return 1;
            }
            spin(1000);
        }
        for (const int fps : rates) {
            // For example "bare-30fps"; it names the movies, the table rows and the report's keys,
            // so it must differ for each combination.
            const QString scene = QStringLiteral("%1-%2fps").arg(composited ? "xcompmgr" : "bare").arg(fps);
            const int64_t bitrate = RecordingVideoEncodingSettings::calculatedBitrate(
                kWidth, kHeight, fps, VideoQuality::high, VideoCodec::h264);
            // ZR_BENCH_PEER_FIRST=1 swaps the order, to see what the machine's load does to the figures.
            Figures ours, peer;
            // Unset or not a number reads as 0, which keeps our recorder first.
            if (qEnvironmentVariableIntValue("ZR_BENCH_PEER_FIRST")) {
                peer = recordPeer(folder, QStringLiteral("peer-") + scene, seconds, fps, preset, bitrate);
                ours = recordOurs(folder, QStringLiteral("ours-") + scene, seconds, fps, preset);
            } else {
                ours = recordOurs(folder, QStringLiteral("ours-") + scene, seconds, fps, preset);
                peer = recordPeer(folder, QStringLiteral("peer-") + scene, seconds, fps, preset, bitrate);
            }
            // Only after both recordings are done, so that decoding one movie does not load the
            // machine while the other is made.
            ours.measure();
            peer.measure();
            for (auto [name, f] : {std::pair{"ours", &ours}, {"peer", &peer}}) {
                const QString label = QStringLiteral("%1 %2").arg(scene, QLatin1String(name));
                // of_rate is the distinct frames over those the rate asks for: 294 in 10 s at 30
                // fps is 0.980. gap_fr is the longest gap in frame intervals: 50 ms at 60 fps is
                // 3.00, and 1.00 means no frame was missed.
                std::printf("%-22s %11.2f %7lld %8lld %9.3f %8.2f %10s %9.2f %14.1f  %s\n", qPrintable(label),
                            f->cpu, (long long)f->frames, (long long)f->distinct,
                            double(f->distinct) / (double(seconds) * fps), f->longestGapMs * fps / 1000,
                            f->dropped >= 0 ? qPrintable(QString::number(f->dropped)) : "-", f->driftMs,
                            f->firstFrameMs, qPrintable(f->file));
            }
            // What the movie lacks of the configured rate over its length, against what the
            // diagnostics call lost and idle (nothing had changed: the animation was late, and the
            // movie holds the same picture longer); and the processor time per distinct frame each
            // delivered.
            const int64_t due = std::llround(ours.durationSeconds * fps);
            const int64_t lacking = due - ours.distinct;
            // The per-frame figures divide by at least 1, so a movie without a readable frame does
            // not cause a division by zero there.
            std::printf("%-22s cpu ratio (ours / peer) %.2f, per distinct frame %.2f (%.1f / %.1f ms); movie "
                        "lacks %lld of %lld frames (%lld by its frame count), diagnostics say %lld lost "
                        "(%s%%) and %s "
                        "idle (%s of them repeated pictures)\n",
                        qPrintable(scene), ours.cpu / peer.cpu,
                        (ours.cpu / double(std::max<int64_t>(1, ours.distinct))) /
                            (peer.cpu / double(std::max<int64_t>(1, peer.distinct))),
                        ours.cpu * 1000 / double(std::max<int64_t>(1, ours.distinct)),
                        peer.cpu * 1000 / double(std::max<int64_t>(1, peer.distinct)), (long long)lacking,
                        (long long)due, (long long)(due - ours.frames), (long long)ours.dropped,
                        qPrintable(ours.diagnostics.value(QStringLiteral("dropRatePercent")).toString()),
                        qPrintable(ours.diagnostics.value(QStringLiteral("idleFrames")).toString()),
                        qPrintable(ours.diagnostics.value(QStringLiteral("repeatedFrames")).toString("-")));
            // Lost and idle deadlines together. The remainder printed below is near 0 when the
            // diagnostics agree with the movie, and negative when they count more than the movie
            // lacks.
            const int64_t explained =
                ours.dropped + ours.diagnostics.value(QStringLiteral("idleFrames")).toString().toLongLong();
            std::printf("%-22s frames the diagnostics do not explain: %lld\n", qPrintable(scene),
                        (long long)(lacking - explained));
            // A gap of more than one and a half intervals is frames missing there: lost ones
            // are in the diagnostics' runs with the stage that overran; otherwise the deadlines
            // there were idle (nothing had drawn).
            if (ours.longestGapMs * fps / 1000 > 1.5) {
                // Both in seconds after the movie's first frame, the scale against which the times
                // of the overruns are compared.
                const double from = ours.longestGapAt, to = from + ours.longestGapMs / 1000;
                QStringList named;
                for (const QString& run : ours.diagnostics.value(QStringLiteral("overruns"))
                                              .toString()
                                              .split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
                    // Each run is text that begins with its time, up to the first blank.
                    const double at = run.section(QLatin1Char(' '), 0, 0).toDouble();
                    // "none" would read as time 0, so it is ruled out by name. The half
                    // millisecond at the end keeps out a run that falls on the frame closing the
                    // gap, which rounding could otherwise let in.
                    if (run != QLatin1String("none") && at > from && at < to - 0.0005)
                        named << run;
                }
                std::printf("%-22s longest gap %.2f intervals from %.3f s: %s\n", qPrintable(scene),
                            ours.longestGapMs * fps / 1000, from,
                            named.isEmpty() ? "no lost frame there (idle deadlines)"
                                            : qPrintable(named.join("; ")));
            }
            std::printf(
                "%-22s lost by stage: %s\n", qPrintable(scene),
                qPrintable(
                    ours.diagnostics.value(QStringLiteral("lostByStage")).toString(QStringLiteral("-"))));
            // Where our frames spent their time, as the diagnostics tell it.
            QStringList stages;
            // The names must match the diagnostics' keys exactly; one that is absent shows as a
            // dash.
            for (const char* key :
                 {"damageTestMs", "grabMs", "composeMs", "handOffMs", "conversionMs", "encodeMs"})
                stages << QStringLiteral("%1 %2").arg(
                    QLatin1String(key),
                    ours.diagnostics.value(QLatin1String(key)).toString(QStringLiteral("-")));
            std::printf("%-22s stages, mean/longest ms: %s\n", qPrintable(scene),
                        qPrintable(stages.join(", ")));
            report.insert(scene, QJsonObject{{QStringLiteral("ours"), ours.json()},
                                             {QStringLiteral("peer"), peer.json()},
                                             {QStringLiteral("cpu_ratio"), ours.cpu / peer.cpu},
                                             {QStringLiteral("bitrate"), qint64(bitrate)}});
            // Shows each scene's figures as soon as they exist, even when the output goes to a
            // pipe or a file and would be buffered.
            std::fflush(stdout);
        }
        if (composited) {
            compositor.kill();
            compositor.waitForFinished();
        }
    }
    // Neither child is waited for to end by itself: the animation runs until stopped, and the
    // sound is made longer than the recordings need.
    animation.kill();
    animation.waitForFinished();
    player.kill();
    player.waitForFinished();
    std::printf("x264 preset %s, %d s each, movies in %s\n", qPrintable(preset), seconds, qPrintable(folder));
    if (!jsonPath.isEmpty()) {
        QFile out(jsonPath);
        out.open(QIODevice::WriteOnly);
        out.write(QJsonDocument(report).toJson());
    }
    return 0;
}
