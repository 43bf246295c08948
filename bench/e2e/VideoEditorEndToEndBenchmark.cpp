// A 1280x720 movie handed to the launcher of a running instance → the movie's first frame shown
// in the video editor, beside ffplay opening the same file in a window of the editor's size. Both
// are timed the same way: from the spawn of the command to the moment a pixel probe at the
// middle of each window's picture shows the block of the run's colour that the movie carries in
// its middle. Each run has its own movie and colour, so no earlier window or
// frame can answer for it; the editor is closed through the window manager before the next run.
// Each editor then plays a second of its movie and is scrubbed along its frame strip, there and
// back, before it closes. Memory is counted three ways (RssAnon, PSS, VmRSS): ours while each
// editor shows its movie beside ffplay's while it plays the same, and the instance's once the last
// editor has gone (after its release, and again two minutes later, when the kernel's background
// work on huge pages would have filled freed ranges again) beside its idle figure before the first.
// Before all that, the first editor of a fresh instance (a third as many runs, each in an instance
// of its own that has settled after its start), beside ffplay on the same movie: what a person meets
// who opens a movie once, with nothing of the editor loaded yet.
// Usage: bench_video_editor_e2e <launcher> [runs] [--first-launch]. scripts/bench-video-editor
// sets up the display.
#include "RecordingSupport.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <X11/keysym.h>
#include <csignal>
#include <cstdio>

using namespace EndToEnd;

namespace {

// Mid saturation and value: the colour survives the movie's 4:2:0 and limited-range round trip.
QColor runColour(int run) {
    return QColor::fromHsv((run * 53) % 360, 190, 210);
}

bool looksLike(QColor seen, QColor wanted) {
    return std::abs(seen.red() - wanted.red()) < 40 && std::abs(seen.green() - wanted.green()) < 40 &&
           std::abs(seen.blue() - wanted.blue()) < 40;
}

// Polls the screen's pixel at `probe` until it shows `colour` (or no longer does); ms or -1.
double untilProbe(QPoint probe, QColor colour, bool shown, Clock::time_point t0, int timeoutMs = 20000) {
    QScreen* screen = QGuiApplication::primaryScreen();
    while (msSince(t0) < timeoutMs) {
        const QColor seen = screen->grabWindow(0, probe.x(), probe.y(), 1, 1).toImage().pixelColor(0, 0);
        if (looksLike(seen, colour) == shown)
            return msSince(t0);
        ::usleep(1000);
    }
    return -1;
}

// Three seconds of moving test pattern at 30 fps, H.264 in MP4, with a block of `colour` over its
// middle third.
bool makeMovie(const QString& path, QColor colour) {
    const QString box =
        QStringLiteral("drawbox=x=427:y=240:w=426:h=240:color=0x%1:t=fill").arg(colour.name().mid(1));
    const auto run =
        runProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=3", "-vf",
                    box.toStdString(), "-c:v", "libx264", "-pix_fmt", "yuv420p", path.toStdString()});
    return run.status == 0 && QFileInfo(path).size() > 0;
}

// Where the resident memory of `pid` lies: the allocator's heaps and other anonymous pages, and
// the pages of mapped files (the libraries' code mostly), in MB.
QString residentSplit(qint64 pid) {
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    double anonymousKb = 0, fileKb = 0;
    bool file = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-'))
            file = fields.size() >= 6 && fields[5].startsWith('/');
        else if (fields.size() >= 2 && fields[0] == "Rss:")
            (file ? fileKb : anonymousKb) += fields[1].toDouble();
    }
    return QStringLiteral("%1 MB anonymous, %2 MB of files")
        .arg(anonymousKb / 1024, 0, 'f', 1)
        .arg(fileKb / 1024, 0, 'f', 1);
}

