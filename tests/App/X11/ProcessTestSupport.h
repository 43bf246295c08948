#pragma once

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/X11/XcbReply.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "support/X11WindowSearch.h"
#include "support/XTestPointer.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegion>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>
#include <vector>

// The application binary of this build, and the environment that runs it inside a temporary home.
inline QString executable() {
    return QDir(qEnvironmentVariable("ZR_BINARY_DIR")).filePath(QStringLiteral("src/App/zurivedizoduvu"));
}

// The log folder of an instance started with `env` (the test's own environment when empty), as
// the application finds it.
inline QString logFolderFor(QProcessEnvironment env) {
    if (env.isEmpty())
        env = QProcessEnvironment::systemEnvironment();
    const QString state = env.value(QStringLiteral("XDG_STATE_HOME"));
    return QDir(QDir::isAbsolutePath(state)
                    ? state
                    : QDir(env.value(QStringLiteral("HOME"))).filePath(".local/state"))
        .filePath(QStringLiteral("ZuriVedizoduvu"));
}

// The termination signals logged in `folder` that came from a process other than this test's, each
// told once: an instance that handles SIGTERM ends with status 0, so a harness's or a stray kill
// would pass for the test's own. The tests send theirs from their own process (signalRunning,
// QProcess::terminate).
inline QStringList foreignTerminationSignals(const QString& folder) {
    static QSet<QString> told;
    static const QRegularExpression line(
        QStringLiteral(R"(^\[([^\]]*)\].*(Termination signal received \{.*senderPid=(-?\d+).*)$)"),
        QRegularExpression::MultilineOption);
    const QDir logs(folder);
    QStringList found;
    for (const QString& file : logs.entryList({QStringLiteral("zelk_*.txt")}, QDir::Files, QDir::Name)) {
        QFile f(logs.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = line.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const QString key = f.fileName() + u'\n' + m.captured(0);
            if (m.captured(3).toLongLong() != ::getpid() && !told.contains(key)) {
                told.insert(key);
                found << m.captured(1) + QStringLiteral(": ") + m.captured(2).trimmed();
            }
        }
    }
    return found;
}

// Starts an instance of the application (or its launcher) in `process`. The running test fails
// when that instance ends by a signal (a crash, an abort), whatever the test checks: only SIGKILL
// and SIGTERM, which nothing but the test sends, pass (a SIGTERM that comes before the start has
// installed its handlers ends the process as the system means it to). It fails too when the
// instance's log says a termination signal came from a process other than the test's.
inline void startApplication(QProcess& process, const QStringList& arguments) {
    if (!process.property("zr.endWatched").toBool()) {
        process.setProperty("zr.endWatched", true);
        QObject::connect(
            &process, &QProcess::finished, &process, [&process](int code, QProcess::ExitStatus status) {
                const std::string instance = process.arguments().isEmpty()
                                                 ? std::string("no arguments")
                                                 : process.arguments().join(u' ').toStdString();
                // On a crash exit the code is the signal's number.
                if (status == QProcess::CrashExit && code != SIGKILL && code != SIGTERM)
                    ADD_FAILURE() << "the application (" << instance << ") ended by signal " << code << " ("
                                  << sigabbrev_np(code) << ")";
                for (const QString& signal :
                     foreignTerminationSignals(logFolderFor(process.processEnvironment())))
                    ADD_FAILURE() << "the application (" << instance
                                  << ") was sent a termination signal by a process other than the test (pid "
                                  << ::getpid() << "), at " << signal.toStdString();
            });
    }
    process.start(executable(), arguments);
}

inline QStringList filesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// How a test's home starts. `returning`: onboarding finished and the shipped campaigns seen, so the
// first-run windows never take the focus from a test about something else (written into the home's
// defaults where they lack it). `asFound`: the home is left untouched, for the first-run tests and
// the tests that check what the application writes.
enum class FirstRun { returning, asFound };

// The ids of the campaigns the application ships (resources/whats-new/whats_new.json).
inline const QStringList shippedCampaignIds{QStringLiteral("smart-element-capture-2026")};

