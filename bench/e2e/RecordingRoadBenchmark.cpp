// Recordings started as a person starts them (the record route, a drag on the selection overlay,
// Record, the bar), beside `ffmpeg -f x11grab` on the same desktop in the same run: the changes
// from one frame to the next each keeps of a busy screen, the longest time between two, and the
// processor time, at 30 and 60 fps, of the whole screen and of an area, without and with xcompmgr,
// with nothing of ours and with a pin over the recorded rectangle.
//
// The desktop beneath everything is a window that redraws all of itself every few milliseconds,
// so the pin lies over a window that changes everywhere each frame. A clock window inside the
// rectangle shows a counter of 4 ms ticks as bars (a pattern that never repeats in a run), so every
// frame grabbed differs from the last. The peer records the same rectangle in the same seconds as
// ours and encodes as we do (libx264 at our preset, rate and options). Both sides are read the
// same way: each movie decoded by ffmpeg from its file over the same seconds from its first frame
// (both record a second longer, so that they have them all), the counter read from each frame, a change
// counted where it differs from the frame before, the longest gap and the span the moments the
// counters show. With a pin a second clock lies across the pin's lower edge, beneath it:
// the frames of ours whose rows beneath the pin and beside it differ by one tick, and by more ("mixed:
// 1+more"). Our processor time is the instance's from the recording's start to its stop request,
// the peer's is ffmpeg's own
// (-benchmark), both as a share of one core; beside them our compose stage's mean and longest time
// (its first frame over a window beneath ours waits for that window's repaint). Needs a display
// with a window manager, xcompmgr, ffmpeg and xdotool. ZR_BENCH_FPS=30 or 60 runs that rate alone;
// ZR_BENCH_LOG prints each recording's frame diagnostics.
#include "RecordingSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/CounterClock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace EndToEnd;

namespace {

// A desktop whose every pixel changes at each repaint, a few milliseconds apart: the colour moves
// on with the time, and lines of text over it.
class ChangingDesktop : public QWidget {
public:
    ChangingDesktop() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_timer.start(8);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const qint64 ms = m_clock.elapsed();
        p.fillRect(rect(), QColor::fromHsv(int(ms / 8 % 360), 160, 120 + int(ms / 8 % 2) * 40));
        p.setPen(Qt::white);
        for (int y = 0; y < height(); y += 40)
            for (int x = 0; x < width(); x += 420)
                p.drawText(x + 16, y + 26, QStringLiteral("The quick brown fox %1").arg(ms + x + y));
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// The processor time of a process so far, in ms.
double cpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(stat.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(u')') + 2).split(u' ');
    // utime and stime: the 14th and 15th fields, the 12th and 13th after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1000.0 /
           double(sysconf(_SC_CLK_TCK));
}

// Runs the event loop for `ms` (QTest::qWait sleeps between its turns, which would slow the clock).
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The frame rate the last recording started with, by its log.
int startedFps(const QString& log) {
    static const QRegularExpression fps(QStringLiteral(R"(Recording started \{[^}]*fps=(\d+))"));
    int found = 0;
    for (auto it = fps.globalMatch(log); it.hasNext();)
        found = it.next().captured(1).toInt();
    return found;
}

// How the recorder encodes, for the peer to encode alike: libx264 at the same preset, average rate
// (the recording's own, by its log), high profile, a key frame a second, no B-frames, no look-ahead,
// and the same threads (within a frame below 60 frames a second, across frames at 60).
QStringList peerEncoding(const QString& log, int fps, QSize size) {
    static const QRegularExpression rate(
        QStringLiteral(R"(Video encoding settings \{[^}]*bitrateBps=(\d+))"));
    QString bitrate;
    for (auto it = rate.globalMatch(log); it.hasNext();)
        bitrate = it.next().captured(1);
    const bool acrossFrames = fps >= 60;
    const bool large = qint64(size.width()) * size.height() > 1920 * 1088;
    const int threads = acrossFrames ? (large ? 6 : 3) : large ? 8 : 4;
    QStringList args{"-c:v",
                     "libx264",
                     "-preset",
                     "veryfast",
                     "-profile:v",
                     "high",
                     "-pix_fmt",
                     "yuv420p",
                     "-g",
                     QString::number(fps),
                     "-bf",
                     "0",
                     "-threads",
                     QString::number(threads),
                     "-x264-params",
                     acrossFrames ? "force-cfr=1:rc-lookahead=0:sync-lookahead=0"
                                  : "force-cfr=1:rc-lookahead=0:sync-lookahead=0:sliced-threads=1"};
    if (!bitrate.isEmpty())
        args << "-b:v" << bitrate;
    return args;
}

double load() {
    double l[1] = {0};
    return getloadavg(l, 1) == 1 ? l[0] : 0;
}

struct Result {
    CounterClock::Frames frames;
    double cpuPercent = 0; // of one core
};

class Compositor {
public:
    ~Compositor() { stop(); }
    void start() {
        m_process.start(QStringLiteral("xcompmgr"), {});
        m_process.waitForStarted(5000);
        QTest::qWait(1500); // the manager's selection, its first paint and our windows following it
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(5000);
        QTest::qWait(1500);
    }

private:
    QProcess m_process;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    const auto arguments = parseArguments(argc, argv, 6);
    if (!arguments)
        return 2;
    const QString launcher = arguments->launcher;
    const int seconds = std::max(2, arguments->runs); // "runs": the seconds of each recording
    QTemporaryDir dir;
    const Folders folders = makeFolders(dir.path(), arguments->user);
    const QString home = folders.home;
    const QString out = folders.out;
    const QString display = qEnvironmentVariable("DISPLAY");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect area(0, 100, 1280, 720);

