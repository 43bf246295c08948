// End-to-end capture timings on the X display of $DISPLAY, the way a user meets them:
//  - key press (XTest) of the full-screen shortcut of a running instance → the file complete in the
//    export folder (its name appearing through inotify, the atomic save's last step), on the plain
//    screen and with our settings window or an annotation editor open (which the capture must leave
//    out), and what the open window adds, in milliseconds and in frames of the screen;
//  - the forwarding launch `zurivedizoduvu zurivedizoduvu://capture/fullscreen` as a whole process
//    (time and peak memory, beside `true`), and its request → file time;
//  - scrot, maim and `flameshot full` as whole processes to their files on the same screen content;
//  - resident memory of our idle instance and of the idle flameshot daemon.
// A returning user unless `--first-launch` is given; a run that gives no file fails the benchmark.
// The screen content is another process's window, which repaints what our hidden windows uncover.
// Usage: bench_capture_e2e <launcher> [runs] [--first-launch]. scripts/bench-capture-e2e sets up
// the displays.
#include "EndToEndSupport.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TestScreenContent.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

using namespace EndToEnd;

namespace {

// The screen content, shown by a child process until it is killed; "shown" on its output once drawn.
// A desktop window as a desktop's file manager shows one, which every window manager keeps beneath
// the others: an override-redirect one stays above our windows (mutter stacks what it manages
// below those), and a capture would have nothing of ours to leave out.
int showDesktop() {
    TestScreenContent::DesktopWindow desktop;
    desktop.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    desktop.setGeometry(QGuiApplication::primaryScreen()->virtualGeometry());
    {
        const auto id = xcb_window_t(desktop.winId());
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const auto intern = [c](const char* name) {
            std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
                &std::free);
            return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        };
        const xcb_atom_t type = intern("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, intern("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &type);
        // Set before the toolkit's map request, which goes on its own connection.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }
    desktop.show();
    if (!QTest::qWaitForWindowExposed(&desktop))
        return 1;
    QTest::qWait(100);
    std::printf("shown\n");
    std::fflush(stdout);
    return QApplication::exec();
}

// The share of sampled pixels of `area` that differ between two captures of one screen.
double differingShare(const QImage& a, const QImage& b, const QRect& area) {
    const QRect r = area & a.rect() & b.rect();
    int samples = 0, differing = 0;
    for (int y = r.top(); y <= r.bottom(); y += 7)
        for (int x = r.left(); x <= r.right(); x += 7) {
            ++samples;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                    std::abs(qBlue(p) - qBlue(q)) >
                24)
                ++differing;
        }
    return samples ? double(differing) / samples : 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    if (argc >= 2 && QByteArray(argv[1]) == "--desktop")
        return showDesktop();
    const auto arguments = parseArguments(argc, argv, 30);
    if (!arguments)
        return 2;
    const QString launcher = arguments->launcher;
    const int runs = arguments->runs;
    QTemporaryDir dir;
    const Folders folders = makeFolders(dir.path(), arguments->user);
    const QString home = folders.home;
    const QString out = folders.out;
    {
        UserDefaults defaults(BenchUser::defaultsPath(home));
        defaults.set(QStringLiteral("exportLocation"), out);
        // Keeps the full-screen capture on its default shortcut, Super+Shift+3.
        defaults.set(QStringLiteral("shortcuts.quorDefaults.v1"), true);
        defaults.synchronize();
    }

    QProcess desktop;
    desktop.start(QApplication::applicationFilePath(), {QStringLiteral("--desktop")});
    while (desktop.waitForReadyRead(10000) && !desktop.readAllStandardOutput().contains("shown")) {
    }
    if (desktop.state() != QProcess::Running) {
        std::printf("the desktop window did not come up\n");
        return 1;
    }
    const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
    std::printf("== screen %dx%d, %d monitor(s), under %s\n", screen.width(), screen.height(),
                int(QGuiApplication::screens().size()),
                qEnvironmentVariable("ZR_TEST_WM", "openbox").toUtf8().constData());