inline void markFirstRunDone(const TempHome& home) {
    UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
    bool changed = false;
    if (!defaults.hasStoredValue(QStringLiteral("onboardingCompleted"))) {
        defaults.set(QStringLiteral("onboardingCompleted"), true);
        changed = true;
    }
    if (!defaults.hasStoredValue(QStringLiteral("seenFeatureCampaigns"))) {
        defaults.set(QStringLiteral("seenFeatureCampaigns"), shippedCampaignIds);
        changed = true;
    }
    if (changed)
        defaults.synchronize();
}

// Captures of the instance in `home` are saved and show their quick-access card for `dismissDelay`
// seconds (a user's own choice: the first launch's move to the new defaults leaves it alone).
inline void showQuickAccessCards(const TempHome& home, double dismissDelay) {
    UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
    defaults.set(QStringLiteral("floatingScreenshot.enabled"), true);
    defaults.set(QStringLiteral("migration.quorDefaults.v1"), true);
    defaults.set(QStringLiteral("afterCaptureActions"),
                 QByteArray(R"({"save":{"screenshot":true},"showQuickAccess":{"screenshot":true}})"));
    defaults.set(QStringLiteral("floatingScreenshot.autoDismissDelay"), dismissDelay);
    defaults.synchronize();
}

inline QProcessEnvironment environmentFor(const TempHome& home, bool withDisplay,
                                          FirstRun firstRun = FirstRun::returning) {
    if (firstRun == FirstRun::returning)
        markFirstRunDone(home);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.path());
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    if (!withDisplay)
        env.remove(QStringLiteral("DISPLAY"));
    // Most test desktops have no tray host: the settings window would stand in for it.
    env.insert(QStringLiteral("ZR_TRAY_HOST_WAIT_MS"), QStringLiteral("0"));
    // A sanitizer's report ends the instance by SIGABRT, as the crash itself would without one, so
    // that the test that started it sees how it ended (startApplication).
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QString key = QString::fromLatin1(name);
        if (env.contains(key))
            env.insert(key, env.value(key) + QStringLiteral(":abort_on_error=1:handle_abort=0"));
    }
    return env;
}

// The text of the log files of the application running in `home`.
inline QString logText(const TempHome& home) {
    return QString::fromUtf8(applicationLog(home));
}

// The log from the last line holding `marker` on (all of it when none does).
inline QString logSinceLast(const QString& log, const QString& marker) {
    return log.mid(std::max<qsizetype>(0, log.lastIndexOf(marker)));
}

// The process id of the newest session in the log of the application running in `home`.
inline qint64 newestSessionPid(const TempHome& home) {
    static const QRegularExpression header(QStringLiteral(R"(\| PID (\d+))"));
    qint64 pid = 0;
    for (auto it = header.globalMatch(logText(home)); it.hasNext();)
        pid = it.next().captured(1).toLongLong();
    return pid;
}

// Whether the process `pid` runs: one that has ended and is not yet reaped does not. For a
// process that is no child of the test's, such as the one a relaunch starts.
inline bool isRunning(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    const qsizetype end = fields.lastIndexOf(')');
    return end > 0 && fields.size() > end + 2 && fields.at(end + 2) != 'Z' && fields.at(end + 2) != 'X';
}

// Where each thread of the process `pid` is, as gdb reads it: for the report of a process that
// does not end.
inline QString stacksOf(qint64 pid) {
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"), {"-p", QString::number(pid), "-batch", "-ex", "thread apply all bt 30"});
    gdb.waitForFinished(60000);
    return QString::fromUtf8(gdb.readAllStandardOutput());
}

// Sends `signal` to `process` while it runs. Never through its process number alone: once it has
// ended that is 0, and the signal goes to the whole process group, the ctest run with every test.
inline void signalRunning(QProcess& process, int signal) {
    if (const qint64 pid = process.processId(); pid > 0 && process.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(pid), signal);
}

// Waits for `done` while `process` runs, polling every 100 ms.
inline bool waitWhileRunning(QProcess& process, const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (waitedPast(t, timeoutMs))
            return false;
        process.waitForFinished(100);
    }
    return true;
}

