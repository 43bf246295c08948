// Click on Record to the movie's first frame, less the 3-2-1 countdown, through a running instance,
// beside `ffmpeg -f x11grab` launched at the same click (its launch to its first frame).
//
// Each run drags the area on the selection overlay and clicks Record with XTest; the benchmark reads the time
// of the writer's first frame from the instance's log, and stops each recording with the record shortcut.
// Needs a display, and a sound server for the system audio (PULSE_SERVER), as the application does.
#include "RecordingSupport.h"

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

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    const auto arguments = parseArguments(argc, argv, 10);
    if (!arguments)
        return 2;
    const QString launcher = arguments->launcher;
    const int runs = arguments->runs;
    QTemporaryDir dir;
    const Folders folders = makeFolders(dir.path(), arguments->user);
    const QString home = folders.home;
    const QString out = folders.out;
    const QRect area(320, 180, 640, 480); // root pixels
    {
        UserDefaults defaults(BenchUser::defaultsPath(home));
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
    const auto launched = launchInstance(app, launcher, home);
    if (!launched)
        return 1;
    const QProcessEnvironment qenv = *launched;

    Pointer pointer;
    KeySender keys;
    std::vector<double> ours, peer, toStart, toFrame;
    const QString display = qEnvironmentVariable("DISPLAY");
    for (int i = 0; i < runs; ++i) {
        if (!openRecordPanel(qenv, launcher, home, i, pointer, area.topLeft(),
                             area.topLeft() + QPoint(area.width(), area.height())))
            break;
        const QRect panel = windowRect(QStringLiteral("Recording controls"));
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
