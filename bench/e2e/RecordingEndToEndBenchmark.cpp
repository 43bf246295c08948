// Click on Record to the movie's first frame, less the 3-2-1 countdown, through a running instance,
// beside `ffmpeg -f x11grab` launched at the same click (its launch to its first frame).
//
// Each run drags the area on the selection overlay and clicks Record with XTest; the benchmark reads the time
// of the writer's first frame from the instance's log, and stops each recording with the record shortcut.
// Needs a display, and a sound server for the system audio (PULSE_SERVER), as the application does.
#include "EndToEndSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/LogFileTimes.h"
#include "support/TestScreenContent.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <X11/keysym.h>

#include <cstdio>

using namespace EndToEnd;

namespace {

class Pointer {
public:
    Pointer() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~Pointer() { xcb_disconnect(m_c); }
    void moveTo(QPoint p) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(p.x()), int16_t(p.y()),
                            0);
        xcb_flush(m_c);
    }
    void press() {
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }
    void release() {
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }
    void drag(QPoint from, QPoint to) {
        moveTo(from);
        QTest::qWait(100);
        press();
        for (int i = 1; i <= 8; ++i) {
            QTest::qWait(30);
            moveTo(from + (to - from) * i / 8);
        }
        QTest::qWait(60);
        release();
    }
    void click() {
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t* m_c;
};

bool waitForCount(const QString& home, const QString& text, int count, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (logText(home).count(text) >= count)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// The record panel's window: its title, through the window tree.
QRect controlsWindow() {
    QProcess p;
    p.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Recording controls"});
    p.waitForFinished(5000);
    const QString id = QString::fromUtf8(p.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
    if (id.isEmpty())
        return {};
    p.start(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id});
    p.waitForFinished(5000);
    QRect r;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        const int v = line.section(u'=', 1).toInt();
        if (line.startsWith("X="))
            r.moveLeft(v);
        else if (line.startsWith("Y="))
            r.moveTop(v);
        else if (line.startsWith("WIDTH="))
            r.setWidth(v);
        else if (line.startsWith("HEIGHT="))
            r.setHeight(v);
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    const auto arguments = parseArguments(argc, argv, 10);
    if (!arguments)
        return 2;
    const QString launcher = arguments->launcher;
    const int runs = arguments->runs;
    QTemporaryDir dir;
    const Folders folders = makeFolders(dir.path());
    const QString home = folders.home;
    const QString out = folders.out;
    const QRect area(320, 180, 640, 480); // root pixels
    {
        UserDefaults defaults(home + "/.config/com.zelk.screenshot/defaults.json");
        defaults.set(QStringLiteral("exportLocation"), out);
        defaults.synchronize();
    }
    TestScreenContent::DesktopWindow desktop;
    desktop.setGeometry(QGuiApplication::primaryScreen()->virtualGeometry());
    desktop.show();
    if (!QTest::qWaitForWindowExposed(&desktop))
        std::fprintf(stderr, "the backdrop window was not exposed\n");
    QTest::qWait(300);

    QProcess app;
    QProcessEnvironment qenv;
    for (const std::string& s : environmentFor(home)) {
        const size_t eq = s.find('=');
        qenv.insert(QString::fromStdString(s.substr(0, eq)), QString::fromStdString(s.substr(eq + 1)));
    }
    app.setProcessEnvironment(qenv);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(launcher, {});
    if (!app.waitForStarted() ||
        !waitForCount(home, QStringLiteral("App launch sequence started"), 1, 30000)) {
        std::fprintf(stderr, "could not start %s\n", qPrintable(launcher));
        return 1;
    }
    QTest::qWait(2000);

    Pointer pointer;
    KeySender keys;
    std::vector<double> ours, peer, toStart, toFrame;
    const QString display = qEnvironmentVariable("DISPLAY");
    for (int i = 0; i < runs; ++i) {
        QProcess request;
        request.setProcessEnvironment(qenv);
        request.start(launcher, {QStringLiteral("zurivedizoduvu://record/screen")});
        request.waitForFinished(20000);
        if (!waitForCount(home, QStringLiteral("Area selection window activated {"), i + 1, 10000)) {
            std::fprintf(stderr, "run %d: no selection overlay\n", i);
            break;
        }
        QTest::qWait(300);
        pointer.drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()));
        if (!waitForCount(home, QStringLiteral("Recording panel shown {"), i + 1, 10000)) {
            std::fprintf(stderr, "run %d: no record panel\n%s\n", i, qPrintable(logText(home).right(3000)));
            break;
        }
        QTest::qWait(400);
        const QRect panel = controlsWindow();
        pointer.moveTo(panel.topLeft() + QPoint(16 + 150, 16 + 16 + 18));
        QTest::qWait(200);

        const qint64 clickedAt = QTime::currentTime().msecsSinceStartOfDay();
        const auto t0 = Clock::now();
        pointer.click();
        // The peer, launched at the same click: its launch to its first frame's bytes.
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-f", "x11grab", "-framerate", "30", "-video_size",
                      QStringLiteral("%1x%2").arg(area.width()).arg(area.height()), "-i",
                      QStringLiteral("%1+%2,%3").arg(display).arg(area.x()).arg(area.y()), "-frames:v", "1",
                      "-f", "rawvideo", "-pix_fmt", "bgr0", "-"});
        if (ffmpeg.waitForReadyRead(10000))
            peer.push_back(msSince(t0));
        ffmpeg.waitForFinished(10000);

        if (!waitForCount(home, QStringLiteral("Recording writer session started"), i + 1, 15000)) {
            std::fprintf(stderr, "run %d: no first frame\n", i);
            break;
        }
        const auto first = logLineTime(logText(home), QStringLiteral("Recording writer session started"), i);
        const auto started =
            logLineTime(logText(home), QStringLiteral("Recording writer start requested"), i);
        if (first)
            ours.push_back(double(*first - clickedAt) - 3000.0);
        if (first && started) {
            toStart.push_back(double(*started - clickedAt) - 3000.0);
            toFrame.push_back(double(*first - *started));
        }
        QTest::qWait(700);
        keys.chord({XK_Shift_L, XK_Alt_L, XK_r});
        if (!waitForCount(home, QStringLiteral("Recording cleanup {"), i + 1, 30000)) {
            std::fprintf(stderr, "run %d: the recording did not stop\n", i);
            break;
        }
        QTest::qWait(500);
    }
    report("ours: click on Record -> first frame, less the 3 s count", statsOf(ours));
    report("  of which: count's end -> recorder start", statsOf(toStart));
    report("  of which: recorder start -> first frame", statsOf(toFrame));
    report("ffmpeg -f x11grab: launch -> first frame", statsOf(peer));
    if (qEnvironmentVariableIsSet("ZR_BENCH_LOG"))
        for (const QString& line : logText(home).split(u'\n'))
            if (line.contains(QStringLiteral("RECORDING")))
                std::fprintf(stderr, "%s\n", qPrintable(line.left(220)));
    app.terminate();
    app.waitForFinished(5000);
    return ours.size() == size_t(runs) ? 0 : 1;
}