// Starts the application on the test display with `home` as its home, and waits until it has
// finished launching; `extra` adds to its environment.
inline bool startAndAwaitLaunch(QProcess& app, const TempHome& home, const QProcessEnvironment& extra = {}) {
    QProcessEnvironment env = environmentFor(home, true);
    env.insert(extra);
    app.setProcessEnvironment(env);
    startApplication(app, {});
    return app.waitForStarted() &&
           waitWhileRunning(
               app, [&] { return logText(home).contains("App launch sequence started"); }, 30000);
}

// Hands `url` to the running instance through a second launch.
inline bool send(const TempHome& home, const QString& url, FirstRun firstRun = FirstRun::returning) {
    QProcess p;
    p.setProcessEnvironment(environmentFor(home, true, firstRun));
    startApplication(p, {url});
    // Generous: a loaded machine can make the instance answer late, and the launcher then starts the
    // whole application to hand the request over.
    return p.waitForFinished(int(20000 * loadStretch())) && p.exitCode() == 0;
}

// Waits while serving our own window's repaints: the overlay covers it and goes again.
inline bool waitServing(QProcess& app, const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (waitedPast(t, timeoutMs) || app.state() == QProcess::NotRunning)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// Whether the keyboard, and the pointer, are free of grabs: a window of ours that still holds them
// (the selection overlay going away) would take the next key or click, and a key monitor would not
// see the key. Asked by grabbing them for a moment from a connection of the test's own: `grab`
// asks for it and gives the reply, `release` lets go.
template <typename Grab, typename Release> bool grabIsGranted(Grab grab, Release release) {
    static xcb_connection_t* const c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return false;
    const auto reply = grab(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root);
    if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS)
        return false;
    release(c, XCB_CURRENT_TIME);
    // A round trip: let go before the next key or click is sent, or it would come to this grab.
    xcbReply(xcb_get_input_focus_reply, c, xcb_get_input_focus(c));
    return true;
}

