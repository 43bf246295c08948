// Recordings started as a person starts them (the record route, a drag on the selection overlay,
// Record, the bar), beside `ffmpeg -f x11grab` on the same desktop in the same run: the distinct
// frames each keeps of a busy screen, the longest gap between two of them and the processor time
// per frame, at 30 and 60 fps, of the whole screen and of an area, without and with xcompmgr, with
// nothing of ours and with a pin over the recorded rectangle.
//
// A window changes colour every 10 ms inside the rectangle, so every frame grabbed differs from
// the last; each movie's frames are hashed as ffmpeg decodes them (framehash, adler32: cheap enough
// not to hold the peer's grabs back). Our processor time is
// the instance's, from the recording's start to its stop request; the peer's is ffmpeg's own
// (-benchmark). Needs a display with a window manager, xcompmgr, ffmpeg and xdotool.
// ZR_BENCH_FPS=30 or 60 runs that rate alone; ZR_BENCH_LOG prints each recording's frame diagnostics.
#include "RecordingSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/TestScreenContent.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace EndToEnd;

namespace {

class HueClock : public QWidget {
public:
    HueClock() {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_timer.start(4);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromHsv(int(m_clock.elapsed() * 360 / 1000 % 360), 255, 230));
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// What one movie holds: its distinct pictures, the longest time between two of them (ms).
struct Frames {
    int distinct = 0;
    double longestGapMs = 0;
};

Frames framesOf(const QByteArray& framehash) {
    Frames f;
    double timeBase = 0;
    QString last;
    std::optional<double> lastChange;
    QSet<QString> seen;
    static const QRegularExpression tb(QStringLiteral(R"(^#tb 0: (\d+)/(\d+))"));
    for (const QString& line : QString::fromUtf8(framehash).split(u'\n', Qt::SkipEmptyParts)) {
        if (const auto m = tb.match(line); m.hasMatch()) {
            timeBase = m.captured(1).toDouble() / m.captured(2).toDouble();
            continue;
        }
        if (line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u',');
        if (fields.size() < 6 || fields[0].trimmed() != QLatin1String("0"))
            continue;
        const QString hash = fields[5].trimmed();
        const double t = fields[2].trimmed().toDouble() * timeBase * 1000;
        seen.insert(hash);
        if (hash != last) {
            if (lastChange)
                f.longestGapMs = std::max(f.longestGapMs, t - *lastChange);
            lastChange = t;
            last = hash;
        }
    }
    f.distinct = int(seen.size());
    return f;
}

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

double load() {
    double l[1] = {0};
    return getloadavg(l, 1) == 1 ? l[0] : 0;
}

struct Result {
    Frames frames;
    double cpuPerFrameMs = 0;
    double seconds = 0;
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
    TestScreenContent::DesktopWindow desktop;
    desktop.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    desktop.setAttribute(Qt::WA_ShowWithoutActivating);
    desktop.setGeometry(QRect(0, 0, screen.width(), screen.height() - 20));
    desktop.show();
    if (!QTest::qWaitForWindowExposed(&desktop))
        std::fprintf(stderr, "the backdrop window was not exposed\n");
    HueClock clock; // left of where a pin of the whole screen goes, inside both rectangles
    clock.setGeometry(QRect(20, 400, 200, 200));
    clock.show();
    if (!QTest::qWaitForWindowExposed(&clock))
        std::fprintf(stderr, "the clock window was not exposed\n");

    Pointer pointer;
    KeySender keys;
    Compositor compositor;
    bool failed = false;
    std::printf("%-4s %-6s %-10s %-7s | %-21s | %-17s | %-19s | %s\n", "fps", "scope", "display", "ours",
                "distinct: ours/peer", "gap ms: ours/peer", "CPU ms/f: ours/peer", "load");
    const int onlyFps = qEnvironmentVariableIntValue("ZR_BENCH_FPS"); // 0: both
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
        int recordings = 0;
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
                    pointer.moveTo(QPoint(screen.width() / 2, screen.height() - 2));
                    const double cpuStart = cpuMs(app.processId());
                    spin(seconds * 1000);
                    const double cpuUsed = cpuMs(app.processId()) - cpuStart;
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
                    QProcess hash;
                    hash.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", movie, "-an", "-f",
                                                          "framehash", "-hash", "adler32", "-"});
                    hash.waitForFinished(120000);
                    Result ours{framesOf(hash.readAllStandardOutput()), 0, double(seconds)};
                    ours.cpuPerFrameMs = ours.frames.distinct ? cpuUsed / ours.frames.distinct : 0;
                    QFile::remove(movie);

                    // The peer: the same rectangle and rate on the same desktop, hashed as it grabs.
                    QProcess peer;
                    peer.start(QStringLiteral("ffmpeg"),
                               {"-v",
                                "info",
                                "-nostats",
                                "-benchmark",
                                "-f",
                                "x11grab",
                                "-framerate",
                                QString::number(fps),
                                "-video_size",
                                QStringLiteral("%1x%2").arg(rect.width()).arg(rect.height()),
                                "-i",
                                QStringLiteral("%1+%2,%3").arg(display).arg(rect.x()).arg(rect.y()),
                                "-t",
                                QString::number(seconds),
                                "-fps_mode",
                                "passthrough",
                                "-f",
                                "framehash",
                                "-hash",
                                "adler32",
                                "-"});
                    QElapsedTimer peerClock;
                    peerClock.start();
                    while (peer.state() != QProcess::NotRunning &&
                           peerClock.elapsed() < (seconds + 30) * 1000)
                        QTest::qWait(50);
                    const QString bench = QString::fromUtf8(peer.readAllStandardError());
                    static const QRegularExpression times(
                        QStringLiteral(R"(utime=([0-9.]+)s stime=([0-9.]+)s)"));
                    const auto m = times.match(bench);
                    Result theirs{framesOf(peer.readAllStandardOutput()), 0, double(seconds)};
                    if (m.hasMatch() && theirs.frames.distinct)
                        theirs.cpuPerFrameMs = (m.captured(1).toDouble() + m.captured(2).toDouble()) * 1000 /
                                               theirs.frames.distinct;
                    const double ratio =
                        theirs.frames.distinct ? double(ours.frames.distinct) / theirs.frames.distinct : 0;
                    if (qEnvironmentVariableIsSet("ZR_BENCH_LOG")) {
                        const QString log = logText(home);
                        const qsizetype at = log.lastIndexOf(QStringLiteral("Recording frame diagnostics {"));
                        if (at >= 0)
                            std::fprintf(stderr, "%s\n", qPrintable(log.mid(at).section(u'\n', 0, 0)));
                    }
                    if (const int started = startedFps(logText(home)); started != fps)
                        std::fprintf(stderr, "the recording ran at %d fps, not %d\n", started, fps);
                    std::printf(
                        "%-4d %-6s %-10s %-7s | %4d / %4d (%.3f)   | %6.0f / %6.0f   | %6.2f / %6.2f     | "
                        "%.1f-%.1f\n",
                        fps, whole ? "screen" : "area", composited ? "xcompmgr" : "bare",
                        pinned ? "pin" : "nothing", ours.frames.distinct, theirs.frames.distinct, ratio,
                        ours.frames.longestGapMs, theirs.frames.longestGapMs, ours.cpuPerFrameMs,
                        theirs.cpuPerFrameMs, loadBefore, load());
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