    // Our instance, started as users start it.
    const std::vector<std::string> envStrings = environmentFor(home);
    std::vector<char*> env;
    for (const std::string& s : envStrings)
        env.push_back(const_cast<char*>(s.c_str()));
    env.push_back(nullptr);
    QProcess app;
    QProcessEnvironment qenv;
    for (const std::string& s : envStrings) {
        const size_t eq = s.find('=');
        qenv.insert(QString::fromStdString(s.substr(0, eq)), QString::fromStdString(s.substr(eq + 1)));
    }
    app.setProcessEnvironment(qenv);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(launcher, {});
    if (!app.waitForStarted()) {
        std::fprintf(stderr, "could not start %s\n", qPrintable(launcher));
        return 1;
    }
    QTest::qWait(5000); // launch, shortcut registration, what start-up freed given back, then idle
    const long idleRss = rssKb(app.processId());

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::inotify_add_watch(watch, QFile::encodeName(out).constData(), IN_MOVED_TO | IN_CREATE);
    const auto newest = [&]() {
        const QFileInfoList files =
            QDir(out).entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Time);
        return files.isEmpty() ? qint64(0) : files.first().size();
    };

    const auto stopApp = [&] {
        ::kill(pid_t(app.processId()), SIGTERM);
        app.waitForFinished(5000);
    };
    const auto newestFile = [&] {
        const QFileInfoList files =
            QDir(out).entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Time);
        return files.isEmpty() ? QString() : files.first().filePath();
    };

    // The full-screen shortcut pressed until its file is complete; nothing after 10 s.
    KeySender keys;
    const auto keyToFile = [&]() -> std::optional<double> {
        drain(watch);
        const auto t0 = Clock::now();
        keys.chord({XK_Super_L, XK_Shift_L, XK_3});
        if (!awaitFile(watch, ".png", 10000))
            return std::nullopt;
        return msSince(t0);
    };

    // Key press → file on the plain screen, and with a window of ours open (hidden for the capture,
    // shown again after), in turns: on a shared machine the load drifts between runs, and the ratio
    // of the two comes from the same stretch of it. The settings window, and an annotation editor.
    const QString picture = dir.filePath(QStringLiteral("open-in-the-editor.png"));
    {
        // Squares of four colours: the editor's middle reads as painted (awaitWindow) wherever
        // its zoom puts the picture.
        QImage image(900, 600, QImage::Format_RGB32);
        const QColor colours[] = {{200, 40, 40}, {40, 160, 60}, {40, 60, 200}, {230, 200, 40}};
        QPainter painter(&image);
        for (int y = 0; y < image.height(); y += 30)
            for (int x = 0; x < image.width(); x += 30)
                painter.fillRect(x, y, 30, 30, colours[(x / 30 + 2 * (y / 30)) % 4]);
        painter.end();
        image.save(picture);
    }
    struct OpenWindow {
        const char* name;    // as the figures say it
        std::string request; // what opens it
        std::string title;   // the end of its title
    };
    const std::vector<OpenWindow> openWindows{
        {"settings window", "zurivedizoduvu://settings/general", " — Zelk Rovozizoro"},
        {"annotation editor", picture.toStdString(), "open-in-the-editor.png"},
    };
    ClientWindows x;
    for (const OpenWindow& open : openWindows) {
        const auto isOurs = [&](xcb_window_t w) { return x.title(w).find(open.title) != std::string::npos; };
        const std::string openRow = std::string("ours: key press -> file, ") + open.name + " open";
        std::vector<double> plainTimes, openTimes;
        QImage plainImage;
        double worstShare = 0;
        for (int i = 0; i < runs; ++i) {
            const auto plainMs = keyToFile();
            if (!plainMs) {
                stopApp();
                return failTimedOut("ours: shortcut key press -> file", i, 10000);
            }
            plainTimes.push_back(*plainMs);
            if (plainImage.isNull())
                plainImage = QImage(newestFile());
            QTest::qWait(400);

            runProcess({launcher.toStdString(), open.request}, env.data());
            const auto window = awaitWindow(x, isOurs, 10000);
            if (!window) {
                for (xcb_window_t w : x.clients())
                    std::printf("  client 0x%x \"%s\" viewable %d painted %d\n", w, x.title(w).c_str(),
                                int(x.viewable(w)), int(x.shownAndPainted(w)));
                stopApp();
                return failTimedOut((std::string("ours: ") + open.name + " shown").c_str(), i, 10000);
            }
            const QRect area = x.frameRect(*window);
            QTest::qWait(400);
            const auto openMs = keyToFile();
            if (!openMs) {
                stopApp();
                return failTimedOut(openRow.c_str(), i, 10000);
            }
            openTimes.push_back(*openMs);
            worstShare = std::max(worstShare, differingShare(plainImage, QImage(newestFile()), area));
            // Back after the capture, then closed for the next plain run.
            if (!awaitWindow(x, isOurs, 10000)) {
                stopApp();
                return failTimedOut(
                    (std::string("ours: ") + open.name + " shown again after the capture").c_str(), i, 10000);
            }
            x.close(*window);
            if (!awaitHidden(x, *window, 5000)) {
                stopApp();
                return failTimedOut((std::string("ours: ") + open.name + " closed").c_str(), i, 5000);
            }
            QTest::qWait(400);
        }
        const Stats plain = statsOf(plainTimes), opened = statsOf(openTimes);
        report("ours: shortcut key press -> file", plain, QStringLiteral("%1 bytes").arg(newest()));
        report(openRow.c_str(), opened,
               QStringLiteral("x%1 of the plain road").arg(opened.median / plain.median, 0, 'f', 2));
        // What the window costs, in refreshes of the screen: what hiding it waits for is the
        // compositor's frames, or the clients beneath repainting.
        const double hz = QGuiApplication::primaryScreen()->refreshRate() >= 20
                              ? QGuiApplication::primaryScreen()->refreshRate()
                              : 60;
        const double frameMs = 1000 / hz;
        std::printf("ours: %s open beside the plain screen: median %+.1f ms (%+.1f frames), p95 %+.1f ms "
                    "(%+.1f frames) at %.0f Hz\n",
                    open.name, opened.median - plain.median, (opened.median - plain.median) / frameMs,
                    opened.p95 - plain.p95, (opened.p95 - plain.p95) / frameMs, hz);
        // What the window covered must read as the plain screen in every capture.
        std::printf("ours: %s area differing from the plain capture: at most %.1f %%\n", open.name,
                    worstShare * 100);
        if (worstShare > 0.02) {
            stopApp();
            std::printf("FAILED: a capture shows our %s (or what it left behind)\n", open.name);
            return 1;
        }
    }

    // The forwarding launch, as a whole process and to the file.
    {
        std::vector<double> process, toFile;
        long peak = 0;
        for (int i = 0; i < runs; ++i) {
            drain(watch);
            const auto t0 = Clock::now();
            // Through /usr/bin/time for the peak: a spawned child's own maximum starts at its parent's
            // size (the parent's pages count until exec), so it has to come from a small parent.
            const QString peakFile = dir.filePath(QStringLiteral("peak"));
            const ProcessRun run = runProcess({"/usr/bin/time", "-f", "%M", "-o", peakFile.toStdString(),
                                               launcher.toStdString(), "zurivedizoduvu://capture/fullscreen"},
                                              env.data());
            if (run.ms < 0 || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
                stopApp();
                std::printf("FAILED ours: forwarding launch, run %d did not exit cleanly\n", i + 1);
                return 1;
            }
            process.push_back(run.ms);
            QFile f(peakFile);
            if (f.open(QIODevice::ReadOnly))
                peak = std::max(peak, f.readAll().trimmed().toLong());
            if (!awaitFile(watch, ".png", 10000)) {
                stopApp();
                return failTimedOut("ours: URL request -> file", i, 10000);
            }
            toFile.push_back(msSince(t0));
            QTest::qWait(400);
        }
        report("ours: forwarding launch (whole process, via time)", statsOf(process),
               QStringLiteral("peak %1 MB").arg(double(peak) / 1024, 0, 'f', 1));
        report("ours: URL request -> file", statsOf(toFile));
        std::vector<double> truth;
        for (int i = 0; i < runs; ++i)
            truth.push_back(runProcess({"true"}).ms);
        report("true (process start floor)", statsOf(truth));
    }
    std::printf("ours: idle instance resident memory %.1f MB\n", double(idleRss) / 1024);
    stopApp();

    // The peers as whole processes, to their files.
    struct Peer {
        const char* name;
        std::vector<std::string> args;
        QString file;
    };
    const std::vector<Peer> peers = {
        {"scrot", {"scrot", "-o", (out + "/scrot.png").toStdString()}, out + "/scrot.png"},
        {"maim", {"maim", (out + "/maim.png").toStdString()}, out + "/maim.png"},
        {"flameshot full", {"flameshot", "full", "-p", (out + "/flameshot").toStdString()}, QString()},
    };
    QDir().mkpath(out + "/flameshot");
    for (const Peer& peer : peers) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const ProcessRun run = runProcess(peer.args);
            if (run.ms < 0 || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
                break;
            times.push_back(run.ms);
        }
        QString file = peer.file;
        if (file.isEmpty()) {
            const QFileInfoList files =
                QDir(out + "/flameshot").entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Time);
            file = files.isEmpty() ? QString() : files.first().filePath();
        }
        report(qPrintable(QStringLiteral("%1 (whole process -> file)").arg(peer.name)), statsOf(times),
               times.empty() ? QStringLiteral("not available")
                             : QStringLiteral("%1 bytes").arg(QFileInfo(file).size()));
    }

    // The flameshot daemon idle, as the tray-resident peer.
    // A figure that cannot be read fails the run: a daemon that ended has no memory to compare.
    QProcess flameshot;
    flameshot.start(QStringLiteral("flameshot"), {});
    if (!flameshot.waitForStarted()) {
        std::fprintf(stderr, "flameshot's daemon did not start: %s\n", qPrintable(flameshot.errorString()));
        return 1;
    }
    QTest::qWait(3000);
    const long peerKb = flameshot.state() == QProcess::Running ? rssKb(flameshot.processId()) : -1;
    flameshot.terminate();
    flameshot.waitForFinished(3000);
    if (peerKb <= 0) {
        std::fprintf(stderr, "cannot read the memory of flameshot's daemon (it ended: %s)\n",
                     qPrintable(QString::fromLocal8Bit(flameshot.readAllStandardError()).trimmed()));
        return 1;
    }
    std::printf("flameshot: idle daemon resident memory %.1f MB\n", double(peerKb) / 1024);
    return 0;
}