inline bool keyboardIsFree() {
    return grabIsGranted(
        [](xcb_connection_t* c, xcb_window_t root) {
            return xcbReply(
                xcb_grab_keyboard_reply, c,
                xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        },
        xcb_ungrab_keyboard);
}

inline bool pointerIsFree() {
    return grabIsGranted(
        [](xcb_connection_t* c, xcb_window_t root) {
            return xcbReply(xcb_grab_pointer_reply, c,
                            xcb_grab_pointer(c, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                             XCB_NONE, XCB_NONE, XCB_CURRENT_TIME));
        },
        xcb_ungrab_pointer);
}

inline bool inputIsFree() {
    return keyboardIsFree() && pointerIsFree();
}

// What `look` sees once it has stopped changing (the same for `stillMs`) and `accept` takes it;
// nothing when it never gets there. For a window that maps and then moves into place, or a screen
// still repainting.
template <typename Look, typename Accept>
auto settled(Look look, Accept accept, int stillMs = 100, int timeoutMs = 5000)
    -> std::optional<decltype(look())> {
    std::optional<decltype(look())> seen;
    QElapsedTimer still;
    const bool done = waitUntil(
        [&] {
            auto now = look();
            if (!seen || now != *seen || !accept(now)) {
                seen = std::move(now);
                still.start();
                return false;
            }
            return still.elapsed() >= stillMs;
        },
        timeoutMs);
    return done ? seen : std::nullopt;
}

// What the screen shows in `r` now.
inline QImage screenArea(const QRect& r) {
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// The pixels of `seen` in `counted` (its coordinates) that are not what `beneath` shows there: as it
// is, or dimmed by half when `dimmed` (the 50 % black veil our overlays lay under a compositor). A
// step off in a channel still matches, for rounding in the blend.
inline int pixelsOtherThan(const QImage& seen, const QImage& beneath, const QRegion& counted, bool dimmed) {
    const QImage now = seen.convertToFormat(QImage::Format_RGB32);
    const QImage was = beneath.convertToFormat(QImage::Format_RGB32);
    const auto near = [dimmed](int value, int under) {
        return std::abs(value - (dimmed ? under * 127 / 255.0 : under)) <= 1;
    };
    const QRegion compared = counted & now.rect() & was.rect();
    int n = 0;
    for (const QRect& r : compared)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(now.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(was.constScanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                n += !near(qRed(a[x]), qRed(b[x])) || !near(qGreen(a[x]), qGreen(b[x])) ||
                     !near(qBlue(a[x]), qBlue(b[x]));
        }
    return n;
}

// Waits until the screen's `r` shows something else than `before` and holds still for `stillMs`
// (a repaint has been painted to its end); false when it stays the same.
inline bool awaitScreenChange(const QRect& r, const QImage& before, int timeoutMs = 1000, int stillMs = 60) {
    return settled([&] { return screenArea(r); }, [&](const QImage& now) { return now != before; }, stillMs,
                   timeoutMs)
        .has_value();
}

// The rectangle of the screen once it has stopped repainting (or as it is after five seconds).
inline QImage settledScreen(const QRect& r, int stillMs = 200) {
    return settled([&] { return screenArea(r); }, [](const QImage&) { return true; }, stillMs)
        .value_or(screenArea(r));
}

// Waits until the screen shows the middle of `window` as the window paints itself: through the
// compositor where there is one, once the window manager has placed it. False when it never does.
inline bool awaitOnScreen(QWidget& window, int timeoutMs = 5000) {
    return waitUntil(
        [&] {
            const QRect middle(window.geometry().center() - QPoint(100, 100), QSize(200, 200));
            const QImage painted = window.grab(QRect(window.mapFromGlobal(middle.topLeft()), middle.size()))
                                       .toImage()
                                       .convertToFormat(QImage::Format_RGB32);
            const QImage shown = QGuiApplication::primaryScreen()
                                     ->grabWindow(0, middle.x(), middle.y(), middle.width(), middle.height())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            return painted == shown;
        },
        timeoutMs);
}

// The same as `xdotool search --onlyvisible --name PATTERN` or `… --pid PID` prints, without a
// process (support/X11WindowSearch.h), and whole while windows come and go: xdotool gives up and
// prints nothing when a window it reads is destroyed mid-search, which a test took for its own
// window gone. Likewise `xdotool getwindowgeometry --shell ID` and `xdotool getwindowname ID`,
// which the tests poll while a window settles (a process each took more CPU than the rest of such a
// poll): empty when the window is gone, as xdotool prints then. Nothing for any other command.
inline std::optional<QString> xdotoolLookup(const QStringList& args) {
    if (args.size() == 3 && args[0] == QLatin1String("getwindowgeometry") &&
        args[1] == QLatin1String("--shell")) {
        bool ok = false;
        const unsigned long id = args[2].toULong(&ok);
        if (!ok)
            return std::nullopt;
        const auto r = x11WindowRect(id);
        if (!r)
            return QString();
        return QStringLiteral("WINDOW=%1\nX=%2\nY=%3\nWIDTH=%4\nHEIGHT=%5\nSCREEN=0")
            .arg(id)
            .arg(r->x)
            .arg(r->y)
            .arg(r->width)
            .arg(r->height);
    }
    if (args.size() == 2 && args[0] == QLatin1String("getwindowname")) {
        bool ok = false;
        const unsigned long id = args[1].toULong(&ok);
        if (!ok)
            return std::nullopt;
        return QString::fromStdString(x11WindowName(id).value_or(std::string())).trimmed();
    }
    if (args.size() != 4 || args[0] != QLatin1String("search") || args[1] != QLatin1String("--onlyvisible"))
        return std::nullopt;
    std::optional<std::vector<unsigned long>> found;
    if (args[2] == QLatin1String("--name")) {
        found = visibleWindowsNamed(args[3].toStdString());
    } else if (args[2] == QLatin1String("--pid")) {
        bool ok = false;
        const unsigned long pid = args[3].toULong(&ok);
        if (ok)
            found = visibleWindowsOfPid(pid);
    }
    if (!found)
        return std::nullopt;
    QStringList ids;
    for (const unsigned long id : *found)
        ids << QString::number(id);
    return ids.join(u'\n');
}

// What a command printed and its exit status (-1 when it did not end). A loaded machine can make
// a command slow, but never make it read as printing nothing: one still running after a minute
// fails the test, naming the command.
struct CommandResult {
    QByteArray output;
    int status = -1;
};
inline CommandResult runCommand(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << (QStringList{program} + args).join(u' ').toStdString()
                      << (p.state() == QProcess::NotRunning ? " did not start"
                                                            : " did not end within a minute");
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    return {p.readAllStandardOutput(), p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1};
}

// What a command printed, trimmed (empty when it failed).
inline QString run(const QString& program, const QStringList& args) {
    if (program == QLatin1String("xdotool"))
        if (auto windows = xdotoolLookup(args))
            return *windows;
    return QString::fromUtf8(runCommand(program, args).output).trimmed();
}

// Whether the selection overlay of the log's last session takes the pointer and the keys: it
// holds the input (its grab, or the passthrough tap; a refused grab leaves it the focus) and is
// mapped. Before that a press reaches the window under it.
inline bool selectionOverlayReady(const QString& log) {
    const QString session = logSinceLast(log, QStringLiteral("Area selection session started"));
    return (session.contains(QStringLiteral("Area selection took the input")) ||
            session.contains(QStringLiteral("Area selection could not grab the input")) ||
            session.contains(QStringLiteral("Live passthrough input active"))) &&
           !run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Area selection"})
                .isEmpty();
}

// Whether the in-place annotation overlay of the log's last area capture is up and takes the
// pointer and the keys: the application says so once the server has mapped its panels.
inline bool inlineOverlayShown(const QString& log) {
    return logSinceLast(log, QStringLiteral("Inline area annotate flow started"))
        .contains(QStringLiteral("Inline area annotate overlay shown"));
}

// Whether the selection overlay of the log's last session knows the windows under the pointer,
// so that a click picks one.
inline bool selectionKnowsWindows(const QString& log) {
    return logSinceLast(log, QStringLiteral("Area selection session started"))
        .contains(QStringLiteral("Area selection window candidates ready"));
}

// Whether the quick-access panel has come to rest after it last slid in: its cards stop moving
// and take the pointer.
inline bool quickAccessAtRest(const QString& log) {
    const qsizetype settled = log.lastIndexOf(QStringLiteral("Quick access panel settled"));
    return settled >= 0 && settled >= log.lastIndexOf(QStringLiteral("Quick access panel sliding in"));
}

// Whether the card of the last screenshot added holds its shortcut keys: it is hovered.
inline bool quickAccessHoverArmed(const QString& log) {
    return logSinceLast(log, QStringLiteral("Quick access screenshot added"))
        .contains(QStringLiteral("Quick access hover shortcuts armed"));
}

// Whether the keyboard's focus is on the window `id` (as xdotool writes window ids).
inline bool hasFocus(const QString& id) {
    return run(QStringLiteral("xdotool"), {"getwindowfocus"}) == id;
}

inline bool xdotool(QStringList args) {
    // `mousemove --sync` to where the pointer already is waits for a motion that never comes.
    if (args.size() >= 4 && args[0] == QStringLiteral("mousemove") && args[1] == QStringLiteral("--sync")) {
        const QString at = run(QStringLiteral("xdotool"), {"getmouselocation", "--shell"}) + u'\n';
        if (at.contains(QStringLiteral("X=%1\n").arg(args[2])) &&
            at.contains(QStringLiteral("Y=%1\n").arg(args[3])))
            args.removeAt(1);
    }
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // Generous: a process still running when this returns is killed, and its key or click is lost.
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

// Activates the window `id` and waits until it has the keyboard: a key sent before goes elsewhere.
inline bool activateAndAwaitFocus(const QString& id, int timeoutMs = 5000) {
    if (id.isEmpty()) // no window found: a failed look at the focus must not pass for it
        return false;
    xdotool({"windowactivate", "--sync", id});
    return waitUntil([&] { return hasFocus(id); }, timeoutMs);
}

// A click of the first button at `p`, as a person makes it.
inline void clickAt(const QPoint& p) {
    // Away first: a synchronous move onto where the pointer already is waits for a motion that never comes.
    xdotool({"mousemove", QString::number(p.x() + 40), QString::number(p.y() + 40)});
    xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    xdotool({"click", "1"});
}

// A click on the window at `p` through the selection overlay of the instance running in `home`,
// once the overlay knows the windows under the pointer: before that the click picks none.
inline bool pickWindowAt(QProcess& app, const TempHome& home, QPoint p) {
    if (!waitServing(
            app, [&] { return selectionKnowsWindows(logText(home)); }, 15000))
        return false;
    clickAt(p);
    return true;
}

// The screen rectangle of the window `id`.
inline QRect windowIdGeometry(const QString& id) {
    QRect window;
    for (const QString& line :
         run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id}).split(u'\n')) {
        const int value = line.section(u'=', 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            window.moveLeft(value);
        else if (line.startsWith(QLatin1String("Y=")))
            window.moveTop(value);
        else if (line.startsWith(QLatin1String("WIDTH=")))
            window.setWidth(value);
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            window.setHeight(value);
    }
    return window;
}

// How a touchpad taps: press and release at once, or with the finger's jitter between them (a
// 12-px move in the same burst, past the drag distance: a flick).
enum class Tap { still, flick };

// A tap at `p`, then the pointer 300 px away: whether the window `id` stayed where it was once it
// holds still. A move begun on the press had the window follow the pointer with the button up, and
// so did one asked of the window manager on a flick's move, which reached it after the release.
inline ::testing::AssertionResult tapLeavesWindowInPlace(const QString& id, QPoint p, Tap tap = Tap::still) {
    const QRect before = windowIdGeometry(id);
    if (tap == Tap::flick) {
        xtestFlickAt(p.x(), p.y(), 12);
    } else {
        xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        xdotool({"click", "1"});
    }
    xdotool({"mousemove", "--sync", QString::number(p.x() + 300), QString::number(p.y() + 40)});
    xdotool({"mousemove", "--sync", QString::number(p.x() + 300), QString::number(p.y() + 80)});
    const auto after = settled([&] { return windowIdGeometry(id); }, [](const QRect&) { return true; }, 300);
    if (after && *after == before)
        return ::testing::AssertionSuccess();
    const QRect seen = after.value_or(windowIdGeometry(id));
    // A move still under way ends with the next click, so that later steps find the window.
    xdotool({"click", "1"});
    return ::testing::AssertionFailure()
           << "the window moved from " << before.x() << "," << before.y() << " to " << seen.x() << ","
           << seen.y() << " after a " << (tap == Tap::flick ? "flick" : "tap");
}

// A slow drag of the first button from `p` by `by`, 10 px a step as a hand moves, each step once the
// window has caught up: whether the window `id` moved by exactly the pointer's way. A move begun
// from where the toolkit last thought the window was jumped at its start.
inline ::testing::AssertionResult dragMovesWindowBy(const QString& id, QPoint p, QPoint by) {
    const QRect before = windowIdGeometry(id);
    const auto still = [&] {
        return settled([&] { return windowIdGeometry(id); }, [](const QRect&) { return true; }, 60);
    };
    xtestMovePointer(p.x(), p.y());
    xdotool({"mousedown", "1"});
    const int steps = std::max(1, std::max(std::abs(by.x()), std::abs(by.y())) / 10);
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = p + by * i / steps;
        xtestMovePointer(at.x(), at.y());
        still();
    }
    xdotool({"mouseup", "1"});
    const auto after = still();
    const QPoint moved = after.value_or(windowIdGeometry(id)).topLeft() - before.topLeft();
    if (moved == by)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a drag by " << by.x() << "," << by.y() << " moved the window by "
                                         << moved.x() << "," << moved.y();
}

// The mapped window of the process `pid` that holds `p` and is smaller than the screen (none of
// its overlays); empty when there is none.
inline QString windowOfProcessAt(qint64 pid, QPoint p) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    for (const QString& id :
         run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)})
             .split(u'\n', Qt::SkipEmptyParts)) {
        const QRect r = windowIdGeometry(id);
        if (r.contains(p) && r.width() < screen.width() && r.height() < screen.height())
            return id;
    }
    return {};
}

