// The record shortcut's stop to the result panel painted over the recording, through a running
// instance: a whole 1920x1080 monitor at 60 frames a second with system audio and the microphone,
// so that the stop runs the audio pass on a movie with two tracks.
//
// Each run asks for a recording by URL, drags the whole monitor on the selection overlay, clicks
// Record with XTest, records for the given seconds while two tones play (speakers and the test
// microphone), stops with the record shortcut and polls the screen until the panel's card shows.
// The log gives the steps between. Needs a display and the private sound server of the tests.
#include "RecordingSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/LogFileTimes.h"
#include "support/TestScreenContent.h"
#include "support/TestTone.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <X11/keysym.h>

#include <cstdio>

using namespace EndToEnd;

namespace {

// Share of the pixels of `a` that differ clearly from `b`.
double changedShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 0;
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            changed += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                           std::abs(qBlue(p) - qBlue(q)) >
                       30;
        }
    return double(changed) / (a.width() * a.height());
}

QImage grab(const QRect& r) {
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    const auto arguments = parseArguments(argc, argv, 3);
    if (!arguments)
        return 2;
    const int seconds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 60;
    const QString launcher = arguments->launcher;
    QTemporaryDir dir;
    const Folders folders = makeFolders(dir.path(), arguments->user);
    const QString home = folders.home;
    {
        UserDefaults defaults(BenchUser::defaultsPath(home));
        defaults.set(QStringLiteral("exportLocation"), folders.out);
        defaults.set(QStringLiteral("recording.fps"), 60);
        defaults.set(QStringLiteral("recording.captureAudio"), true);
        defaults.set(QStringLiteral("recording.captureMicrophone"), true);
        defaults.synchronize();
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TestScreenContent::DesktopWindow desktop;
    desktop.setGeometry(QGuiApplication::primaryScreen()->virtualGeometry());
    desktop.show();
    if (!QTest::qWaitForWindowExposed(&desktop))
        std::fprintf(stderr, "the backdrop window was not exposed\n");
    QTest::qWait(300);
    const QString speakers = dir.filePath(QStringLiteral("440.wav")),
                  mic = dir.filePath(QStringLiteral("660.wav"));
    TestTone::writeWav(speakers, 440, seconds + 20);
    TestTone::writeWav(mic, 660, seconds + 20);

    QProcess app;
    const auto launched = launchInstance(app, launcher, home);
    if (!launched)
        return 1;
    const QProcessEnvironment qenv = *launched;

    Pointer pointer;
    KeySender keys;
    std::vector<double> toPainted, toMapped, toStopped, toMixed, mixedToPainted;
    for (int i = 0; i < arguments->runs; ++i) {
        if (!openRecordPanel(qenv, launcher, home, i, pointer, screen.topLeft() + QPoint(1, 1),
                             screen.bottomRight()))
            break;
        const QPoint origin = windowRect(QStringLiteral("Recording controls")).topLeft();
        pointer.moveTo(origin + QPoint(16 + 150, 16 + 16 + 18));
        QTest::qWait(200);
        pointer.click();
        QProcess speakerPlayer, micPlayer;
        TestTone::play(speakerPlayer, speakers);
        TestTone::play(micPlayer, mic, QStringLiteral("zr_test_mic_feed"));
        if (!waitForCount(home, QStringLiteral("Recording started {"), i + 1, 20000)) {
            std::fprintf(stderr, "run %d: the recording did not start\n%s\n", i,
                         qPrintable(logText(home).right(3000)));
            break;
        }
        pointer.moveTo(screen.center() + QPoint(300, 300));
        QTest::qWait(seconds * 1000);
        // Where the panel will come: over the recording's centre.
        const QRect centre(screen.center() - QPoint(150, 100), QSize(300, 200));
        const QImage before = grab(centre);
        const qint64 stoppedAtMs = QTime::currentTime().msecsSinceStartOfDay();
        const auto t0 = Clock::now();
        keys.chord({XK_Shift_L, XK_Alt_L, XK_r});
        std::optional<double> mapped, painted;
        while (msSince(t0) < 120000 && !painted) {
            const QRect panel = windowRect(QStringLiteral("Recording result"));
            if (!panel.isEmpty()) {
                if (!mapped)
                    mapped = msSince(t0);
                if (changedShare(grab(centre), before) > 0.5)
                    painted = msSince(t0);
            }
            QThread::msleep(2);
        }
        speakerPlayer.kill();
        micPlayer.kill();
        speakerPlayer.waitForFinished();
        micPlayer.waitForFinished();
        if (!painted) {
            std::fprintf(stderr, "run %d: no result panel\n%s\n", i, qPrintable(logText(home).right(3000)));
            break;
        }
        toPainted.push_back(*painted);
        toMapped.push_back(*mapped);
        const QString log = logText(home);
        const auto stopped = logLineTime(log, QStringLiteral("Recording stopped {hasOutput=true"), i);
        const auto mixed =
            logLineTime(log, QStringLiteral("Recording audio normalized for compatibility {"), i);
        if (stopped)
            toStopped.push_back(double(*stopped - stoppedAtMs));
        if (mixed) {
            toMixed.push_back(double(*mixed - stoppedAtMs));
            mixedToPainted.push_back(*painted - toMixed.back());
        } else {
            std::fprintf(stderr, "run %d: the movie was not mixed\n", i);
        }
        std::fprintf(stderr, "run %d: stop -> panel painted %.0f ms\n", i + 1, *painted);
        keys.chord({XK_Escape});
        if (!waitForCount(home, QStringLiteral("Recording cleanup {"), i + 1, 30000))
            QTest::qWait(1000);
        QTest::qWait(500);
        for (const QString& movie : QDir(folders.out).entryList(QDir::Files))
            QFile::remove(QDir(folders.out).filePath(movie)); // a minute of 1080p60 each
    }
    const QString length = QStringLiteral("%1 s 1920x1080 at 60 fps, two sound tracks").arg(seconds);
    report("ours: stop -> result panel painted", statsOf(toPainted), length);
    report("  of which: stop -> panel mapped", statsOf(toMapped));
    report("  stop -> recorder stopped (its log)", statsOf(toStopped));
    report("  stop -> audio mixed (its log)", statsOf(toMixed));
    report("  audio mixed -> panel painted", statsOf(mixedToPainted));
    app.terminate();
    app.waitForFinished(5000);
    return int(toPainted.size()) == arguments->runs ? 0 : 1;
}