// The movie handed to the running instance until its first frame shows at `probe`; ms or -1.
double editorFirstFrame(const QProcessEnvironment& env, const QString& launcher, const QString& movie,
                        QColor colour, QPoint probe) {
    QProcess request;
    request.setProcessEnvironment(env);
    const auto t0 = Clock::now();
    request.start(launcher, {movie});
    const double shown = untilProbe(probe, colour, true, t0);
    request.waitForFinished(5000);
    return shown;
}

// ffplay opening the movie in `window` until its first frame shows at `probe`, then closed; ms or -1.
// With `playing`, its memory once it has played a second.
double ffplayFirstFrame(const QProcessEnvironment& env, const QString& movie, QColor colour, QRect window,
                        QPoint probe, MemoryKb* playing = nullptr) {
    QProcess peer;
    peer.setProcessEnvironment(env);
    const auto t0 = Clock::now();
    peer.start(QStringLiteral("ffplay"),
               {"-hide_banner", "-loglevel", "quiet", "-an", "-noborder", "-left",
                QString::number(window.x()), "-top", QString::number(window.y()), "-x",
                QString::number(window.width()), "-y", QString::number(window.height()), movie});
    const double shown = untilProbe(probe, colour, true, t0);
    if (playing && shown >= 0) {
        ::usleep(1000000); // a second played, as ours was
        *playing = memoryKb(peer.processId());
    }
    peer.terminate();
    peer.waitForFinished(5000);
    untilProbe(probe, colour, false, Clock::now());
    ::usleep(300000);
    return shown;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    const auto arguments = parseArguments(argc, argv, 15);
    if (!arguments)
        return 2;
    const int runs = std::max(1, arguments->runs);
    const int freshRuns = std::max(3, runs / 3);
    QTemporaryDir dir;
    const Folders folders = makeFolders(dir.path(), arguments->user);
    std::vector<QString> movies;
    for (int i = 0; i < runs + freshRuns; ++i) {
        movies.push_back(folders.out + QStringLiteral("/movie-%1.mp4").arg(i));
        if (!makeMovie(movies.back(), runColour(i))) {
            std::fprintf(stderr, "ffmpeg could not write %s\n", qPrintable(movies.back()));
            return 1;
        }
    }

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Both windows are 1200x800 and centred. ffplay's picture fills its window; the editor's
    // preview sits between its toolbar and its transport row, its middle at 30 % of the height.
    const QRect window(screen.center() - QPoint(600, 400), QSize(1200, 800));
    const QPoint peerProbe = screen.center();
    const QPoint probe(screen.center().x(), window.y() + window.height() * 3 / 10);
    // The frame strip runs across the window at 68 % of its height; its trim handles are its ends.
    const int stripY = window.y() + window.height() * 68 / 100;
    const QPoint stripFrom(window.x() + window.width() * 15 / 100, stripY),
        stripTo(window.x() + window.width() * 85 / 100, stripY);
    KeySender keys;
    Pointer pointer;

    std::vector<double> freshOurs, freshFfplay;
    for (int i = 0; i < freshRuns; ++i) {
        QProcess instance;
        const auto started = launchInstance(instance, arguments->launcher, folders.home);
        if (!started)
            return 1;
        ::usleep(6000000); // settled: the launch's release has run
        const QColor colour = runColour(runs + i);
        const QString& movie = movies[size_t(runs + i)];
        const double shown = editorFirstFrame(*started, arguments->launcher, movie, colour, probe);
        if (shown < 0) {
            std::fprintf(stderr, "last log lines:\n%s\n", qPrintable(logText(folders.home).right(3000)));
            return failTimedOut("fresh instance's first editor frame", i, 20000);
        }
        freshOurs.push_back(shown);
        keys.chord({XK_Alt_L, XK_F4});
        untilProbe(probe, colour, false, Clock::now());
        ::usleep(300000);
        const double peerShown = ffplayFirstFrame(*started, movie, colour, window, peerProbe);
        if (peerShown < 0)
            return failTimedOut("ffplay's first frame", i, 20000);
        freshFfplay.push_back(peerShown);
        instance.terminate();
        instance.waitForFinished(10000);
    }

    QProcess app;
    const auto launched = launchInstance(app, arguments->launcher, folders.home);
    if (!launched)
        return 1;

    // The instance's memory once the launch's release has run (3 s after it settles), and again once
    // the last editor's has (3 s after its window hid): what an editor's life leaves behind.
    const auto restedRssMb = [&] {
        ::usleep(6000000);
        return double(rssKb(app.processId())) / 1024;
    };
    const double idleMb = restedRssMb();
    const MemoryKb idle = memoryKb(app.processId());
    const QString idleSplit = residentSplit(app.processId());
    // Each run's figures while the movie shows, ours and ffplay's, summed.
    MemoryKb showing{0, 0, 0}, peerShowing{0, 0, 0};
    const auto add = [](MemoryKb& sum, const MemoryKb& m) {
        sum.anonymous += m.anonymous;
        sum.proportional += m.proportional;
        sum.resident += m.resident;
    };
    std::vector<double> ours, ffplay;
    for (int i = 0; i < runs; ++i) {
        const QColor colour = runColour(i);
        const double shown =
            editorFirstFrame(*launched, arguments->launcher, movies[size_t(i)], colour, probe);
        if (shown < 0) {
            std::fprintf(stderr, "last log lines:\n%s\n", qPrintable(logText(folders.home).right(3000)));
            return failTimedOut("editor's first frame", i, 20000);
        }
        ours.push_back(shown);
        // As a person would before closing: a second played, then a scrub there and back.
        keys.chord({XK_space});
        ::usleep(1000000);
        keys.chord({XK_space});
        pointer.drag(stripFrom, stripTo);
        pointer.drag(stripTo, stripFrom);
        ::usleep(300000);
        add(showing, memoryKb(app.processId()));
        keys.chord({XK_Alt_L, XK_F4}); // unchanged: closes without asking
        untilProbe(probe, colour, false, Clock::now());
        ::usleep(300000);
        MemoryKb peerPlaying{0, 0, 0};
        const double peerShown =
            ffplayFirstFrame(*launched, movies[size_t(i)], colour, window, peerProbe, &peerPlaying);
        if (peerShown < 0)
            return failTimedOut("ffplay's first frame", i, 20000);
        ffplay.push_back(peerShown);
        add(peerShowing, peerPlaying);
    }
    reportBeside("fresh instance's first editor → first frame", freshOurs, "ffplay → first frame",
                 freshFfplay, "ffplay");
    reportBeside("movie handed to launcher → first frame", ours, "ffplay → first frame", ffplay, "ffplay");
    const auto lastClosed = Clock::now();
    const double afterMb = restedRssMb();
    const MemoryKb after = memoryKb(app.processId());
    std::printf(
        "memory after %d editors opened and closed: %.1f MB (%s), idle before the first %.1f MB (%s), "
        "%+.1f MB\n",
        runs, afterMb, qPrintable(residentSplit(app.processId())), idleMb, qPrintable(idleSplit),
        afterMb - idleMb);
    const auto mean = [runs](MemoryKb sum) {
        return MemoryKb{sum.anonymous / runs, sum.proportional / runs, sum.resident / runs};
    };
    std::printf("memory while the movie shows, mean of %d: ours %s; ffplay %s\n", runs,
                qPrintable(memoryText(mean(showing))), qPrintable(memoryText(mean(peerShowing))));
    std::printf("memory idle before the first editor: %s\n", qPrintable(memoryText(idle)));
    std::printf("memory 6 s after the last editor closed: %s\n", qPrintable(memoryText(after)));
    const double wait = 120000 - msSince(lastClosed);
    if (wait > 0)
        ::usleep(useconds_t(wait * 1000));
    std::printf("memory 120 s after the last editor closed: %s (%s)\n",
                qPrintable(memoryText(memoryKb(app.processId()))),
                qPrintable(residentSplit(app.processId())));
    app.terminate();
    app.waitForFinished(10000);
    return 0;
}