// The screen rectangle of the first mapped window whose title matches `titlePattern`; empty when
// there is none.
inline QRect windowGeometry(const QString& titlePattern) {
    const QString id = run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", titlePattern})
                           .section(u'\n', 0, 0);
    return id.isEmpty() ? QRect() : windowIdGeometry(id);
}

// The bodies of the notifications titled `title` that the test session's service received.
inline QStringList notificationBodies(const QString& title) {
    QStringList bodies;
    QFile log(qEnvironmentVariable("ZR_FAKE_NOTIFICATIONS_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return bodies;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.value(QStringLiteral("summary")).toString() == title)
            bodies << record.value(QStringLiteral("body")).toString();
    }
    return bodies;
}

// A trayer panel along the top edge, the tray host a person's desktop has, for the object's
// lifetime. Not running where trayer cannot start: the test then skips (`missing` says why).
class TrayHost {
public:
    static constexpr const char* missing = "needs the trayer tray host";

    TrayHost() {
        m_process.start(QStringLiteral("trayer"),
                        {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
        m_process.waitForStarted();
    }
    ~TrayHost() { stop(); }
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // Takes the panel away, and the icons it holds with it.
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    QProcess m_process;
};

// The root rectangle of the application's icon in the trayer panel; empty while it holds none.
inline QRect trayIconRect() {
    static const QRegularExpression panel(R"((0x[0-9a-f]+) "panel": \("panel" "trayer"\))");
    const auto found = panel.match(run("xwininfo", {"-root", "-tree"}));
    if (!found.hasMatch())
        return {};
    // "0x… "name": ("zurivedizoduvu" "…")  22x22+0+0  +1898+1": the size, then the root position.
    static const QRegularExpression icon(
        R"(\("zurivedizoduvu" [^)]*\)\s+(\d+)x(\d+)[+-]\d+[+-]\d+\s+\+(-?\d+)\+(-?\d+))");
    const auto m = icon.match(run("xwininfo", {"-tree", "-id", found.captured(1)}));
    if (!m.hasMatch())
        return {};
    return {m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt()};
}

// Clicks the application's tray icon until the instance in `home` says its menu opened: a click
// that came before the icon answered goes by, and a person clicks again. False when it never did.
inline bool clickTrayIcon(const TempHome& home) {
    const auto opened = [&] { return logText(home).count(QStringLiteral("Status bar menu opened")); };
    const qsizetype before = opened();
    for (int attempt = 0; attempt < 3; ++attempt) {
        clickAt(trayIconRect().center());
        if (waitUntil([&] { return opened() > before; }, 5000))
            return true;
    }
    return false;
}

// Presses at `from`, moves in steps and releases at `to`, serving repaints in between. With
// `pressOnArrival` the press comes with the move to `from`, as a quick hand's does: nothing of the
// application's runs between them.
inline void drag(QPoint from, QPoint to, bool pressOnArrival = false) {
    const auto pause = [] {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(15);
        }
    };
    if (pressOnArrival) {
        xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"});
    } else {
        xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())});
        pause();
        xdotool({"mousedown", "1"});
    }
    pause();
    for (int i = 1; i <= 8; ++i) {
        const QPoint p = from + (to - from) * i / 8;
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        pause();
    }
    xdotool({"mouseup", "1"});
    pause();
}

// One pixel of the screen, in root coordinates.
inline QColor screenPixel(QPoint p) {
    return QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixelColor(0, 0);
}

// The clipboard's text, and its PNG image, as another application reads them.
inline QString clipboardText() {
    return QString::fromUtf8(runCommand(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"}).output);
}

inline QImage clipboardImage() {
    const CommandResult png =
        runCommand(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
    return png.status == 0 ? QImage::fromData(png.output, "PNG") : QImage();
}
