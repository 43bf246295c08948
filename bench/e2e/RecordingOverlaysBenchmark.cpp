// What the recording overlays cost, through a running instance: a whole 1920x1080 monitor at
// 60 fps with 10 clicks, the cursor halo, 20 keystrokes and 5 s of drawing, beside the same
// recording without effects (the instance's CPU time while it records, alternating the two); and
// a key press to its badge on the screen beside screenkey's on the same display.
//
// Each recording starts a fresh instance (the options are read at its start), asks for a recording
// by URL, drags the whole monitor and clicks Record; the same pointer and key script plays in both.
// Needs a display with a window manager, xdotool, xcompmgr, trayer, and screenkey for the peer
// (skipped without it; it is timed on the bare server).
#include "RecordingSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/TestScreenContent.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <X11/keysym.h>

#include <cstdio>
#include <unistd.h>

using namespace EndToEnd;

namespace {

// User and system time of `pid` so far, in ms.
double cpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

QImage grab(const QRect& r) {
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

bool differs(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return true;
    int changed = 0;
    for (int y = 0; y < a.height(); y += 2)
        for (int x = 0; x < a.width(); x += 2)
            if (a.pixel(x, y) != b.pixel(x, y) && ++changed > 40)
                return true;
    return false;
}

// Presses Ctrl+Shift+`letter` and waits for `region` to change; ms, or none after 3 s.
std::optional<double> keyToScreen(KeySender& keys, xcb_keysym_t letter, const QRect& region) {
    const QImage before = grab(region);
    const auto t0 = Clock::now();
    keys.chord({XK_Control_L, XK_Shift_L, letter});
    while (msSince(t0) < 3000) {
        if (differs(grab(region), before))
            return msSince(t0);
        QThread::msleep(1);
    }
    return std::nullopt;
}

const xcb_keysym_t letters[] = {XK_b, XK_d, XK_f, XK_g, XK_h, XK_j, XK_k, XK_l, XK_m, XK_n,
                                XK_o, XK_q, XK_u, XK_v, XK_w, XK_y, XK_i, XK_e, XK_t, XK_z};

struct Recorded {
    double cpuMs = -1;
    std::vector<double> keyToBadge;
};

// One recording of the script in a fresh instance; `effects` turns the overlays on.
std::optional<Recorded> record(const QString& launcher, const QString& root, BenchUser::User user,
                               bool effects, int badgeSamples) {
    QDir(root).removeRecursively();
    const Folders folders = makeFolders(root, user);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        UserDefaults defaults(BenchUser::defaultsPath(folders.home));
        defaults.set(QStringLiteral("exportLocation"), folders.out);
        defaults.set(QStringLiteral("recording.fps"), 60);
        defaults.set(QStringLiteral("recording.captureAudio"), false);
        defaults.set(QStringLiteral("recording.highlightClicks"), effects);
        defaults.set(QStringLiteral("recording.highlightCursor"), effects);
        defaults.set(QStringLiteral("recording.showKeystrokes"), effects);
        // The pen on Ctrl+Alt+P (stored key code 35, Control and Option).
        defaults.set(QStringLiteral("togglePenRecordingShortcut"),
                     QByteArrayLiteral("{\"keyCode\":35,\"modifiers\":786432}"));
        defaults.synchronize();
    }
    QProcess app;
    const auto launched = launchInstance(app, launcher, folders.home);
    if (!launched)
        return std::nullopt;
    const auto finish = qScopeGuard([&] {
        app.terminate();
        app.waitForFinished(5000);
    });
    Pointer pointer;
    KeySender keys;
    if (!openRecordPanel(*launched, launcher, folders.home, 0, pointer, screen.topLeft() + QPoint(1, 1),
                         screen.bottomRight()))
        return std::nullopt;
    const QPoint origin = windowRect(QStringLiteral("Recording controls")).topLeft();
    pointer.moveTo(origin + QPoint(16 + 150, 16 + 16 + 18));
    QTest::qWait(200);
    pointer.click();
    if (!waitForCount(folders.home, QStringLiteral("Recording writer session started"), 1, 20000)) {
        std::fprintf(stderr, "the recording did not start\n%s\n",
                     qPrintable(logText(folders.home).right(3000)));
        return std::nullopt;
    }
    const double cpuAtStart = cpuMs(app.processId());

    const QPoint middle = screen.center();
    for (int i = 0; i < 10; ++i) {
        pointer.moveTo(middle + QPoint(-300 + 60 * i, -200 + 20 * i));
        QTest::qWait(150);
        pointer.click();
        QTest::qWait(150);
    }
    for (int i = 0; i < 20; ++i) {
        keys.chord({XK_Control_L, XK_Shift_L, letters[i]});
        QTest::qWait(150);
    }
    if (effects) {
        keys.chord({XK_Control_L, XK_Alt_L, XK_p});
        QTest::qWait(300);
    }
    // 5 s of strokes.
    const auto drawing = Clock::now();
    for (int i = 0; msSince(drawing) < 5000; ++i) {
        const QPoint from = middle + QPoint(-400 + (i % 8) * 100, -250 + (i % 5) * 100);
        pointer.drag(from, from + QPoint(180, 60));
        QTest::qWait(40);
    }
    const double cpuAtEnd = cpuMs(app.processId());

    Recorded out;
    out.cpuMs = cpuAtEnd - cpuAtStart;
    if (effects) {
        // The badge: bottom centre of the recorded monitor. Each key waits for the last badge to go.
        const QRect badge(middle.x() - 300, screen.bottom() - 200, 600, 180);
        QTest::qWait(2600);
        for (int i = 0; i < badgeSamples; ++i) {
            if (const auto ms = keyToScreen(keys, letters[i % 20], badge))
                out.keyToBadge.push_back(*ms);
            QTest::qWait(2600);
        }
    }
    keys.chord({XK_Shift_L, XK_Alt_L, XK_r});
    if (!waitForCount(folders.home, QStringLiteral("Recording cleanup {"), 1, 60000))
        std::fprintf(stderr, "the recording did not stop\n");
    // How many frames each wrote: the effects change the screen, and every change is a frame.
    const QString log = logText(folders.home);
    const qsizetype at = log.indexOf(QStringLiteral("appendedFrames="));
    if (at >= 0)
        std::fprintf(stderr, "%s: %s\n", effects ? "with effects" : "without effects",
                     qPrintable(log.mid(at, log.indexOf(u',', at) - at)));
    QTest::qWait(500);
    return out;
}

// screenkey's key press to its window showing the key, on the same display.
std::vector<double> screenkeyLatencies(int samples) {
    std::vector<double> out;
    if (QStandardPaths::findExecutable(QStringLiteral("screenkey")).isEmpty()) {
        std::fprintf(stderr, "screenkey is not installed: no peer figure\n");
        return out;
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect region(screen.center().x() - 300, screen.bottom() - 200, 600, 180);
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QStringLiteral("screenkey"),
               {"--no-systray", "-t", "1", "-p", "fixed", "-g",
                QStringLiteral("600x120+%1+%2").arg(region.x()).arg(region.y() + 30)});
    if (!peer.waitForStarted()) {
        std::fprintf(stderr, "screenkey did not start\n");
        return out;
    }
    QTest::qWait(4000);
    KeySender keys;
    for (int i = 0; i < samples; ++i) {
        if (const auto ms = keyToScreen(keys, letters[i % 20], region))
            out.push_back(*ms);
        QTest::qWait(2000);
    }
    peer.terminate();
    if (!peer.waitForFinished(3000))
        peer.kill();
    return out;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    const auto arguments = parseArguments(argc, argv, 3);
    if (!arguments)
        return 2;
    QTemporaryDir dir;
    // A tray host, as a person's desktop has: the tray icon then stops a whole-monitor recording
    // and the bar stays out of the picture. Without one the bar is recorded too.
    QProcess tray;
    tray.start(QStringLiteral("trayer"),
               {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                QStringLiteral("--height"), QStringLiteral("24")});
    if (!tray.waitForStarted())
        std::fprintf(stderr, "trayer is missing: the recording bar shows in the recordings\n");
    const auto stopTray = qScopeGuard([&] {
        tray.kill();
        tray.waitForFinished();
    });
    // Something to record and to click on, under the whole monitor.
    TestScreenContent::DesktopWindow desktop;
    desktop.setGeometry(QGuiApplication::primaryScreen()->virtualGeometry());
    desktop.show();
    if (!QTest::qWaitForWindowExposed(&desktop))
        std::fprintf(stderr, "the backdrop window was not exposed\n");
    QTest::qWait(300);

    // Without a compositor the recorder writes a frame only where the screen changed, and leaves
    // our own windows out by reading back what lies beneath them: there the effects, which change
    // the screen, bring frames a still desktop would not have. Under xcompmgr every frame is
    // written either way, and the ratio is what the effects themselves cost.
    struct Scenario {
        const char* name;
        bool composited;
        std::vector<double> plain, withEffects, ratios, badges;
    };
    std::vector<Scenario> scenarios{{"bare server", false, {}, {}, {}, {}},
                                    {"under xcompmgr", true, {}, {}, {}, {}}};
    for (int i = 0; i < arguments->runs; ++i)
        for (Scenario& scenario : scenarios) {
            QProcess compositor;
            if (scenario.composited) {
                compositor.start(QStringLiteral("xcompmgr"), {});
                if (!compositor.waitForStarted()) {
                    std::fprintf(stderr, "xcompmgr did not start\n");
                    continue;
                }
            }
            QTest::qWait(500);
            const auto a = record(arguments->launcher, dir.filePath("plain"), arguments->user, false, 0);
            const auto b = record(arguments->launcher, dir.filePath("effects"), arguments->user, true, 5);
            if (compositor.state() == QProcess::Running) {
                compositor.terminate();
                compositor.waitForFinished(3000);
                QTest::qWait(500);
            }
            if (!a || !b || a->cpuMs <= 0 || b->cpuMs <= 0) {
                std::fprintf(stderr, "run %d failed\n", i + 1);
                return 1;
            }
            scenario.plain.push_back(a->cpuMs);
            scenario.withEffects.push_back(b->cpuMs);
            scenario.ratios.push_back(b->cpuMs / a->cpuMs);
            scenario.badges.insert(scenario.badges.end(), b->keyToBadge.begin(), b->keyToBadge.end());
            std::fprintf(stderr, "run %d, %s: CPU without effects %.0f ms, with %.0f ms (x%.2f)\n", i + 1,
                         scenario.name, a->cpuMs, b->cpuMs, scenario.ratios.back());
        }
    // The peer on the bare server, as many times as ours was timed there.
    const std::vector<double> peer = screenkeyLatencies(int(scenarios.front().badges.size()));
    const QString script = QStringLiteral("1920x1080 at 60 fps: 10 clicks, 20 keys, 5 s of drawing");
    for (const Scenario& scenario : scenarios) {
        const QString name = QString::fromLatin1(scenario.name);
        report(qPrintable(name + QStringLiteral(", without effects: CPU")), statsOf(scenario.plain), script);
        report(qPrintable(name + QStringLiteral(", every effect: CPU")), statsOf(scenario.withEffects),
               script);
        const Stats ratio = statsOf(scenario.ratios);
        std::printf("%-44s median %8.3f      p95 %8.3f      (%d runs, goal <= 1.10)\n",
                    qPrintable(name + QStringLiteral(", CPU ratio effects / none")), ratio.median, ratio.p95,
                    ratio.samples);
    }
    for (const Scenario& scenario : scenarios)
        report(qPrintable(QString::fromLatin1(scenario.name) + QStringLiteral(": key press -> badge shown")),
               statsOf(scenario.badges));
    report("screenkey, bare server: key press -> key shown", statsOf(peer));
    if (!peer.empty() && !scenarios.front().badges.empty())
        std::printf("%-44s %8.2f x (goal <= 1.0)\n", "bare server: badge latency, ours / screenkey",
                    statsOf(scenarios.front().badges).median / statsOf(peer).median);
    return 0;
}