    // A managed window under everything, as a person's desktop has (one the size of the monitor a
    // window manager takes for a full-screen one, over our floating windows), never focused.
    ChangingDesktop desktop;
    desktop.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    desktop.setAttribute(Qt::WA_ShowWithoutActivating);
    desktop.setGeometry(QRect(0, 0, screen.width(), screen.height() - 20));
    desktop.show();
    if (!QTest::qWaitForWindowExposed(&desktop))
        std::fprintf(stderr, "the backdrop window was not exposed\n");
    // Left of where a pin goes, inside both rectangles.
    CounterClock::Window clock(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                               Qt::WindowStaysOnTopHint);
    clock.move(20, 400);
    clock.show();
    if (!QTest::qWaitForWindowExposed(&clock))
        std::fprintf(stderr, "the clock window was not exposed\n");
    // Across the pin's lower edge once there is one, beneath it: a managed window that never takes
    // the focus.
    CounterClock::Window straddling(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    straddling.setAttribute(Qt::WA_ShowWithoutActivating);
    QRect pin;
    QString pinId;

    Pointer pointer;
    KeySender keys;
    Compositor compositor;
    bool failed = false;
    std::printf("%-4s %-6s %-10s %-7s | %-26s | %-17s | %-17s | %-17s | %-15s | %-11s | %s\n", "fps", "scope",
                "display", "ours", "changes: ours/peer (of)", "gap ms: ours/peer", "span s: ours/peer",
                "CPU %: ours/peer", "compose ms: mean/max", "mixed: 1+more", "load");
    const int onlyFps = qEnvironmentVariableIntValue("ZR_BENCH_FPS"); // 0: both
    // The log holds every instance's lines: the counts go on from one instance to the next.
    int recordings = 0;
    for (const int fps : {30, 60}) {
        if (onlyFps && fps != onlyFps)
            continue;
        {
            UserDefaults defaults(BenchUser::defaultsPath(home));
            defaults.set(QStringLiteral("exportLocation"), out);
            defaults.set(QStringLiteral("recording.fps"), fps);
            defaults.set(QStringLiteral("recording.captureAudio"), false);
            defaults.set(QStringLiteral("floatingScreenshot.enabled"), true);
            defaults.set(QStringLiteral("migration.quorDefaults.v1"), true);
            defaults.set(QStringLiteral("afterCaptureActions"),
                         QByteArray(R"({"save":{"screenshot":true},"showQuickAccess":{"screenshot":true}})"));
            defaults.set(QStringLiteral("floatingScreenshot.autoDismissDelay"), 3600.0);
            defaults.synchronize();
        }
        QProcess app;
        const auto launched = launchInstance(app, launcher, home);
        if (!launched)
            return 1;
        const QProcessEnvironment env = *launched;
        for (const bool pinned : {qEnvironmentVariableIsSet("ZR_BENCH_PIN_FIRST"),
                                  !qEnvironmentVariableIsSet("ZR_BENCH_PIN_FIRST")}) {
            if (pinned) {
                // A capture's card, pinned with its shortcut while the pointer rests on it.
                QProcess request;
                request.setProcessEnvironment(env);
                request.start(launcher, {QStringLiteral("zurivedizoduvu://capture/fullscreen")});
                request.waitForFinished(20000);
                const int pins = int(logText(home).count(QStringLiteral("Quick access item pinned")));
                const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
                const QPoint card(available.right() + 1 - 20 - 102, available.bottom() + 1 - 20 - 12 - 56);
                QElapsedTimer waited;
                waited.start();
                const QString armed = QStringLiteral("Quick access hover shortcuts armed");
                const qsizetype armedBefore = logText(home).count(armed);
                while (logText(home).count(armed) == armedBefore && waited.elapsed() < 15000) {
                    pointer.moveTo(card - QPoint(10, 0));
                    QTest::qWait(50);
                    pointer.moveTo(card);
                    QTest::qWait(200);
                }
                const auto ours = [&] {
                    QProcess search;
                    search.start(QStringLiteral("xdotool"),
                                 {"search", "--onlyvisible", "--pid", QString::number(app.processId()), "."});
                    search.waitForFinished(5000);
                    return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
                };
                const QStringList before = ours();
                keys.chord({XK_Control_L, XK_p});
                if (!waitForCount(home, QStringLiteral("Quick access item pinned"), pins + 1, 10000)) {
                    std::fprintf(stderr, "no pin\n");
                    for (const QString& line : logText(home).split(u'\n'))
                        if (line.contains(QStringLiteral("Quick access")) ||
                            line.contains(QStringLiteral("capture")))
                            std::fprintf(stderr, "%s\n", qPrintable(line.left(240)));
                    failed = true;
                    break;
                }
                pointer.moveTo(QPoint(5, 5));
                QTest::qWait(1000);
                // The pin: the new window of ours, off the origin a new window maps at first and
                // not the card's panel.
                for (const QString& id : ours()) {
                    const QRect r = windowGeometry(id);
                    if (!before.contains(id) && !r.isEmpty() && r.topLeft() != QPoint(0, 0) &&
                        !r.contains(card)) {
                        pin = r;
                        pinId = id;
                    }
                }
                std::fprintf(stderr, "the pin: %d,%d %dx%d\n", pin.x(), pin.y(), pin.width(), pin.height());
                if (!pin.isEmpty()) {
                    straddling.move(pin.left() + 300, pin.bottom() + 1 - CounterClock::height / 2);
                    straddling.show();
                    if (!QTest::qWaitForWindowExposed(&straddling))
                        std::fprintf(stderr, "the clock across the pin was not exposed\n");
                    // Mapped after the pin, it may lie above it: the pin goes on top.
                    QProcess raise;
                    raise.start(QStringLiteral("xdotool"), {"windowraise", pinId});
                    raise.waitForFinished(5000);
                    QTest::qWait(300);
                }
            } else {
                straddling.hide();
                pin = QRect();
            }
            for (const bool composited : {false, true}) {
                if (composited)
                    compositor.start();
                for (const bool whole : {true, false}) {
                    const QRect rect = whole ? screen : area;
                    const double loadBefore = load();
                    // Ours: the route, the drag, Record, the count, some seconds, the shortcut.
                    if (!openRecordPanel(env, launcher, home, recordings, pointer,
                                         whole ? QPoint(1, 1) : rect.topLeft(),
                                         whole ? QPoint(screen.width() - 1, screen.height() - 1)
                                               : rect.bottomRight() + QPoint(1, 1))) {
                        failed = true;
                        break;
                    }
                    const QRect panel = windowRect(QStringLiteral("Recording controls"));
                    pointer.moveTo(panel.topLeft() + QPoint(16 + 150, 16 + 16 + 18));
                    QTest::qWait(200);
                    pointer.click();
                    if (!waitForCount(home, QStringLiteral("Recording started {"), recordings + 1, 20000)) {
                        std::fprintf(stderr, "no recording\n");
                        failed = true;
                        break;
                    }
                    // The peer records the same rectangle over the same seconds, and encodes as we
                    // do: libx264 at our preset, rate, profile, key-frame interval, threads and
                    // options, so that the processor columns compare.
                    const QString peerMovie = QDir(dir.path()).filePath(QStringLiteral("peer.mp4"));
                    QFile::remove(peerMovie);
                    QProcess peer;
                    peer.start(
                        QStringLiteral("ffmpeg"),
                        QStringList{"-v", "info", "-nostats", "-benchmark", "-y", "-f", "x11grab",
                                    "-framerate", QString::number(fps), "-video_size",
                                    QStringLiteral("%1x%2").arg(rect.width()).arg(rect.height()), "-i",
                                    QStringLiteral("%1+%2,%3").arg(display).arg(rect.x()).arg(rect.y()), "-t",
                                    QString::number(seconds + 1)} +
                            peerEncoding(logText(home), fps, rect.size()) + QStringList{peerMovie});
                    pointer.moveTo(QPoint(screen.width() / 2, screen.height() - 2));
                    // Longer than the seconds read, so that the movie has them all from its first
                    // frame whenever that came.
                    const double cpuStart = cpuMs(app.processId());
                    QElapsedTimer recorded;
                    recorded.start();
                    spin(seconds * 1000 + 1000);
                    const double cpuUsed = cpuMs(app.processId()) - cpuStart;
                    const double recordedMs = double(recorded.elapsed());
                    keys.chord({XK_Shift_L, XK_Alt_L, XK_r});
                    if (!waitForCount(home, QStringLiteral("Recording stopped {hasOutput=true"),
                                      recordings + 1, 60000)) {
                        std::fprintf(stderr, "the recording did not stop\n");
                        failed = true;
                        break;
                    }
                    ++recordings;
                    QTest::qWait(500);
                    // The result panel goes with Escape once it has the keyboard.
                    keys.chord({XK_Escape});
                    QTest::qWait(800);
                    QString movie;
                    for (const QFileInfo& f :
                         QDir(out).entryInfoList({"*.mp4", "*.mov"}, QDir::Files, QDir::Time))
                        if (movie.isEmpty())
                            movie = f.filePath();
                    // The clock over everything counts; the one across the pin's edge, where it
                    // lies in the rectangle, tells whether a frame shows one moment.
                    const QRect read = clock.geometry().translated(-rect.topLeft());
                    Result ours{CounterClock::framesOf(CounterClock::readMovie(movie, read, seconds)),
                                cpuUsed * 100 / recordedMs};
                    if (straddling.isVisible() && rect.contains(straddling.geometry())) {
                        const QRect across = straddling.geometry().translated(-rect.topLeft());
                        const auto edge =
                            CounterClock::framesOf(CounterClock::readMovie(movie, across, seconds), true);
                        ours.frames.mixed = edge.mixed;
                        ours.frames.apart = edge.apart;
                    }
                    QFile::remove(movie);

                    // The peer's movie, read as ours is.
                    QElapsedTimer peerClock;
                    peerClock.start();
                    while (peer.state() != QProcess::NotRunning &&
                           peerClock.elapsed() < (seconds + 30) * 1000)
                        QTest::qWait(50);
                    const QString bench = QString::fromUtf8(peer.readAllStandardError());
                    static const QRegularExpression times(
                        QStringLiteral(R"(utime=([0-9.]+)s stime=([0-9.]+)s)"));
                    const auto m = times.match(bench);
                    Result theirs{CounterClock::framesOf(CounterClock::readMovie(peerMovie, read, seconds)),
                                  0};
                    QFile::remove(peerMovie);
                    // Over the seconds it recorded, as ours is over its own.
                    if (m.hasMatch())
                        theirs.cpuPercent =
                            (m.captured(1).toDouble() + m.captured(2).toDouble()) * 100 / (seconds + 1);
                    else
                        std::fprintf(stderr, "the peer said no times: %s\n", qPrintable(bench.right(400)));
                    const double ratio =
                        theirs.frames.changes ? double(ours.frames.changes) / theirs.frames.changes : 0;
                    const QString log = logText(home);
                    const QString diagnostics =
                        log.mid(log.lastIndexOf(QStringLiteral("Recording frame diagnostics {")))
                            .section(u'\n', 0, 0);
                    if (qEnvironmentVariableIsSet("ZR_BENCH_LOG"))
                        std::fprintf(stderr, "%s\n", qPrintable(diagnostics));
                    if (const int started = startedFps(log); started != fps)
                        std::fprintf(stderr, "the recording ran at %d fps, not %d\n", started, fps);
                    // The stage's mean and longest time by the recording's own diagnostics.
                    static const QRegularExpression compose(
                        QStringLiteral(R"(composeMs=([0-9.]+)/([0-9.]+))"));
                    const auto composed = compose.match(diagnostics);
                    std::printf(
                        "%-4d %-6s %-10s %-7s | %4d / %4d (%.3f) of %4d | %6.0f / %6.0f   | %6.2f / %6.2f   "
                        "| %6.0f / %6.0f   | "
                        "%6.2f / %6.0f     | %-11s | %.1f-%.1f\n",
                        fps, whole ? "screen" : "area", composited ? "xcompmgr" : "bare",
                        pinned ? "pin" : "nothing", ours.frames.changes, theirs.frames.changes, ratio,
                        seconds * fps, ours.frames.longestGapMs, theirs.frames.longestGapMs,
                        ours.frames.spanMs / 1000, theirs.frames.spanMs / 1000, ours.cpuPercent,
                        theirs.cpuPercent, composed.captured(1).toDouble(), composed.captured(2).toDouble(),
                        ours.frames.mixed < 0 ? "-"
                                              : qPrintable(QStringLiteral("%1+%2 of %3")
                                                               .arg(ours.frames.mixed - ours.frames.apart)
                                                               .arg(ours.frames.apart)
                                                               .arg(ours.frames.frames)),
                        loadBefore, load());
                    std::fflush(stdout);
                }
                if (composited)
                    compositor.stop();
                if (failed)
                    break;
            }
            if (failed)
                break;
        }
        app.terminate();
        app.waitForFinished(10000);
        if (failed)
            break;
    }
    return failed ? 1 : 0;
}
